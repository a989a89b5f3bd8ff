/*
 * Plays notes straight into a StringEngine and checks how voices are allocated, stolen, released,
 * bent and re-configured. Live voices use the slots below maxVoices, and stolen ones fade out as
 * tails in the slots from there to numVoiceSlots, so the helpers tell the two apart by slot
 * number. Time advances when a test renders samples: 240, 384 and 576 samples are 5, 8 and 12 ms
 * at 48 kHz. Some tests go through internals() to start voices that carry a tag, which noteOn does
 * not take.
 */
#include "AllocationCounter.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pg;
using namespace pg::test;

namespace
{
// Returns the first active slot in [from, to) that plays the note, or -1. The default range stops
// at maxVoices, so a stolen note that is still fading counts as gone unless the caller passes the
// tail range.
int activeVoiceWithNote (const StringEngine& e, int note, int from = 0, int to = StringEngine::maxVoices)
{
    for (int s = from; s < to; ++s)
        if (e.getVoice (s).state.active && e.getVoice (s).identity.note == note)
            return s;
    return -1;
}

// Tails are recognised by slot number alone, so this depends on the engine keeping live voices
// below maxVoices.
int countTails (const StringEngine& e)
{
    int n = 0;
    for (int s = StringEngine::maxVoices; s < StringEngine::numVoiceSlots; ++s)
        n += e.getVoice (s).state.active ? 1 : 0;
    return n;
}

// A transient slot can keep its type after it has ended, so the type counts together with
// sounding().
int countTransients (const StringEngine& e, int type)
{
    int n = 0;
    for (int i = 0; i < StringEngine::numTransients; ++i)
        n += (e.getTransient (i).sounding() && e.getTransient (i).type == type) ? 1 : 0;
    return n;
}
} // namespace

TEST (StringEngine, PrepareClampsTheRate)
{
    StringEngine e;
    struct Case { double in, out; };
    for (const Case c : { Case { std::numeric_limits<double>::quiet_NaN(), 44100.0 }, Case { 1e6, 384000.0 },
                          Case { 1000.0, 8000.0 }, Case { 48000.0, 48000.0 } })
    {
        // One engine is prepared four times, so each call has to replace the rate before it. 1e6
        // comes down to 384000, 1000 goes up to 8000, and NaN, which compares false with both
        // limits, becomes 44100.
        e.prepare (c.in);
        EXPECT_EQ (e.getSampleRate(), c.out);
    }
    // Both coefficients belong to the last case, so 48000 must stay last in the list. 1 - exp (-1
    // / 576) = 0.0017346 is a time constant of 12 ms, and exp (-1 / 120) = 0.9917013 is one of 2.5
    // ms.
    EXPECT_NEAR (e.getGlideCoefficient(), 0.0017346, 1e-7);
    EXPECT_NEAR (e.getResidualDecay(), 0.9917013, 1e-7);
}

TEST (StringEngine, StolenVoiceFadesOutAsATail)
{
    ScopedFlushDenormals ftz;
    auto p = quietParameters();
    p.polyphony = 1;
    auto e = makeEngine (p);
    e->noteOn (40, 0.7f, 1, -1, false, 10);
    renderMono (*e, 64);
    // With a polyphony of 1 this note steals the voice of note 40, which goes on fading in a tail
    // slot: one voice is live, two are active.
    e->noteOn (52, 0.7f, 1, -1, false, 10);
    EXPECT_EQ (e->getLiveCount(), 1);
    EXPECT_EQ (e->getActiveCount(), 2);
    const int tail = activeVoiceWithNote (*e, 40, StringEngine::maxVoices, StringEngine::numVoiceSlots);
    ASSERT_GE (tail, StringEngine::maxVoices);
    EXPECT_EQ (e->getVoice (tail).fades.fadeLength, 240);
    EXPECT_TRUE (e->getVoice (tail).state.released);
    // The fade lasts exactly 240 samples, so the tail is still active after 239 and its slot is
    // free after one more.
    renderMono (*e, 239);
    EXPECT_EQ (e->getActiveCount(), 2);
    renderMono (*e, 1);
    EXPECT_EQ (e->getActiveCount(), 1);
}

