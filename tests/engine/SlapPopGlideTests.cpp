#include "AllocationCounter.h"
#include "EngineTestSupport.h"
#include "SlapPopTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

using namespace pg;
using namespace pg::test;

// Slap and pop voices sound from their own string model: legato moves, slides
// and strum restrikes must reach that model, not only the voice's modal modes.

namespace
{
// At this rate 48 samples are 1 ms, so the glide lengths of 96 and 384 samples checked below are 2
// ms and 8 ms.
constexpr double rate = 48000.0;
// Bit 63 with a small number, and bit 62 clear, so a lookup by this tag cannot match a strum
// voice.
constexpr std::uint64_t editorTag = (std::uint64_t { 1 } << 63) | 17u;
// A stroke started by restrikeString (5, ...) is found under the tag 5 | strumBit, which keeps it
// apart from a plain tag 5.
constexpr std::uint64_t strumBit = std::uint64_t { 1 } << 62;

// String 0 sounds note 28 when open, so note 33 is its fret 5. Tests that need fretless playing or
// noise change the returned copy before they build the engine.
EngineParameters bassParameters()
{
    EngineParameters p = quietParameters();
    p.guitarRange = 2;
    p.stringCount = 4;
    p.legato = true;
    return p;
}

int activeSlot (const StringEngine& e, std::uint64_t tag)
{
    for (int s = 0; s < StringEngine::maxVoices; ++s)
        if (e.getVoice (s).state.active && e.getVoice (s).identity.tag == tag)
            return s;
    return -1;
}

// Advances the engine and discards the sound. Blocks hold at most 512 samples: 2400 becomes four
// full blocks and one of 352. A count of zero renders nothing.
void renderSamples (StringEngine& e, int n)
{
    for (int i = 0; i < n; i += 512)
        e.render (nullptr, nullptr, std::min (512, n - i));
}

// A squeak whose remaining length still equals its full length has not been rendered yet. Call
// this straight after the move, because one render call in between would hide a squeak that the
// move had started.
int unrenderedSqueaks (const StringEngine& e)
{
    int n = 0;
    for (int i = 0; i < StringEngine::numTransients; ++i)
    {
        const auto& t = e.getTransient (i);
        n += (t.sounding() && t.type == NoiseTransient::slideSqueak && t.remaining == t.length) ? 1 : 0;
    }
    return n;
}
} // namespace

TEST (SlapPopGlide, HammerOnKeepsTheSlapVoiceAndMovesItsModel)
{
    ScopedFlushDenormals ftz;
    auto e = makeEngine (bassParameters(), rate);
    e->noteOn (33, 0.8f, 1, 0, false, slap); // string 0, fret 5
    renderSamples (*e, 480);
    const int slot = activeSlot (*e, 0);
    ASSERT_GE (slot, 0);
    StringVoice& v = internals (*e).voiceAt (slot);
    ASSERT_TRUE (v.usesSlapPop);
    const std::uint64_t serial = v.identity.serial;
    const double from = v.slapPop.fundamental;
    const double decayBefore = v.slapPop.modes[3].targetDecay;
    // Whatever damped the model before, the held note rings undamped again;
    // the fret contacts test for exactly 1.
    v.slapPop.releaseDecay = 0.999;

    e->noteOn (35, 0.8f, 1, 0, true, 0);
    ASSERT_EQ (e->getLiveCount(), 1);
    EXPECT_EQ (v.identity.serial, serial);
    EXPECT_TRUE (v.usesSlapPop);
    EXPECT_EQ (v.identity.note, 35);
    EXPECT_EQ (v.glide.glideLength, 96);
    EXPECT_EQ (v.slapPop.releaseDecay, 1.0);
    EXPECT_NE (v.slapPop.modes[3].targetDecay, decayBefore); // the engine's damping at the new length
    EXPECT_FALSE (v.slapPop.fretContactsEnabled);

    // The model glides with the voice and lands on the new note.
    const double to = e->physicsForVoice (v, 35.0).fundamental;
    ASSERT_GT (to, 1.1 * from);
    renderSamples (*e, 48);
    EXPECT_GT (v.slapPop.fundamental, from * 1.01);
    EXPECT_LT (v.slapPop.fundamental, to * 0.99);
    renderSamples (*e, 48);
    EXPECT_EQ (v.glide.glideLength, 0);
    EXPECT_NEAR (v.slapPop.fundamental, to, 1e-9 * to);
    EXPECT_NEAR (v.slapPop.modes[0].baseOmega, 2.0 * 3.14159265358979323846 * to, 1e-6 * to);

    // And so does the sound: the old pitch is gone from the output.
    const auto out = renderMono (*e, 24000);
    EXPECT_GT (magnitudeAt (out, 0, out.size(), to, rate), 10.0 * magnitudeAt (out, 0, out.size(), from, rate));
}

