/*
 * Checks how a sounding string changes pitch, against laws and sample counts written out in the
 * tests: legato moves, slides between notes, slide in and out, dragged strings and strum
 * restrikes. The single tests start a note, render a known number of samples and compare modes,
 * glide counters and noise transients with expected values. Time passes only by rendering, so the
 * order of note calls, state copies and renders matters. The last two tests play one shared script
 * that mixes these moves, once to compare span rendering with the per-sample reference and once to
 * count allocations. At the 48 kHz used here, 1 ms is 48 samples.
 */
#include "AllocationCounter.h"
#include "EngineTestSupport.h"
#include "engine/common/RandomHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>

using namespace pg;
using namespace pg::test;

namespace
{
constexpr double rate = 48000.0;
constexpr std::uint64_t editorTag = (std::uint64_t { 1 } << 63) | 17u;
// What restrikeString adds to its tag: a strum of tag 5 is found as 5 | strumBit.
constexpr std::uint64_t strumBit = std::uint64_t { 1 } << 62;

// Transients of a type and length that have not rendered a sample yet.
int unrenderedTransients (const StringEngine& e, int type, int length)
{
    int n = 0;
    for (int i = 0; i < StringEngine::numTransients; ++i)
    {
        const auto& t = e.getTransient (i);
        // remaining counts down from length, so the two are equal only before the first sample.
        n += (t.sounding() && t.type == type && t.length == length && t.remaining == length) ? 1 : 0;
    }
    return n;
}

// Transients of a type and length started during the last rendered sample.
int startedThisSample (const StringEngine& e, int type, int length)
{
    int n = 0;
    for (int i = 0; i < StringEngine::numTransients; ++i)
    {
        const auto& t = e.getTransient (i);
        // One sample in, so this counts right only when called after rendering exactly one sample;
        // a longer render would miss starts.
        n += (t.sounding() && t.type == type && t.length == length && t.remaining == length - 1) ? 1 : 0;
    }
    return n;
}

// Looks at active voices, released or not, so a choked voice is still found while it fades.
const StringVoice* voiceWithTag (const StringEngine& e, std::uint64_t tag)
{
    for (int s = 0; s < StringEngine::maxVoices; ++s)
        if (e.getVoice (s).state.active && e.getVoice (s).identity.tag == tag)
            return &e.getVoice (s);
    return nullptr;
}

// Frequency of mode n of the voice's string sounding at a pitch.
double modeAt (const StringEngine& e, const StringVoice& v, double pitch, int n = 1)
{
    // The voice's own detune in cents becomes a frequency ratio (0 gives 1, 1200 gives 2); without
    // it the expected modes would miss by that ratio.
    const StringPhysics p = e.physicsForPitch (v, pitch);
    return modeFrequency (n, p.fundamental, p.inharmonicity, std::pow (2.0, v.excitation.detuneCents / 1200.0));
}

void renderSamples (StringEngine& e, int n)
{
    // Renders into no buffer, in blocks of at most 512 with the rest last, so exactly n samples
    // pass: 4800 is nine blocks of 512 and one of 192.
    for (int i = 0; i < n; i += 512)
        e.render (nullptr, nullptr, std::min (512, n - i));
}

// Kick a legato move adds to ay of mode k: the finger strikes (or leaves) the fret.
double legatoKick (double f, int n, double velocity, double strength, double levelBefore)
{
    // The 0.003 under the root keeps a kick for a string that is nearly silent: level 0 still
    // gives 0.055, and the factor stops growing at level 0.997.
    return std::exp (-f / 7300.0) * std::sin (0.86 * n * units::pi) / std::sqrt ((double) n)
           * std::pow (velocity, 1.1) * strength * std::min (1.0, std::sqrt (levelBefore + 0.003));
}
} // namespace