TEST (StringEngine, ManyNotesKeepPolyphonyAndFillTheResiduals)
{
    ScopedFlushDenormals ftz;
    auto p = quietParameters();
    p.allocationMode = 2;
    p.polyphony = 8;
    auto e = makeEngine (p);
    bool residuals = false;
    for (int i = 0; i < 200; ++i)
    {
        // The first 8 notes fill the polyphony and the other 192 each steal a voice. One sample is
        // rendered per note, so even the oldest fade is short of its 240 samples when the loop
        // ends.
        e->noteOn (40 + i % 40, 0.6f, 1 + i % 16, -1, false, 10);
        ASSERT_LE (e->getLiveCount(), 8);
        renderMono (*e, 1);
        residuals = residuals || e->isResidualActive();
    }
    // 192 steals within 200 samples cannot all fade in 5 ms: the oldest tails spill into the residuals.
    EXPECT_TRUE (residuals);
    // No tail has faded out by now, so the 192 stolen voices compete for 128 tail slots and the
    // slots are full.
    EXPECT_EQ (countTails (*e), 128);
    double before = 0.0;
    for (int b = 0; b < 3; ++b)
        for (int c = 0; c < StringEngine::residualEntries; ++c)
            before += std::abs (e->residualBank (b)[c]);
    EXPECT_GT (before, 0.0);
    renderMono (*e, 1);
    double after = 0.0;
    for (int b = 0; b < 3; ++b)
        for (int c = 0; c < StringEngine::residualEntries; ++c)
            after += std::abs (e->residualBank (b)[c]);
    // No note starts during this one sample, so nothing is added to the banks and their sum has to
    // shrink by at least the residual decay factor, exp (-1 / 120). The 1e-30 is slack for sums
    // close to zero.
    EXPECT_LE (after, before * 0.9917013 + 1e-30);
    // One second is 200 times the length of a tail fade and 400 time constants of the residuals,
    // so both must have ended.
    renderMono (*e, 48000);
    EXPECT_FALSE (e->isResidualActive());
    EXPECT_EQ (countTails (*e), 0);
}

TEST (StringEngine, DoubleNoteOnNeedsTwoNoteOffs)
{
    auto e = makeEngine (quietParameters());
    e->noteOn (60, 0.7f, 1, -1, false, 10);
    e->noteOn (60, 0.7f, 1, -1, false, 10);
    // The search starts at slot 1 to step over the voice of the first note-on in slot 0.
    const int second = activeVoiceWithNote (*e, 60, 1);
    ASSERT_GE (second, 0);
    // The first note-off must not release the newer voice; the second one does.
    e->noteOff (60, 1);
    EXPECT_FALSE (e->getVoice (second).state.released);
    e->noteOff (60, 1);
    EXPECT_TRUE (e->getVoice (second).state.released);

    // Velocity 0 and NaN are note-offs.
    auto f = makeEngine (quietParameters());
    f->noteOn (62, 0.7f, 3, -1, false, 10);
    f->noteOn (62, 0.0f, 3, -1, false, 10);
    EXPECT_TRUE (f->getVoice (0).state.released);
    f->noteOn (64, 0.7f, 3, -1, false, 10);
    f->noteOn (64, std::numeric_limits<float>::quiet_NaN(), 3, -1, false, 10);
    EXPECT_TRUE (f->getVoice (1).state.released);
    // A released voice stays live while it rings, so both still count here.
    EXPECT_EQ (f->getLiveCount(), 2);
}

// The scheduler chooses the articulation; the engine plays the code it is given,
// whatever slap and pop settings its parameters carry.
TEST (StringEngine, PlaysTheArticulationItIsGiven)
{
    auto p = quietParameters();
    p.articulationEnabled = true;
    p.slapVelocity = 1; // every velocity would slap
    p.popVelocity = 128;
    struct Case { int technique, played; };
    // 0 and 42 are not accepted as techniques and fall back to normalPick, while valid codes pass
    // through unchanged, although slapVelocity 1 would turn each of these notes into a slap if the
    // engine chose for itself.
    for (const Case c : { Case { 0, Articulation::normalPick }, Case { 42, Articulation::normalPick },
                          Case { Articulation::normalPick, Articulation::normalPick },
                          Case { Articulation::pop, Articulation::pop }, Case { Articulation::lightMute, Articulation::lightMute } })
    {
        SCOPED_TRACE (c.technique);
        auto e = makeEngine (p);
        e->noteOn (52, 0.7f, 1, -1, false, c.technique);
        const int slot = activeVoiceWithNote (*e, 52);
        ASSERT_GE (slot, 0);
        EXPECT_EQ (e->getVoice (slot).identity.articulation, c.played);
    }
}