TEST (SlapPopGlide, FretlessSlideRetunesAPopModel)
{
    ScopedFlushDenormals ftz;
    EngineParameters p = bassParameters();
    p.fretless = true;
    p.fretNoise = 1.0f;
    auto e = makeEngine (p, rate);
    StringVoice* v = internals (*e).startVoice (33.0, 0.8f, 0, 0, editorTag, pop);
    ASSERT_NE (v, nullptr);
    ASSERT_TRUE (v->usesSlapPop);
    renderSamples (*e, 480);
    const double from = v->slapPop.fundamental;
    const double decayBefore = v->slapPop.modes[3].targetDecay;

    internals (*e).slideFretless (*v, 7.0f);
    EXPECT_EQ (v->identity.pitch, 35.0);
    EXPECT_EQ (v->glide.glideLength, 384);
    EXPECT_EQ (e->getLastFret(), 7.0);
    EXPECT_NE (v->slapPop.modes[3].targetDecay, decayBefore);
    EXPECT_EQ (v->modeCount, 0);              // the modal modes stay unused
    EXPECT_EQ (unrenderedSqueaks (*e), 0);    // and the model makes its own sound

    const double to = e->physicsForVoice (*v, 35.0).fundamental;
    renderSamples (*e, 192);
    EXPECT_GT (v->slapPop.fundamental, from * 1.01);
    EXPECT_LT (v->slapPop.fundamental, to * 0.99);
    renderSamples (*e, 192);
    EXPECT_EQ (v->glide.glideLength, 0);
    EXPECT_NEAR (v->slapPop.fundamental, to, 1e-9 * to);
}