TEST (Legato, HammerOnAndPullOffMoveTheSameVoice)
{
    ScopedFlushDenormals ftz;
    auto e = makeEngine (EngineParameters {}, rate);
    e->noteOn (40, 0.7f, 1, 0, false, normalPick);
    renderSamples (*e, 400);
    // Legato moves the voice in place, so this reference stays good for all four moves; the serial
    // shows that no new voice took the slot.
    auto& v = internals (*e).voiceAt (0);
    const std::uint64_t serial = v.identity.serial;

    struct Move
    {
        int note;
        bool on;           // note on (hammer-on) or note off (pull-off)
        int glide;         // 2 ms up, 3.2 ms down
        double strength;   // kick
        // Velocity the kick is computed with. For both pull-offs it is 0.7 x 0.84 = 0.588,
        // although the lifted 44 was played at 0.6.
        float velocity;
    };
    // Up 40 -> 42 -> 44, then lifting 44 and 42 falls back to the newest held note each time.
    const Move moves[] = { { 42, true, 96, 0.02, 0.7f }, { 44, true, 96, 0.02, 0.6f },
                           { 44, false, 153, 0.014, 0.7f * 0.84f }, { 42, false, 153, 0.014, 0.7f * 0.84f } };
    const int landing[] = { 42, 44, 42, 40 };
    for (int i = 0; i < 4; ++i)
    {
        const auto& mv = moves[i];
        // Copied before the move: the kick shows as the difference to these values, and its size
        // depends on the level at the moment of the move.
        const StringModes before = v.modes;
        const double levelBefore = v.output.level;
        const int modesBefore = v.modeCount;
        if (mv.on)
            e->noteOn (mv.note, mv.velocity, 1, 0, true, normalPick);
        else
            e->noteOff (mv.note, 1);

        SCOPED_TRACE (i);
        ASSERT_EQ (e->getLiveCount(), 1);
        EXPECT_EQ (v.identity.serial, serial);
        EXPECT_EQ (v.identity.note, landing[i]);
        EXPECT_EQ (v.identity.fret, landing[i] - 40);
        EXPECT_TRUE (v.state.keyHeld);
        EXPECT_TRUE (v.state.legatoVoice);
        EXPECT_EQ (v.glide.glideLength, mv.glide);
        EXPECT_EQ (v.glide.gainGlideRemaining, mv.glide);
        EXPECT_EQ (e->getLastFret(), (double) (landing[i] - 40));

        // No new pluck: the string keeps its motion and only gets a small kick.
        EXPECT_EQ (unrenderedTransients (*e, NoiseTransient::pickAttack, 168), 0);
        for (int k : { 0, 2, 5 })
        {
            EXPECT_EQ (v.modes.ax[k], before.ax[k]);
            // The pitch has not moved yet: frequency keeps its old value and only its target
            // changes, so the kick is computed at the target.
            EXPECT_EQ (v.modes.frequency[k], before.frequency[k]);
            const double kick = legatoKick (v.modes.targetFrequency[k], k + 1, mv.velocity, mv.strength, levelBefore);
            EXPECT_NEAR (v.modes.ay[k] - before.ay[k], kick, 1e-12);
            EXPECT_NEAR (v.modes.by[k] - before.by[k], 0.18 * kick, 1e-12);
        }
        EXPECT_NEAR (v.modes.targetFrequency[0], modeAt (*e, v, landing[i]), 1e-9);
        // The count may grow for a lower note but must not fall at the move itself, which would
        // cut modes still ringing.
        EXPECT_GE (v.modeCount, modesBefore);

        // The finger's clack: a fret noise of (0.003 a + 0.0035) s with a = clamp (|d| / 7, 0.18, 1).
        const int d = std::abs (landing[i] - (i == 0 ? 40 : landing[i - 1]));
        // The distance is counted from the note before, two semitones in each move: a = 2 / 7 =
        // 0.286 and the noise lasts 4.36 ms, 209 samples.
        const double a = std::clamp (d / 7.0, 0.18, 1.0);
        EXPECT_EQ (unrenderedTransients (*e, NoiseTransient::fretNoise, (int) ((0.003 * a + 0.0035) * rate)), 1);

        // The modes glide to the new note within the glide and then hold it.
        renderSamples (*e, mv.glide / 2);
        EXPECT_GT (std::abs (v.modes.frequency[0] - v.modes.targetFrequency[0]), 0.1);
        // For the odd length the halves are 76 + 77 = 153: the glide must be over on its last
        // sample, not later.
        renderSamples (*e, mv.glide - mv.glide / 2);
        EXPECT_EQ (v.glide.glideLength, 0);
        for (int k = 0; k < v.modeCount; ++k)
            EXPECT_NEAR (v.modes.frequency[k], v.modes.targetFrequency[k], 1e-9 * v.modes.targetFrequency[k]);
        renderSamples (*e, 400);
    }
}