TEST (StringEngine, StringChoiceCosts)
{
    auto e = makeEngine (quietParameters());
    struct Case { int note, string; };
    // 64, 45 and 50 are the open notes of strings 5, 1 and 2. 39 lies one semitone below the
    // lowest open note, 40, and 89 would need fret 25 on string 5, so neither has a string.
    for (const Case c : { Case { 64, 5 }, Case { 45, 1 }, Case { 50, 2 }, Case { 39, -1 }, Case { 89, -1 } })
        EXPECT_EQ (e->chooseString (c.note, -1), c.string) << c.note;
    // A string given by the caller is used or refused, never swapped for another: 47 is fret 7 on
    // string 0 but lies below string 5's open 64.
    EXPECT_EQ (e->chooseString (47, 0), 0);
    EXPECT_EQ (e->chooseString (47, 5), -1);

    // Fret 7 on the low string becomes the hand position; note 50 then costs
    // 0.96 on string 1, 1.61 on string 2 and 19.69 on the held string 0.
    auto p = quietParameters();
    p.allocationMode = 1;
    auto m = makeEngine (p);
    m->noteOn (47, 0.6f, 1, 0, false, 10);
    EXPECT_EQ (m->getLastFret(), 7.0);
    EXPECT_EQ (m->chooseString (50, -1), 1);

    // Occupied strings cost 18 while their key is held and 2.5 while sustained;
    // released voices cost nothing. Note 59: open string 4 (cost 0) against
    // fret 4 of string 3 (cost 1.32).
    auto o = makeEngine (quietParameters());
    o->noteOn (59, 0.6f, 1, -1, false, 10);
    EXPECT_EQ (o->getVoice (0).identity.assignedString, 4);
    // String 4 now costs 0 + 18 against 1.32, so string 3 wins. Under sustain it is 2.5 against
    // 1.32, still string 3, and once the pedal lifts and the voice is released it is 0 against
    // 1.32, so string 4 wins again.
    EXPECT_EQ (o->chooseString (59, -1), 3);
    o->setSustain (true, 1);
    o->noteOff (59, 1);
    EXPECT_EQ (o->chooseString (59, -1), 3);
    o->setSustain (false, 1);
    EXPECT_EQ (o->chooseString (59, -1), 4);

    // A note out of every string's reach is dropped in auto mode, played on string 0 by a free voice.
    auto a = makeEngine (quietParameters());
    a->noteOn (39, 0.6f, 1, -1, false, 10);
    EXPECT_EQ (a->getLiveCount(), 0);
    // In this mode a voice need not own a string. Note 39 takes string 0 for its physics, while
    // assignedString, fret and fretPosition stay at -1 to show that it occupies no place on the
    // neck.
    p.allocationMode = 2;
    auto f = makeEngine (p);
    f->noteOn (39, 0.6f, 1, -1, false, 10);
    ASSERT_EQ (f->getLiveCount(), 1);
    const auto& v = f->getVoice (0);
    EXPECT_EQ (v.identity.string, 0);
    EXPECT_EQ (v.identity.assignedString, -1);
    EXPECT_EQ (v.identity.fret, -1);
    EXPECT_EQ (v.slide.fretPosition, -1.0);
}