TEST (SlapPopGlide, StrumRestrikeCarriesTheModelsVibration)
{
    ScopedFlushDenormals ftz;
    // Twin engines with the seed locked: the second strikes the string fresh,
    // so the difference between them is exactly what the old stroke carried.
    EngineParameters p = bassParameters();
    p.seedLock = true;
    auto carried = makeEngine (p, rate);
    auto fresh = makeEngine (p, rate);
    carried->restrikeString (5, 0, 2.0f, 1.0f, slap, 1);
    fresh->restrikeString (5, 1, 2.0f, 1.0f, slap, 1); // elsewhere, for the same random history
    renderSamples (*carried, 2400);
    renderSamples (*fresh, 2400);

    const StringVoice old = carried->getVoice (activeSlot (*carried, 5 | strumBit));
    ASSERT_TRUE (old.usesSlapPop);
    ASSERT_GT (old.slapPop.contactEvents, 0);
    carried->restrikeString (6, 0, 2.0f, 0.8f, slap, 1);
    fresh->restrikeString (6, 0, 2.0f, 0.8f, slap, 1);

    EXPECT_EQ (carried->getActiveCount(), 1); // no tail
    EXPECT_EQ (activeSlot (*carried, 5 | strumBit), -1);
    const int vs = activeSlot (*carried, 6 | strumBit), fs = activeSlot (*fresh, 6 | strumBit);
    ASSERT_GE (vs, 0);
    ASSERT_GE (fs, 0);
    const SlapPopStringModel& v = carried->getVoice (vs).slapPop;
    const SlapPopStringModel& f = fresh->getVoice (fs).slapPop;
    const SlapPopStringModel& o = old.slapPop;
    ASSERT_TRUE (carried->getVoice (vs).usesSlapPop);
    ASSERT_EQ (v.modeCount, f.modeCount);
    ASSERT_EQ (v.modeCount, o.modeCount);

    // The string's modes add the old motion, velocities kept at the new frequencies.
    double carriedLevel = 0.0;
    for (int k = 0; k < v.modeCount; ++k)
    {
        EXPECT_DOUBLE_EQ (v.modes[k].x - f.modes[k].x, o.modes[k].x) << k;
        EXPECT_DOUBLE_EQ (v.modes[k].y - f.modes[k].y, o.modes[k].y * o.modes[k].omega / v.modes[k].omega) << k;
        carriedLevel += std::abs (o.modes[k].x);
    }
    ASSERT_GT (carriedLevel, 1e-6);
    // The new stroke is still a stroke of its own: its thumb's blow is to come.
    EXPECT_EQ (v.sampleCounter, 0);
    EXPECT_EQ (v.pulseLength, f.pulseLength);
    EXPECT_EQ (v.pulseImpulse, f.pulseImpulse);

    // Circuit, dynamics and contacts go on where the old stroke left them.
    EXPECT_EQ (std::memcmp (&v.currentNetwork, &o.currentNetwork, sizeof (PickupNetwork)), 0);
    EXPECT_NE (std::memcmp (&f.currentNetwork, &o.currentNetwork, sizeof (PickupNetwork)), 0);
    EXPECT_EQ (v.bridgeLowPass, o.bridgeLowPass);
    EXPECT_EQ (v.neckLowPass, o.neckLowPass);
    EXPECT_EQ (v.levelPeak, o.levelPeak);
    EXPECT_EQ (v.gainReduction, o.gainReduction);
    EXPECT_EQ (v.contactEvents, o.contactEvents);
    EXPECT_EQ (v.contactRoundRobin, o.contactRoundRobin);
    EXPECT_EQ (v.maxContactEnergy, o.maxContactEnergy);
    EXPECT_EQ (f.contactEvents, 0);
    EXPECT_EQ (carried->getVoice (vs).output.bridgeOutput, old.output.bridgeOutput);
}

namespace
{
// Slap and pop voices through hammer-ons, pull-offs, a legato slide, dragged
// strings on frets and without, and strum restrikes.
void playSlapPopScript (StringEngine& e, std::vector<float>& buffer, const std::function<void (float*, int)>& render)
{
    EngineParameters p = e.getParameters();
    const auto drag = [&e] (float position)
    {
        const int s = activeSlot (e, editorTag);
        if (s < 0)
        {
            ADD_FAILURE() << "no dragged voice";
            return;
        }
        if (e.getParameters().fretless)
            internals (e).slideFretless (internals (e).voiceAt (s), position);
        else
            internals (e).slideFretted (internals (e).voiceAt (s), position);
    };
    for (int block = 0; block < 48000 / 256; ++block)
    {
        switch (block)
        {
            case 0: e.noteOn (33, 0.9f, 1, 0, false, slap); break;
            case 2: internals (e).startVoice (45.0, 0.8f, 0, 2, editorTag, pop); break;
            case 3: e.noteOn (35, 0.8f, 1, 0, true, 0); break;
            case 5: e.noteOff (35, 1); break;
            case 7: e.noteOn (38, 0.8f, 1, 0, false, legatoSlide); break;
            case 8: drag (10.0f); break;
            case 9: drag (4.0f); break;
            case 10: e.restrikeString (100, 3, 2.0f, 0.9f, pop, 3); break;
            case 20: e.restrikeString (101, 3, 2.0f, 0.8f, pop, 3); break;
            case 30: e.noteOff (38, 1); e.noteOff (33, 1); break;
            case 40:
                p.fretless = true;
                e.setParameters (p);
                internals (e).startVoice (40.0, 0.8f, 0, 1, editorTag, slap);
                e.noteOn (30, 0.8f, 1, 0, false, pop);
                break;
            case 42: drag (4.5f); break;
            case 44: e.noteOn (32, 0.8f, 1, 0, true, 0); break;
            case 46: drag (1.2f); break;
            case 48: e.noteOff (32, 1); break;
            default: break;
        }
        render (buffer.data(), (int) buffer.size());
    }
}
} // namespace