TEST (Legato, OnlyWithinItsWindows)
{
    ScopedFlushDenormals ftz;
    struct Case
    {
        bool legatoParameter;
        int allocationMode;
        int requestedString;
        int second;
        bool legatoFlag;
        int technique;
        bool moves;
        bool releaseFirst = false;
    };
    const Case cases[] = {
        { true, 0, -1, 47, true, normalPick, true },     // seven semitones
        { true, 0, -1, 48, true, normalPick, false },    // eight is too far without a string
        { true, 0, 0, 52, true, normalPick, true },      // a requested string allows any fret on it
        { true, 0, 1, 52, true, normalPick, false },     // another string
        { true, 0, -1, 42, false, normalPick, false },   // an ordinary note plucks
        { true, 0, -1, 42, true, lightMute, false },     // a muted note plucks
        { false, 0, -1, 42, true, normalPick, false },   // legato off
        { false, 0, -1, 52, false, legatoSlide, true },  // a legato slide needs neither
        { true, 2, -1, 42, true, normalPick, false },    // free voices never move
        { true, 0, -1, 42, true, normalPick, false, true }, // the first key is already up
    };
    for (const auto& c : cases)
    {
        auto p = quietParameters();
        p.legato = c.legatoParameter;
        p.allocationMode = c.allocationMode;
        auto e = makeEngine (p, rate);
        e->noteOn (40, 0.7f, 1, -1, false, normalPick);
        renderSamples (*e, 480);
        if (c.releaseFirst)
            e->noteOff (40, 1);
        e->noteOn (c.second, 0.7f, 1, c.requestedString, c.legatoFlag, c.technique);
        SCOPED_TRACE (c.second + 100 * c.requestedString);
        // A move leaves one live voice. Otherwise there are two, the first note still being live,
        // even after its key is up.
        EXPECT_EQ (e->getLiveCount(), c.moves ? 1 : 2);
        EXPECT_EQ (e->getVoice (0).identity.note == c.second, c.moves);
        EXPECT_EQ (e->getVoice (0).state.legatoVoice, c.moves);
    }
}

TEST (Legato, SlideStepsFretByFretOnFretsAndGlidesWithout)
{
    ScopedFlushDenormals ftz;
    for (const bool fretless : { false, true })
    {
        SCOPED_TRACE (fretless);
        auto p = EngineParameters {};
        p.pickNoise = 0.0f;
        p.fretless = fretless;
        auto e = makeEngine (p, rate);
        e->noteOn (42, 0.7f, 1, 0, false, normalPick);
        renderSamples (*e, 480);
        auto& v = internals (*e).voiceAt (0);
        const StringModes before = v.modes;
        e->noteOn (47, 0.7f, 1, 0, false, legatoSlide);

        ASSERT_EQ (e->getLiveCount(), 1);
        EXPECT_EQ (v.identity.note, 47);
        EXPECT_EQ (v.glide.glideLength, 3600);
        EXPECT_EQ (v.glide.gainGlideRemaining, 3600);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ (v.modes.ay[k], before.ay[k]) << k; // a slide adds no kick
        // The slide's own noise is a squeak, a = 5 / 7.
        EXPECT_EQ (unrenderedTransients (*e, NoiseTransient::slideSqueak, (int) ((0.003 * 5.0 / 7.0 + 0.0035) * rate)), 1);

        std::vector<double> frets;
        std::set<double> fundamentals;
        int squeaks = 0;
        for (int i = 0; i < 3600; ++i)
        {
            e->render (nullptr, nullptr, 1);
            // The length of 96 samples tells a fret's squeak from the slide's own, which lasts 270
            // at this distance.
            squeaks += startedThisSample (*e, NoiseTransient::slideSqueak, 96);
            if (frets.empty() || frets.back() != v.slide.fretPosition)
                frets.push_back (v.slide.fretPosition);
            fundamentals.insert (v.modes.frequency[0]);
        }
        EXPECT_EQ (v.glide.glideLength, 0);
        EXPECT_NEAR (v.modes.frequency[0], modeAt (*e, v, 47.0), 1e-6);
        if (! fretless)
        {
            // Through each fret in turn, squeaking at each, at the fret's exact pitch.
            EXPECT_EQ (frets, (std::vector<double> { 2.0, 3.0, 4.0, 5.0, 6.0, 7.0 }));
            // Six positions make five steps: the starting fret sounds its pitch but does not
            // squeak.
            EXPECT_EQ (squeaks, 5);
            EXPECT_EQ (fundamentals.size(), 6u);
            for (double f : fundamentals)
            {
                // Distance from the start in semitones; the 0.01 allows one cent off a whole fret,
                // which a pitch between two frets would miss.
                const double semitones = 12.0 * std::log2 (f / modeAt (*e, v, 42.0));
                EXPECT_NEAR (semitones, std::round (semitones), 0.01);
            }
        }
        else
        {
            // A continuous glide: a new pitch every 8 samples, no fret squeaks.
            EXPECT_EQ (squeaks, 0);
            EXPECT_GE (fundamentals.size(), 3600u / 8u);
            EXPECT_GT (frets.size(), 400u);
        }
    }
}