TEST (StringEngine, ANoteOnAnOccupiedStringChokesItSilently)
{
    auto p = EngineParameters {};
    p.allocationMode = 1;
    auto e = makeEngine (p);
    e->noteOn (45, 0.7f, 1, 1, false, 10);
    // Counted before the second note, so that a mute noise caused by the choke would show up as a
    // difference.
    const int mutesBefore = countTransients (*e, NoiseTransient::muteNoise);
    e->noteOn (47, 0.7f, 1, 1, false, 10);
    const auto& old = e->getVoice (0);
    EXPECT_TRUE (old.state.released);
    EXPECT_FALSE (old.state.keyHeld);
    // 0.98977325 to the power 672 is 0.001, so the choked voice falls by 60 dB in 14 ms at 48 kHz.
    EXPECT_NEAR (old.fades.chokeMultiplier, 0.98977325, 1e-8);
    EXPECT_EQ (countTransients (*e, NoiseTransient::muteNoise), mutesBefore);
    // A target of 1.0 adds no release damping to the modes. The choke multiplier does the fading
    // here, whereas an ordinary release sets a target below 1.0, as SustainAndTagReleases checks.
    EXPECT_EQ (old.modes.releaseDecayATarget[0], 1.0);
}

TEST (StringEngine, PitchBendIsClampedAndSkipsEditorVoices)
{
    auto p = quietParameters();
    p.allocationMode = 2;
    auto e = makeEngine (p);
    e->noteOn (50, 0.6f, 2, -1, false, 10);
    // The voice gets a tag with bit 63 set, which marks it as an editor voice that must ignore the
    // channel's bend.
    auto* editor = internals (*e).startVoice (57.0, 0.6f, 1, -1, std::uint64_t { 1 } << 63, normalPick);
    ASSERT_NE (editor, nullptr);
    const double editorStep = editor->modes.stepSin[0];
    const double step = e->getVoice (0).modes.stepSin[0];
    e->setPitchBend (30.0f, 2);
    // Channels are numbered from 1 in setPitchBend but from 0 in getChannelBend, so channel 2 is
    // read back at index 1. The bend of 30 is limited to 24.
    EXPECT_EQ (e->getChannelBend (1), 24.0f);
    EXPECT_GT (e->getVoice (0).modes.stepSin[0], step);
    EXPECT_EQ (editor->modes.stepSin[0], editorStep);
    // NaN counts as no bend, so the voice must return to the step it had before the first bend.
    e->setPitchBend (std::numeric_limits<float>::quiet_NaN(), 2);
    EXPECT_EQ (e->getChannelBend (1), 0.0f);
    EXPECT_DOUBLE_EQ (e->getVoice (0).modes.stepSin[0], step);
}

TEST (StringEngine, LayoutChangesSilenceAndPickupChangesGlide)
{
    // silences tells whether setParameters has to stop the sounding voices. Changes to the strings
    // or the allocation do; changes to pickups and decay must leave both notes playing.
    struct Change { const char* name; void (*apply) (EngineParameters&); bool silences; };
    const Change changes[] = {
        { "stringCount", [] (EngineParameters& p) { p.stringCount = 7; }, true },
        { "scaleLength", [] (EngineParameters& p) { p.scaleLength = 24.75f; }, true },
        { "woundMask", [] (EngineParameters& p) { p.woundMask = 3; }, true },
        { "fretless", [] (EngineParameters& p) { p.fretless = true; }, true },
        { "gaugeLow", [] (EngineParameters& p) { p.gaugeLow = 0.052f; }, true },
        { "allocationMode", [] (EngineParameters& p) { p.allocationMode = 2; }, true },
        { "guitarRange", [] (EngineParameters& p) { p.guitarRange = 1; }, true },
        { "pickupBlend", [] (EngineParameters& p) { p.pickupBlend = 0.9f; }, false },
        { "pickupTypeNeck", [] (EngineParameters& p) { p.pickupTypeNeck = 2; }, false },
        { "decay", [] (EngineParameters& p) { p.decay = 2.0f; }, false },
    };
    for (const auto& c : changes)
    {
        auto p = quietParameters();
        auto e = makeEngine (p);
        e->noteOn (45, 0.7f, 1, -1, false, 10);
        e->noteOn (57, 0.7f, 1, -1, false, 10);
        const double target = e->getVoice (0).modes.neckGainTarget[1];
        c.apply (p);
        e->setParameters (p);
        EXPECT_EQ (e->getActiveCount(), c.silences ? 0 : 2) << c.name;
        // rfind with position 0 tests for a prefix, so the gain checks run for the two pickup
        // changes and not for decay. The gains move to their new targets over 576 samples, 12 ms
        // at 48 kHz, instead of jumping.
        if (! c.silences && std::string (c.name).rfind ("pickup", 0) == 0)
        {
            EXPECT_EQ (e->getVoice (0).glide.gainGlideRemaining, 576) << c.name;
            EXPECT_NE (e->getVoice (0).modes.neckGainTarget[1], target) << c.name;
        }
    }
}