TEST (SlapPopGlide, MovesAllocateNothingAndSpansEqualSampleOrder)
{
    ScopedFlushDenormals ftz;
    auto a = makeEngine (bassParameters(), rate);
    auto b = makeEngine (bassParameters(), rate);
    std::vector<float> fast, slow, buffer (256);
    // The script yields 187 x 256 = 47872 samples, which fit in this reservation. Without it the
    // growing vector would be counted as allocations of the engine.
    fast.reserve (48000);
    std::size_t allocations = 0;
    {
        ScopedAllocationCount counter;
        // The lambda is turned into a std::function inside the counted scope. Captures too large
        // for its internal storage would go to the heap and be counted too.
        playSlapPopScript (*a, buffer, [&] (float* x, int n) { a->render (x, nullptr, n); fast.insert (fast.end(), x, x + n); });
        // Read while the counter is still in scope and checked after it, so the check itself is
        // not part of the count.
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 0u);
    playSlapPopScript (*b, buffer, [&] (float* x, int n) { b->renderReference (x, nullptr, n); slow.insert (slow.end(), x, x + n); });
    expectSameUpToRounding (fast, slow);
}

namespace
{
// Decay rate (1/s) of each mode a voice sounds with: the model's modes for a
// slap or pop voice, polarisation A and B of the modal modes otherwise.
std::vector<double> modeDecays (const StringVoice& v)
{
    std::vector<double> d;
    if (v.usesSlapPop)
        for (int k = 0; k < v.slapPop.modeCount; ++k)
            d.push_back (modeDecay (v.slapPop, k));
    else
        for (int k = 0; k < v.modeCount; ++k)
        {
            // The stored decay is a factor per sample, so its negative logarithm times the rate
            // gives 1/s: 0.9999 becomes about 4.8. Both polarisations are pushed for each mode, so
            // two lists can be compared by index when both voices are of the same kind.
            d.push_back (-std::log (v.modes.decayA[k]) * rate);
            d.push_back (-std::log (v.modes.decayB[k]) * rate);
        }
    return d;
}
} // namespace