TEST (Glides, SlideInStartsBelowWithinTheStringAndSlideOutFallsAndFades)
{
    ScopedFlushDenormals ftz;
    struct Case
    {
        int note;
        double startFret; // four semitones below, never below the open string
    };
    for (const Case c : { Case { 42, 0.0 }, Case { 47, 3.0 } })
    {
        auto e = makeEngine (quietParameters(), rate);
        e->noteOn (c.note, 0.7f, 1, 0, false, slideIn);
        auto& v = internals (*e).voiceAt (0);
        SCOPED_TRACE (c.note);
        // 4320 samples are 90 ms. The voice sounds at the start fret at once, and its targets are
        // already those of the written note.
        EXPECT_EQ (v.glide.glideLength, 4320);
        EXPECT_EQ (v.slide.fretPosition, c.startFret);
        EXPECT_EQ (v.slide.fretPositionTarget, c.note - 40.0);
        EXPECT_NEAR (v.modes.frequency[0], modeAt (*e, v, 40.0 + c.startFret), 1e-9);
        EXPECT_NEAR (v.modes.targetFrequency[0], modeAt (*e, v, c.note), 1e-9);
        renderSamples (*e, 2000);
        EXPECT_LT (v.modes.frequency[0], v.modes.targetFrequency[0] * 0.99);
        // 2000 + 2300 = 4300 leaves the glide 20 samples short of its end; the next 20 finish it.
        renderSamples (*e, 2300);
        EXPECT_GT (v.glide.glideLength, 0);
        renderSamples (*e, 20);
        EXPECT_EQ (v.glide.glideLength, 0);
        EXPECT_NEAR (v.modes.frequency[0], modeAt (*e, v, c.note), 1e-6);
    }

    auto e = makeEngine (quietParameters(), rate);
    e->noteOn (47, 0.7f, 1, 0, false, slideOut);
    renderSamples (*e, 1000);
    auto& v = internals (*e).voiceAt (0);
    // The slide out starts with the release, not with the note: from fret 7 down five to 2, in
    // 4800 samples, under a fade of 5760. The pitch therefore arrives 960 samples before the voice
    // ends.
    e->noteOff (47, 1);
    EXPECT_TRUE (v.state.released);
    EXPECT_EQ (v.glide.glideLength, 4800);
    EXPECT_EQ (v.fades.releaseFadeLength, 5760);
    EXPECT_EQ (v.slide.fretPositionTarget, 2.0);
    EXPECT_NEAR (v.modes.targetFrequency[0], modeAt (*e, v, 42.0), 1e-9);
    renderSamples (*e, 4800);
    EXPECT_NEAR (v.modes.frequency[0], modeAt (*e, v, 42.0), 1e-6);
    // Brings the count to 5759, one short of the fade, so that the voice must end on exactly the
    // next sample.
    renderSamples (*e, 5759 - 4800);
    EXPECT_TRUE (v.state.active);
    renderSamples (*e, 1);
    EXPECT_FALSE (v.state.active);
}