TEST (StringEngine, LoweringPolyphonyStealsByPriority)
{
    auto p = quietParameters();
    p.allocationMode = 2;
    auto e = makeEngine (p);
    for (int i = 0; i < 10; ++i)
        e->noteOn (50 + i, 0.6f, 1, -1, false, 10);
    // The pedal goes down and up several times because a note-off under sustain leaves the voice
    // unreleased until the pedal lifts. This builds up three groups: released, kept by the pedal,
    // and still held.
    e->setSustain (true, 1);
    e->noteOff (51, 1); // up, sustained
    e->setSustain (false, 1);
    e->setSustain (true, 1);
    e->noteOff (52, 1); // up, kept by sustain
    e->noteOff (53, 1);
    e->setSustain (false, 1); // releases 52 and 53
    e->setSustain (true, 1);
    e->noteOff (54, 1); // kept by sustain
    // Released: 51, 52, 53; up: 54; held: 50, 55 .. 59.
    p.polyphony = 5;
    e->setParameters (p);
    EXPECT_EQ (e->getLiveCount(), 5);
    // Five of ten voices have to go: the three released ones first, then 54, which is kept by the
    // pedal alone, then 50, the oldest held key. The stolen voices may still fade as tails,
    // outside the range searched here.
    for (int gone : { 51, 52, 53, 54, 50 })
        EXPECT_LT (activeVoiceWithNote (*e, gone), 0) << gone;
    for (int kept : { 55, 56, 57, 58, 59 })
        EXPECT_GE (activeVoiceWithNote (*e, kept), 0) << kept;
}

TEST (StringEngine, SustainAndTagReleases)
{
    auto e = makeEngine (EngineParameters {});
    e->setSustain (true, 1);
    e->noteOn (57, 0.7f, 1, -1, false, 10);
    e->noteOff (57, 1);
    EXPECT_FALSE (e->getVoice (0).state.keyHeld);
    EXPECT_FALSE (e->getVoice (0).state.released);
    // The count is taken after the key is up but before the pedal lifts, because the mute noise
    // belongs to the actual release.
    const int mutes = countTransients (*e, NoiseTransient::muteNoise);
    e->setSustain (false, 1);
    EXPECT_TRUE (e->getVoice (0).state.released);
    EXPECT_EQ (countTransients (*e, NoiseTransient::muteNoise), mutes + 1);
    EXPECT_EQ (e->getVoice (0).glide.releaseGlideRemaining, 96);
    EXPECT_LT (e->getVoice (0).modes.releaseDecayATarget[0], 1.0);

    // A tag release ignores sustain; tag 0 is no note.
    e->setSustain (true, 1);
    const std::uint64_t tag = (std::uint64_t { 1 } << 63) | 5u;
    // This voice starts while the pedal is down, and releaseTag must still release it at once.
    auto* v = internals (*e).startVoice (50.0, 0.6f, 0, 2, tag, normalPick);
    e->releaseTag (0);
    EXPECT_FALSE (v->state.released);
    e->releaseTag (tag);
    EXPECT_TRUE (v->state.released);
}

TEST (StringEngine, AllNotesAndSoundOffTakeZeroAsEveryChannel)
{
    auto e = makeEngine (quietParameters());
    e->noteOn (45, 0.7f, 1, -1, false, 10);
    e->noteOn (57, 0.7f, 16, -1, false, 10);
    e->allNotesOff (0);
    EXPECT_TRUE (e->getVoice (0).state.released);
    EXPECT_TRUE (e->getVoice (1).state.released);

    auto f = makeEngine (quietParameters());
    f->noteOn (45, 0.7f, 1, -1, false, 10);
    f->noteOn (57, 0.7f, 16, -1, false, 10);
    f->allNotesOff (16);
    EXPECT_FALSE (f->getVoice (0).state.released);
    EXPECT_TRUE (f->getVoice (1).state.released);
    // Voice 1 has been released but is still active, so stopping channel 1 leaves one voice.
    // Channel 0 then stops the rest.
    f->allSoundOff (1);
    EXPECT_EQ (f->getActiveCount(), 1);
    f->allSoundOff (0);
    EXPECT_EQ (f->getActiveCount(), 0);
    EXPECT_EQ (f->getLiveCount(), 0);
}