TEST (SlapPopGlide, DampingAfterAPitchChangeIsTheTargetNotes)
{
    ScopedFlushDenormals ftz;
    enum Move { hammerOn, legatoSlideMove, drag };
    struct Case
    {
        const char* name;
        bool fretless;
        int articulation;
        Move move;
        int to;
    };
    const Case cases[] = {
        { "slap hammer-on", false, slap, hammerOn, 33 },
        { "pop hammer-on", false, pop, hammerOn, 35 },
        { "slap fretless legato slide", true, slap, legatoSlideMove, 40 },
        { "slap fretless drag", true, slap, drag, 40 },
        { "pop fretless drag down", true, pop, drag, 26 },
        { "pick hammer-on", false, normalPick, hammerOn, 33 },
        { "pick fretless drag", true, normalPick, drag, 40 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineParameters p = bassParameters();
        p.fretless = c.fretless;
        p.variation = 0.0f; // no random spread in the damping laws
        auto moved = makeEngine (p, rate);
        auto fresh = makeEngine (p, rate);
        const int from = c.to == 26 ? 31 : 28;
        StringVoice* v = nullptr;
        if (c.move == drag)
        {
            v = internals (*moved).startVoice ((double) from, 0.8f, 0, 0, editorTag, c.articulation);
            renderSamples (*moved, 4800);
            internals (*moved).slideFretless (*v, (float) (c.to - 28));
            internals (*fresh).startVoice ((double) c.to, 0.8f, 0, 0, editorTag, c.articulation);
        }
        else
        {
            moved->noteOn (from, 0.8f, 1, 0, false, c.articulation);
            renderSamples (*moved, 4800);
            moved->noteOn (c.to, 0.8f, 1, 0, true, c.move == legatoSlideMove ? legatoSlide : 0);
            v = firstActiveVoice (*moved);
            fresh->noteOn (c.to, 0.8f, 1, 0, false, c.articulation);
        }
        ASSERT_NE (v, nullptr);
        // Past the glide and the model's change-over to the engine's damping.
        renderSamples (*moved, 9600);
        renderSamples (*fresh, 9600);
        const StringVoice* f = firstActiveVoice (*fresh);
        ASSERT_NE (f, nullptr);
        ASSERT_EQ (v->usesSlapPop, c.articulation != normalPick);
        ASSERT_EQ (f->usesSlapPop, v->usesSlapPop);
        // Modes the old note had above the new one's count fade away; the rest compare.
        const auto a = modeDecays (*v), b = modeDecays (*f);
        ASSERT_GE (a.size(), b.size());
        ASSERT_FALSE (b.empty());
        for (std::size_t k = 0; k < b.size(); ++k)
            ASSERT_NEAR (a[k], b[k], 0.05 * b[k]) << "mode " << k;
    }
}

TEST (SlapPopGlide, SkippedRetunesAtAnUnchangedPitchLeaveTheOutputAsItWas)
{
    ScopedFlushDenormals ftz;
    // A fretted legato slide an octave up holds each fret for many glide
    // steps; one engine forces the model's retune at every step.
    auto skipping = makeEngine (bassParameters(), rate);
    auto retuning = makeEngine (bassParameters(), rate);
    std::vector<float> a, b;
    for (auto* e : { skipping.get(), retuning.get() })
    {
        auto& out = e == skipping.get() ? a : b;
        e->noteOn (28, 0.9f, 1, 0, false, slap);
        renderSamples (*e, 960);
        e->noteOn (40, 0.8f, 1, 0, true, legatoSlide);
        StringVoice* v = firstActiveVoice (*e);
        ASSERT_NE (v, nullptr);
        ASSERT_TRUE (v->usesSlapPop);
        float x = 0.0f;
        // Renders one sample per call, so that the forced retune can be set again before each
        // sample. Both engines use the same block size to keep them comparable.
        for (int i = 0; i < 4800; ++i)
        {
            if (e == retuning.get())
                v->slapPopPitch = std::nan (""); // never equal to the pitch: no skip
            e->render (&x, nullptr, 1);
            out.push_back (x);
        }
        EXPECT_NEAR (v->slapPop.fundamental, e->physicsForVoice (*v, 40.0).fundamental, 1e-9);
    }
    ASSERT_EQ (a.size(), b.size());
    // Exact equality, with no tolerance: a retune to the pitch the model already has must not
    // change even the last bit, or skipping it would be audible as a different result.
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << "sample " << i;
}

TEST (SlapPopGlide, LegatoTakesTheNewNotesVelocityStartAndTechnique)
{
    struct Case
    {
        int from, to;
    };
    for (const auto& c : { Case { lightMute, 0 }, Case { heavyMute, normalPick } })
    {
        SCOPED_TRACE (testing::Message() << c.from << " to " << c.to);
        auto e = makeEngine (bassParameters(), rate);
        auto fresh = makeEngine (bassParameters(), rate);
        e->noteOn (28, 0.4f, 1, 0, false, c.from);
        renderSamples (*e, 2400);
        const std::uint64_t clock = e->getSampleClock();
        e->noteOn (33, 0.9f, 1, 0, true, c.to);
        fresh->noteOn (33, 0.9f, 1, 0, false, c.to);
        const StringVoice* v = firstActiveVoice (*e);
        const StringVoice* f = firstActiveVoice (*fresh);
        ASSERT_TRUE (v != nullptr && f != nullptr);
        ASSERT_EQ (v->identity.articulation, f->identity.articulation);
        EXPECT_EQ (v->identity.velocity, (double) 0.9f);
        EXPECT_EQ (v->identity.startTime, clock);
        ASSERT_GE (v->modeCount, f->modeCount);
        for (int k = 0; k < f->modeCount; ++k)
            ASSERT_EQ (v->modes.techniqueDecay[k], f->modes.techniqueDecay[k]) << k;
    }
}

TEST (SlapPopGlide, SlideSqueaksFollowTheDragSpeed)
{
    // A strum voice is not exempt; only a fretted slide's squeak always is.
    for (bool fretless : { false, true })
    {
        SCOPED_TRACE (fretless ? "fretless" : "fretted");
        EngineParameters p = bassParameters();
        p.fretless = fretless;
        p.fretNoise = 1.0f;
        double amplitude[2] {};
        for (int i = 0; i < 2; ++i)
        {
            auto e = makeEngine (p, rate);
            e->restrikeString (9, 0, 3.0f, 0.9f, normalPick, 1);
            const int slot = activeSlot (*e, 9 | strumBit);
            ASSERT_GE (slot, 0);
            StringVoice& v = internals (*e).voiceAt (slot);
            renderSamples (*e, 4800); // 0.1 s after the strike
            const float to = 3.0f + (i == 0 ? 0.5f : 1.0f); // 5 and 10 frets per second
            if (fretless)
                internals (*e).slideFretless (v, to);
            else
                internals (*e).slideFretted (v, to);
            const NoiseTransient* squeak = nullptr;
            for (int t = 0; t < StringEngine::numTransients; ++t)
            {
                const auto& n = e->getTransient (t);
                if (n.sounding() && n.type == NoiseTransient::slideSqueak && n.tag == v.identity.tag)
                    squeak = &n;
            }
            ASSERT_NE (squeak, nullptr);
            EXPECT_EQ (squeak->exempt, ! fretless);
            amplitude[i] = squeak->amplitude;
        }
        ASSERT_GT (amplitude[0], 0.0);
        EXPECT_NEAR (amplitude[1] / amplitude[0], 2.0, 1e-9);
    }
}

TEST (SlapPopGlide, GlidePickupGainsComeFromTheEndTheModesGlideTo)
{
    auto work = std::make_unique<StringModes>();
    for (bool slideIn : { true, false })
    {
        SCOPED_TRACE (slideIn ? "slide in" : "slide out");
        auto e = makeEngine (bassParameters(), rate);
        e->noteOn (40, 0.8f, 1, 0, false, slideIn ? pg::slideIn : pg::slideOut);
        StringVoice* v = firstActiveVoice (*e);
        ASSERT_NE (v, nullptr);
        if (! slideIn)
        {
            renderSamples (*e, 480);
            e->noteOff (40, 1);
        }
        ASSERT_GT (v->glide.glideLength, 0);
        // A slide in glides back to the note; a slide out away from it.
        const StringPhysics end = e->physicsForPitch (*v, slideIn ? 40.0 : 35.0);
        ASSERT_GT (v->modeCount, 10);
        for (int k = 0; k < v->modeCount; ++k)
        {
            internals (*e).setModePickupGains (*work, k, v->modes.targetFrequency[k], end, v->identity.string, false);
            ASSERT_EQ (v->modes.bridgeGainTarget[k], work->bridgeGainTarget[k]) << k;
            ASSERT_EQ (v->modes.neckGainTarget[k], work->neckGainTarget[k]) << k;
        }
    }
}

TEST (SlapPopGlide, RestrikeCarriesOnlyItsOwnRingingStrumVoice)
{
    ScopedFlushDenormals ftz;
    struct Case
    {
        const char* name;
        bool carries;
        std::function<void (StringEngine&)> before; // after the first stroke
        int channel, articulation;
    };
    const Case cases[] = {
        { "same string, channel and technique", true, [] (StringEngine&) {}, 1, slap },
        { "released", false, [] (StringEngine& e) { e.releaseTag (5 | strumBit); }, 1, slap },
        { "another channel", false, [] (StringEngine&) {}, 2, slap },
        { "another technique", false, [] (StringEngine&) {}, 1, pop },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto e = makeEngine (bassParameters(), rate);
        e->restrikeString (5, 0, 2.0f, 1.0f, slap, 1);
        renderSamples (*e, 2400);
        const int old = activeSlot (*e, 5 | strumBit);
        ASSERT_GE (old, 0);
        c.before (*e);
        const std::uint64_t serial = e->getVoice (old).identity.serial;
        e->restrikeString (6, 0, 2.0f, 0.8f, c.articulation, c.channel);
        ASSERT_GE (activeSlot (*e, 6 | strumBit), 0);
        // A carried voice goes on in the new stroke; any other keeps sounding
        // (playing or as a tail) beside it.
        bool oldSounds = false;
        for (int s = 0; s < StringEngine::numVoiceSlots; ++s)
            oldSounds = oldSounds || (e->getVoice (s).state.active && e->getVoice (s).identity.serial == serial);
        EXPECT_EQ (oldSounds, ! c.carries);
    }

    // A voice of the same string and pitch under a tag that is not a strum's is not carried.
    auto e = makeEngine (bassParameters(), rate);
    StringVoice* held = internals (*e).startVoice (30.0, 1.0f, 0, 0, 77, slap);
    ASSERT_NE (held, nullptr);
    const std::uint64_t serial = held->identity.serial;
    renderSamples (*e, 2400);
    e->restrikeString (6, 0, 2.0f, 0.8f, slap, 1);
    bool oldSounds = false;
    for (int s = 0; s < StringEngine::numVoiceSlots; ++s)
        oldSounds = oldSounds || (e->getVoice (s).state.active && e->getVoice (s).identity.serial == serial);
    EXPECT_TRUE (oldSounds);
}

// Until its model has rendered a sample, a new slap or pop voice sounds at
// the level max (100 x pluckAmplitude, 0.001): a drag at once squeaks at
// fretNoise x 0.045 x amount x min (1, sqrt (level)).
TEST (SlapPopGlide, ANewVoiceTakesItsLevelFromThePluck)
{
    struct Case
    {
        int technique;
        float velocity;
    };
    for (const Case c : { Case { pop, 1.0f }, Case { pop, 0.3f }, Case { slap, 0.9f } })
    {
        SCOPED_TRACE (testing::Message() << "technique " << c.technique << " velocity " << c.velocity);
        EngineParameters p = bassParameters();
        p.fretNoise = 1.0f;
        auto e = makeEngine (p, rate);
        e->strikeTaggedString (editorTag, 1, 3.0f, c.velocity, c.technique);
        const int slot = activeSlot (*e, editorTag);
        ASSERT_GE (slot, 0);
        const auto& v = e->getVoice (slot);
        ASSERT_TRUE (v.usesSlapPop);
        const double level = std::max (100.0 * v.slapPop.pluckAmplitude, 0.001);
        EXPECT_EQ (v.output.level, level);
        EXPECT_EQ (v.excitation.pluckPosition, v.slapPop.contactPoint);

        // Half a fret within the first millisecond: 500 frets per second, amount 1.
        e->slideTaggedString (editorTag, 3.5f);
        ASSERT_EQ (unrenderedSqueaks (*e), 1);
        for (int i = 0; i < StringEngine::numTransients; ++i)
            if (const auto& t = e->getTransient (i); t.sounding() && t.type == NoiseTransient::slideSqueak)
                EXPECT_NEAR (t.amplitude, 0.045 * std::min (1.0, std::sqrt (level)), 1e-15);
    }
}