TEST (Slides, FrettedDragStepsAtTheDragSpeed)
{
    ScopedFlushDenormals ftz;
    auto e = makeEngine (EngineParameters {}, rate);
    // Pitch 45 is fret 5 of the string whose open note is 40, so the request for fret 17 is twelve
    // frets away.
    auto* v = internals (*e).startVoice (45.0, 0.7f, 0, 0, editorTag, normalPick);
    ASSERT_NE (v, nullptr);
    renderSamples (*e, 480);

    // Twelve frets in 10 ms: one fret every 1.5 ms, the first at once.
    internals (*e).slideFretted (*v, 17.0f);
    EXPECT_EQ (v->slide.targetFret, 17);
    // 480 samples over twelve frets would be 40 each, but the step interval comes out longer, at
    // 72. The slow drag at the end of the test shows the opposite case: 4800 samples for one fret
    // give an interval of only 240.
    EXPECT_EQ (v->slide.fretStepInterval, 72);
    EXPECT_EQ (v->slide.lastSlideTime, 480u);
    EXPECT_EQ (unrenderedTransients (*e, NoiseTransient::slideSqueak, 672), 1);
    for (int i = 0; i < StringEngine::numTransients; ++i)
        if (e->getTransient (i).type == NoiseTransient::slideSqueak)
        {
            EXPECT_EQ (e->getTransient (i).tag, editorTag);
            EXPECT_TRUE (e->getTransient (i).exempt);
            EXPECT_TRUE (e->getTransient (i).shaped);
        }

    std::vector<int> stepTimes;
    int clacks = 0;
    bool repeated = false;
    // Rendered sample by sample to time each step. Twelve steps 72 apart end at sample 11 x 72 =
    // 792, inside the 1000.
    for (int i = 0; i < 1000; ++i)
    {
        const int fretBefore = v->identity.fret;
        e->render (nullptr, nullptr, 1);
        if (v->identity.fret != fretBefore)
        {
            stepTimes.push_back (i);
            EXPECT_EQ (v->identity.note, 40 + v->identity.fret);
            EXPECT_NEAR (v->modes.frequency[0], modeAt (*e, *v, v->identity.pitch), 1e-9);
        }
        clacks += startedThisSample (*e, NoiseTransient::fretNoise, 120);
        // Fret 10 is reached at sample 4 x 72 = 288, with seven frets still to go; the flag makes
        // the request a single one. Had it been taken as new, the slide time would move and the
        // interval be worked out afresh.
        if (v->identity.fret == 10 && ! repeated)
        {
            // Asked again for the position already requested: nothing, although
            // the string still sounds at fret 10.
            repeated = true;
            internals (*e).slideFretted (*v, 17.0f);
            EXPECT_EQ (v->slide.lastSlideTime, 480u);
            EXPECT_EQ (v->slide.fretStepInterval, 72);
        }
    }
    ASSERT_EQ (stepTimes.size(), 12u);
    EXPECT_EQ (stepTimes.front(), 0);
    for (std::size_t i = 1; i < stepTimes.size(); ++i)
        EXPECT_EQ (stepTimes[i] - stepTimes[i - 1], 72);
    EXPECT_EQ (clacks, 12);
    EXPECT_EQ (v->identity.fret, 17);

    // A slow drag steps once every 5 ms; its first step still comes at once.
    renderSamples (*e, 4800 - 1000);
    internals (*e).slideFretted (*v, 16.0f);
    EXPECT_EQ (v->slide.fretStepInterval, 240);
    e->render (nullptr, nullptr, 1);
    EXPECT_EQ (v->identity.fret, 16);
}

TEST (Slides, FretlessDragGlidesContinuously)
{
    ScopedFlushDenormals ftz;
    auto p = EngineParameters {};
    p.fretless = true;
    auto e = makeEngine (p, rate);
    auto* v = internals (*e).startVoice (45.0, 0.7f, 0, 0, editorTag, normalPick);
    ASSERT_NE (v, nullptr);
    renderSamples (*e, 480);
    const double from = v->modes.frequency[0];

    // Half a fret up from 5: without frets the position is not rounded, and pitch, target and last
    // fret take it as it is.
    internals (*e).slideFretless (*v, 5.5f);
    EXPECT_EQ (v->identity.pitch, 45.5);
    EXPECT_EQ (v->slide.fretPositionTarget, 5.5);
    EXPECT_EQ (v->glide.glideLength, 384);
    EXPECT_EQ (v->glide.gainGlideRemaining, 576);
    EXPECT_EQ (v->slide.lastSlideTime, 480u);
    EXPECT_EQ (e->getLastFret(), 5.5);
    EXPECT_NEAR (v->modes.targetFrequency[0], modeAt (*e, *v, 45.5), 1e-9);
    EXPECT_EQ (unrenderedTransients (*e, NoiseTransient::slideSqueak, 672), 1);

    // The same position again changes nothing.
    renderSamples (*e, 100);
    internals (*e).slideFretless (*v, 5.5f);
    EXPECT_EQ (v->slide.lastSlideTime, 480u);
    EXPECT_EQ (unrenderedTransients (*e, NoiseTransient::slideSqueak, 672), 0);

    renderSamples (*e, 100);
    const double middle = v->modes.frequency[0];
    EXPECT_GT (middle, from);
    EXPECT_LT (middle, v->modes.targetFrequency[0]);
    renderSamples (*e, 184);
    EXPECT_EQ (v->glide.glideLength, 0);
    EXPECT_NEAR (v->modes.frequency[0], modeAt (*e, *v, 45.5), 1e-6);
    EXPECT_NEAR (v->slide.fretPosition, 5.5, 1e-12);
}