TEST (StringEngine, PullOffWithoutAHeldNoteReleases)
{
    ScopedFlushDenormals ftz;
    auto e = makeEngine (quietParameters());
    e->noteOn (40, 0.7f, 1, 0, false, 10);
    // 400 samples are more than the 384 a note must have sounded before a legato note may take
    // over its voice.
    renderMono (*e, 400);
    e->noteOn (42, 0.7f, 1, 0, true, 10); // hammer-on moves the voice
    ASSERT_EQ (e->getLiveCount(), 1);
    const auto& v = e->getVoice (0);
    EXPECT_TRUE (v.state.legatoVoice);
    EXPECT_EQ (v.identity.note, 42);
    // The voice plays 42 by now, so lifting 40 changes nothing audible, but 40 is no longer there
    // to pull off to when 42 is lifted.
    e->noteOff (40, 1);
    EXPECT_TRUE (v.state.keyHeld);
    e->noteOff (42, 1);
    EXPECT_FALSE (v.state.keyHeld);
    EXPECT_TRUE (v.state.released);

    // With the first note still down, lifting the hammer-on pulls back to it.
    auto f = makeEngine (quietParameters());
    f->noteOn (40, 0.7f, 1, 0, false, 10);
    renderMono (*f, 400);
    f->noteOn (42, 0.7f, 1, 0, true, 10);
    f->noteOff (42, 1);
    EXPECT_EQ (f->getVoice (0).identity.note, 40);
    EXPECT_TRUE (f->getVoice (0).state.keyHeld);
    EXPECT_FALSE (f->getVoice (0).state.released);
}

TEST (StringEngine, LegatoNeedsEightMilliseconds)
{
    ScopedFlushDenormals ftz;
    // 384 samples are 8 ms at 48 kHz, so the pair checks both sides of the limit to the sample.
    for (const int wait : { 383, 384 })
    {
        auto e = makeEngine (quietParameters());
        e->noteOn (40, 0.7f, 1, 0, false, 10);
        renderMono (*e, wait);
        e->noteOn (42, 0.7f, 1, 0, true, 10);
        EXPECT_EQ (e->getVoice (0).state.legatoVoice, wait >= 384) << wait;
    }
}

TEST (StringEngine, PlayingAllocatesNothing)
{
    ScopedFlushDenormals ftz;
    auto p = EngineParameters {};
    p.polyphony = 4;
    auto e = makeEngine (p);
    // The buffers are allocated before counting starts. The longest block rendered below is 64 +
    // 199 = 263 samples, which fits in 512.
    std::vector<float> left (512), right (512);
    std::size_t allocations = 0;
    {
        test::ScopedAllocationCount counter;
        for (int i = 0; i < 300; ++i)
        {
            // Picks hard and soft, mutes, slides, steals, releases, bends and blend moves.
            const int techniques[] = { normalPick, lightMute, slideIn, slideOut, slap, normalPick };
            e->triggerPickNoise (pickNoise (40 + i % 30, 200, (std::uint64_t) i + 1, 1 + i % 3));
            e->noteOn (40 + i % 30, i % 5 == 0 ? 1.0f : 0.6f, 1 + i % 3, -1, i % 4 == 0, techniques[i % 6]);
            if (i % 3 == 0)
                e->noteOff (40 + (i + 7) % 30, 1 + i % 3);
            e->setPitchBend ((float) (i % 7) * 0.3f, 1 + i % 3);
            p.pickupBlend = (float) (i % 10) * 0.1f;
            e->setParameters (p);
            e->render (left.data(), right.data(), 64 + i % 200);
        }
        e->allNotesOff (0);
        e->allSoundOff (2);
        e->render (left.data(), right.data(), 256);
        e->reset();
        // The result is stored before the probe vector below, whose own allocation proves that the
        // counter is working. It is compared after the scope ends.
        allocations = counter.count();
        { std::vector<int> probe (10); EXPECT_EQ (counter.count(), allocations + 1); }
    }
    EXPECT_EQ (allocations, 0u);
}