// A fret step takes a little of every mode's motion, e^(-0.006 - 0.026 f /
// 6000), and kicks it in the direction of travel: ay += k', by += 0.12 k',
// k' = e^(-f / 4800) sin (0.94 n pi) / sqrt (n) x d x min (1, sqrt (level))
// x 0.0035 x velocity. The same sample's update only turns each
// polarisation and scales it by its decay, so the lengths of (ax, ay) and
// (bx, by) after the sample follow from the state before it.
TEST (Slides, FretStepTakesALittleMotionAndKicksTowardsTheMove)
{
    struct Case
    {
        int string;
        float from, to, velocity;
    };
    // Up by two frets, of which only the first step is looked at, down by two, and up from the
    // open string by one, at three velocities.
    for (const Case c : { Case { 1, 3.0f, 5.0f, 0.7f }, Case { 4, 7.0f, 5.0f, 0.95f }, Case { 0, 0.0f, 1.0f, 0.4f } })
    {
        SCOPED_TRACE (testing::Message() << "string " << c.string << " from " << c.from << " to " << c.to);
        ScopedFlushDenormals ftz;
        EngineParameters p;
        p.pickNoise = p.fretNoise = 0.0f;
        auto e = makeEngine (p, rate);
        e->strikeTaggedString (editorTag, c.string, c.from, c.velocity, normalPick);
        renderSamples (*e, 2400);
        const StringVoice* v = voiceWithTag (*e, editorTag);
        ASSERT_NE (v, nullptr);
        e->slideTaggedString (editorTag, c.to);
        // Taken after the request and before the sample that makes the step: the first step comes
        // with the next sample, so this is the state the step acts on.
        const auto before = std::make_unique<StringModes> (v->modes);
        const double L = std::min (1.0, std::sqrt (std::max (v->output.level, 0.0)));
        const int count = v->modeCount, fret = v->identity.fret;
        e->render (nullptr, nullptr, 1);
        const double d = c.to > c.from ? 1.0 : -1.0;
        ASSERT_EQ (v->identity.fret, fret + (int) d);
        const auto& m = v->modes;
        // The new fret can have another number of modes; only those present on both sides can be
        // compared.
        for (int k = 0; k < std::min (count, v->modeCount); ++k)
        {
            if (m.bridgeGainTarget[k] == 0.0 && m.neckGainTarget[k] == 0.0)
                continue; // past the band edge at the new fret
            const double n = k + 1.0, f = m.frequency[k];
            // A mode at 6000 Hz keeps e^-0.032, about 96.9 % of its motion, a very low one about
            // 99.4 %.
            const double loss = std::exp (-0.006 - 0.026 * f / 6000.0);
            const double kick = std::exp (-f / 4800.0) * std::sin (0.94 * n * units::pi) / std::sqrt (n) * d * L * 0.0035
                              * (double) c.velocity;
            const double a = m.decayA[k] * std::hypot (before->ax[k] * loss, before->ay[k] * loss + kick);
            const double b = m.decayB[k] * std::hypot (before->bx[k] * loss, before->by[k] * loss + 0.12 * kick);
            EXPECT_NEAR (std::hypot (m.ax[k], m.ay[k]), a, 1e-9 * a + 1e-15) << "mode " << n;
            EXPECT_NEAR (std::hypot (m.bx[k], m.by[k]), b, 1e-9 * b + 1e-15) << "mode " << n;
        }
    }
}

TEST (Restrike, SameFretCarriesTheRingingString)
{
    ScopedFlushDenormals ftz;
    // Twin engines with the seed locked: the second strikes the string fresh,
    // so the difference between them is exactly what the old stroke carried.
    auto p = quietParameters();
    p.seedLock = true;
    auto carried = makeEngine (p, rate);
    auto fresh = makeEngine (p, rate);
    carried->restrikeString (5, 0, 2.0f, 0.6f, normalPick, 1);
    fresh->restrikeString (5, 1, 2.0f, 0.6f, normalPick, 1); // elsewhere, for the same random history
    renderSamples (*carried, 2400);
    renderSamples (*fresh, 2400);

    // A copy, since the old voice is gone after the restrike and its state is needed for the
    // comparison.
    const StringVoice old = *voiceWithTag (*carried, 5 | strumBit);
    const auto counter = carried->getNoteOnCounter();
    const float velocity = 0.8f;
    carried->restrikeString (6, 0, 2.0f, velocity, normalPick, 1);
    fresh->restrikeString (6, 0, 2.0f, velocity, normalPick, 1);

    EXPECT_EQ (carried->getNoteOnCounter(), counter + 1);
    EXPECT_EQ (carried->getActiveCount(), 1); // no tail
    EXPECT_EQ (carried->getLiveCount(), 1);
    EXPECT_EQ (voiceWithTag (*carried, 5 | strumBit), nullptr);
    const auto* v = voiceWithTag (*carried, 6 | strumBit);
    const auto* f = voiceWithTag (*fresh, 6 | strumBit);
    ASSERT_NE (v, nullptr);
    ASSERT_NE (f, nullptr);
    ASSERT_EQ (v->modeCount, f->modeCount);
    // Both must be plucked at the same point, or subtracting the fresh voice would not leave just
    // the old motion.
    ASSERT_EQ (v->excitation.pluckPosition, f->excitation.pluckPosition);

    // No new attack: the onset, levels and outputs go on from the old voice.
    EXPECT_EQ (v->output.onsetEnvelope, old.output.onsetEnvelope);
    EXPECT_EQ (f->output.onsetEnvelope, 0.0);
    EXPECT_EQ (v->output.smoothedLevel, old.output.smoothedLevel);
    EXPECT_EQ (v->output.bridgeOutput, old.output.bridgeOutput);
    EXPECT_EQ (v->tension.tensionRise, old.tension.tensionRise);

    // Displacements add, velocities keep their size at the new frequency, and
    // the pick stops 0.12 v of the old motion's projection on its pluck point.
    double J = 0.0, projected = 0.0;
    const int count = std::min (v->modeCount, old.modeCount);
    for (int k = 0; k < count; ++k)
    {
        const double n = k + 1.0;
        // Weight of mode n at the pluck point: zero where that point is a node of the mode, and a
        // little weaker for high modes.
        const double shape = std::sin (n * units::pi * v->excitation.pluckPosition) * std::exp (-0.0004 * n * n);
        const auto& m = v->modes;
        EXPECT_NEAR (m.ax[k] - f->modes.ax[k], old.modes.ax[k], 1e-12);
        EXPECT_NEAR (m.bx[k] - f->modes.bx[k], old.modes.bx[k], 1e-12);
        // A velocity goes as by x frequency, so keeping it at a new frequency rescales by with old
        // / new. ay is not compared mode by mode, because the pick's stop changes it; it is
        // checked through its projection below.
        EXPECT_NEAR (m.by[k] - f->modes.by[k], old.modes.by[k] * old.modes.frequency[k] / m.frequency[k], 1e-12);
        J += shape * old.modes.ay[k] * old.modes.frequency[k];
        projected += shape * (m.ay[k] - f->modes.ay[k]) * m.frequency[k];
    }
    ASSERT_GT (std::abs (J), 1e-6);
    // At velocity 0.8 the pick stops 0.12 x 0.8 = 9.6 %, so 0.904 J must be left.
    EXPECT_NEAR (projected, J * (1.0 - 0.12 * velocity), 1e-9 * std::abs (J));
}

TEST (Restrike, OtherFretChokesAndBadRequestsDoNothing)
{
    ScopedFlushDenormals ftz;
    auto e = makeEngine (quietParameters(), rate);
    e->restrikeString (5, 0, 2.0f, 0.7f, normalPick, 1);
    renderSamples (*e, 1000);

    const auto counter = e->getNoteOnCounter();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Request
    {
        std::uint64_t tag;
        int string;
        float fret;
        float velocity;
    };
    for (const Request r : { Request { 0, 0, 3.0f, 0.7f }, Request { 7, 0, 3.0f, 0.0f }, Request { 7, 0, 3.0f, nan },
                             Request { 7, 0, nan, 0.7f }, Request { 7, 6, 3.0f, 0.7f }, Request { 7, -1, 3.0f, 0.7f },
                             Request { 5, 0, 3.0f, 0.7f } /* its voice is still held */ })
    {
        // None of these may count as a note, start a voice or release the one that rings; the
        // strings run from 0 to 5.
        e->restrikeString (r.tag, r.string, r.fret, r.velocity, normalPick, 1);
        EXPECT_EQ (e->getNoteOnCounter(), counter);
        EXPECT_EQ (e->getActiveCount(), 1);
        EXPECT_FALSE (e->getVoice (0).state.released);
    }

    // At another fret the old voice is left ringing until the new stroke chokes it.
    const StringVoice* old = voiceWithTag (*e, 5 | strumBit);
    e->restrikeString (7, 0, 2.6f, 0.7f, normalPick, 1); // rounds to fret 3
    EXPECT_EQ (e->getLiveCount(), 2);
    EXPECT_TRUE (old->state.active);
    EXPECT_TRUE (old->state.released);
    EXPECT_LT (old->fades.chokeMultiplier, 1.0);
    const auto* v = voiceWithTag (*e, 7 | strumBit);
    ASSERT_NE (v, nullptr);
    EXPECT_EQ (v->identity.fret, 3);
    // The new stroke has an attack of its own, unlike the same-fret restrike, which goes on from
    // the old onset.
    EXPECT_EQ (v->output.onsetEnvelope, 0.0);
}

namespace
{
// Hammer-ons, pull-offs, legato slides, slide in and out, dragged strings on
// frets and without, and strum restrikes.
void playGlideScript (StringEngine& e, std::vector<float>& buffer, const std::function<void (float*, int)>& render)
{
    EngineParameters p = e.getParameters();
    // Follows the engine's current setting, so that the same call drags on frets before block 60
    // and without them after it.
    const auto drag = [&e] (float position)
    {
        for (int s = 0; s < StringEngine::maxVoices; ++s)
            if (internals (e).voiceAt (s).state.active && internals (e).voiceAt (s).identity.tag == editorTag)
            {
                if (e.getParameters().fretless)
                    internals (e).slideFretless (internals (e).voiceAt (s), position);
                else
                    internals (e).slideFretted (internals (e).voiceAt (s), position);
                return;
            }
        // If the dragged voice were gone, the two renders could still agree and prove nothing
        // about drags, so that counts as a failure.
        ADD_FAILURE() << "no dragged voice";
    };
    // 375 blocks, 2 s with the callers' buffers of 256 samples. The last event is at block 72, so
    // the remaining 302 blocks let the voices ring out.
    for (int block = 0; block < 48000 * 2 / 256; ++block)
    {
        // Events fall on block starts, before the block is rendered. The labels need no order: 20
        // stands before 16 here.
        switch (block)
        {
            case 0: e.noteOn (40, 0.8f, 1, 0, false, normalPick); e.noteOn (57, 0.7f, 2, -1, false, slideIn); break;
            case 3: e.noteOn (42, 0.8f, 1, 0, true, normalPick); break;
            case 5: e.noteOn (44, 0.7f, 1, 0, true, normalPick); break;
            case 7: e.noteOff (44, 1); break;
            case 9: e.noteOn (49, 0.7f, 1, 0, false, legatoSlide); break;
            case 12: internals (e).startVoice (52.0, 0.8f, 0, 2, editorTag, normalPick); break;
            case 14: drag (7.0f); break;
            case 15: drag (11.0f); break;
            case 20: drag (4.0f); break;
            case 16: e.restrikeString (100, 4, 3.0f, 0.8f, normalPick, 3); break;
            // Same string and fret as strum 100, so this restrike can carry the ringing string on.
            case 30: e.restrikeString (101, 4, 3.0f, 0.7f, normalPick, 3); break;
            case 32: e.noteOn (62, 0.8f, 4, -1, false, slideOut); break;
            case 40: e.noteOff (62, 4); e.noteOff (49, 1); break;
            case 60:
                p.fretless = true;
                e.setParameters (p);
                internals (e).startVoice (47.0, 0.8f, 0, 1, editorTag, normalPick);
                e.noteOn (40, 0.8f, 1, 0, false, normalPick);
                break;
            case 64: drag (2.3f); break;
            case 66: drag (4.9f); break;
            case 67: e.noteOn (43, 0.8f, 1, 0, true, normalPick); break;
            case 70: e.noteOff (43, 1); break;
            case 72: drag (0.4f); break;
            default: break;
        }
        render (buffer.data(), (int) buffer.size());
    }
}
} // namespace

TEST (Glides, SpanRenderingEqualsSampleOrder)
{
    ScopedFlushDenormals ftz;
    // Each way of rendering needs its own engine with the same script, as events and rendering
    // change the state.
    auto a = makeEngine (EngineParameters {}, rate);
    auto b = makeEngine (EngineParameters {}, rate);
    std::vector<float> fast, slow, buffer (256);
    playGlideScript (*a, buffer, [&] (float* x, int n) { a->render (x, nullptr, n); fast.insert (fast.end(), x, x + n); });
    playGlideScript (*b, buffer, [&] (float* x, int n) { b->renderReference (x, nullptr, n); slow.insert (slow.end(), x, x + n); });
    expectSameUpToRounding (fast, slow);
}

TEST (Glides, AllocateNothing)
{
    ScopedFlushDenormals ftz;
    auto e = makeEngine (EngineParameters {}, rate);
    std::vector<float> buffer (256);
    std::size_t allocations = 0;
    {
        // Engine and buffer are built before the count starts; what the script does inside,
        // changing parameters and starting voices included, must not allocate.
        test::ScopedAllocationCount counter;
        playGlideScript (*e, buffer, [&] (float* x, int n) { e->render (x, nullptr, n); });
        // Read while the counter is alive and checked outside its scope, so that the check cannot
        // add to the count.
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 0u);
}
