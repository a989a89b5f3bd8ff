/*
 * Sends single performance events through an EventExecutor into a real StringEngine and checks the
 * state they leave: voices, pick noises, channel bends, pedals and the executor's table of editor
 * notes. The fixture's run builds and executes one event; held and pickNoisesTagged then look the
 * result up in the engine by tag. Editor notes carry editorTagBit, and a strum's voices sound
 * under the strum's tag with strumTagBit added. No test calls render, so no time passes between
 * events and a released voice can still be inspected.
 */
#include "EngineTestSupport.h"
#include "engine/common/StringTuning.h"
#include "engine/performance/EventExecutor.h"

#include <gtest/gtest.h>

using namespace pg;
using namespace pg::test;

namespace
{
constexpr std::uint64_t editor (std::uint64_t id) { return id | editorTagBit; }

class Executor : public ::testing::Test
{
protected:
    // Also called by hand in a loop when a test needs a fresh pair for each case. The engine comes
    // first because the executor is built on it.
    void SetUp() override
    {
        EngineParameters p;
        p.stringCount = 6;
        engine = makeEngine (p);
        executor = std::make_unique<EventExecutor> (*engine);
    }

    // amount is the velocity of a strike, but the bend or the pedal value for controllers. The
    // result is executeEvent's: true even for a strike that is ignored, false for one that finds
    // the editor table full.
    bool run (int type, std::uint64_t tag, int string = 0, float fret = 0.0f, float amount = 0.8f, int channel = 1)
    {
        PerformanceEvent e;
        e.type = type;
        e.tag = tag;
        e.string = string;
        e.fretPosition = fret;
        e.amount = amount;
        e.channel = channel;
        e.lead = 480;
        e.note = 45;
        return executor->executeEvent (e);
    }

    // Wants an active voice whose key is still down, so null can mean never started, ended, or
    // released and still ringing. The pointer leads into the engine.
    const StringVoice* held (std::uint64_t tag) const
    {
        for (int slot = 0; slot < StringEngine::numVoiceSlots; ++slot)
            if (const auto& v = engine->getVoice (slot); v.state.active && v.state.keyHeld && v.identity.tag == tag)
                return &v;
        return nullptr;
    }

    int pickNoisesTagged (std::uint64_t tag) const
    {
        int n = 0;
        for (int i = 0; i < StringEngine::numTransients; ++i)
            if (const auto& t = engine->getTransient (i); t.sounding() && t.type == NoiseTransient::pickNoise && t.tag == tag)
                ++n;
        return n;
    }

    // Declared before the executor, so it is destroyed after it.
    std::unique_ptr<StringEngine> engine;
    std::unique_ptr<EventExecutor> executor;
};
} // namespace

TEST_F (Executor, EditorStrikeSoundsTheStringAtItsFretOnceWhileHeld)
{
    const int open = openStringNote (0, 6, 2);
    ASSERT_TRUE (run (PerformanceEvent::stringStrike, editor (1), 2, 4.6f));
    const auto* v = held (editor (1));
    ASSERT_NE (v, nullptr);
    EXPECT_EQ (v->identity.pitch, open + 5.0); // a fretted neck rounds to the nearest fret
    EXPECT_EQ (v->identity.assignedString, 2);
    EXPECT_EQ (engine->getStringTag (2), editor (1));
    EXPECT_TRUE (executor->remembersEditorNote (editor (1)));

    // The note-on counter shows whether a strike started a voice: it must stand still for a
    // repeated tag and for the refused strikes below.
    const auto count = engine->getNoteOnCounter();
    ASSERT_TRUE (run (PerformanceEvent::stringStrike, editor (1), 2, 9.0f));
    EXPECT_EQ (engine->getNoteOnCounter(), count); // still held: ignored
    EXPECT_EQ (held (editor (1))->identity.pitch, open + 5.0);

    // Silent, off the strings or not finite: nothing starts.
    ASSERT_TRUE (run (PerformanceEvent::stringStrike, editor (2), 3, 2.0f, 0.0f));
    // Six strings are numbered 0 to 5, so 6 is the first index past them.
    ASSERT_TRUE (run (PerformanceEvent::stringStrike, editor (3), 6, 2.0f));
    ASSERT_TRUE (run (PerformanceEvent::stringStrike, editor (4), 3, std::nanf ("")));
    EXPECT_EQ (engine->getNoteOnCounter(), count);

    ASSERT_TRUE (run (PerformanceEvent::releaseTag, editor (1)));
    EXPECT_EQ (held (editor (1)), nullptr);
    EXPECT_FALSE (executor->remembersEditorNote (editor (1)));
}

TEST_F (Executor, SlideMovesOnlyTheLatestStrikeOnItsString)
{
    run (PerformanceEvent::stringStrike, editor (1), 1, 3.0f);
    // The slide names string 0 while the note is on string 1: the tag alone finds the voice.
    run (PerformanceEvent::slideTag, editor (1), 0, 7.0f);
    EXPECT_EQ (held (editor (1))->slide.requestedFretPosition, 7.0);

    run (PerformanceEvent::stringStrike, editor (2), 1, 5.0f); // the same string, struck again
    run (PerformanceEvent::slideTag, editor (1), 0, 12.0f);
    run (PerformanceEvent::slideTag, editor (2), 0, 40.0f);
    EXPECT_EQ (held (editor (1)), nullptr) << "the older strike has left the string";
    EXPECT_EQ (held (editor (2))->slide.requestedFretPosition, (double) maxFret); // clamped to the neck
}

TEST_F (Executor, FullTableOfEditorNotesDropsTheStrikeAndReleaseFreesASlot)
{
    // Strikes go round the six strings, so most of these notes are soon struck over and no longer
    // held. Their entries stay in the table all the same until released, which is why it fills up.
    for (std::uint64_t id = 1; id <= EventExecutor::maxPendingUiNotes; ++id)
        ASSERT_TRUE (run (PerformanceEvent::stringStrike, editor (id), (int) (id % 6), 1.0f));
    const auto count = engine->getNoteOnCounter();
    EXPECT_FALSE (run (PerformanceEvent::stringStrike, editor (99), 0, 1.0f));
    // A pick noise sent ahead of its strike needs an entry too, so a full table refuses it and no
    // noise starts.
    EXPECT_FALSE (run (PerformanceEvent::stringPrePickNoise, editor (99), 0, 1.0f));
    EXPECT_EQ (engine->getNoteOnCounter(), count);
    EXPECT_EQ (pickNoisesTagged (editor (99)), 0);

    run (PerformanceEvent::releaseTag, editor (5));
    EXPECT_TRUE (run (PerformanceEvent::stringStrike, editor (99), 0, 1.0f));

    executor->releaseEditorNotes();
    for (std::uint64_t id = 1; id <= EventExecutor::maxPendingUiNotes; ++id)
        EXPECT_EQ (held (editor (id)), nullptr) << id;
    EXPECT_EQ (held (editor (99)), nullptr);
    EXPECT_FALSE (executor->remembersEditorNote (editor (99)));
    // Releasing them all frees the whole table for new strikes.
    for (std::uint64_t id = 200; id < 200 + EventExecutor::maxPendingUiNotes; ++id)
        EXPECT_TRUE (run (PerformanceEvent::stringStrike, editor (id), (int) (id % 6), 3.0f)) << id;
}

// Controllers: the bend goes to its channel; a controller reset lifts the
// pedal and takes the bend back to 0 on that channel alone.
TEST_F (Executor, PitchBendAndControllerResetReachTheirChannel)
{
    // One event and the state of both channels after it. The rows build on each other, so their
    // order matters: the reset of channel 3 takes its bend from -1.5 to 0 and lifts its pedal,
    // while channel 1 keeps its bend of 2 and its pedal.
    struct Step
    {
        int type, channel;
        float amount;
        float bend1, bend3; // channel bends afterwards (MIDI channels 1 and 3)
        bool sustain1, sustain3;
    };
    const Step steps[] = {
        { PerformanceEvent::pitchBend, 1, 2.0f, 2.0f, 0.0f, false, false },
        { PerformanceEvent::pitchBend, 3, -1.5f, 2.0f, -1.5f, false, false },
        { PerformanceEvent::sustain, 1, 1.0f, 2.0f, -1.5f, true, false },
        { PerformanceEvent::sustain, 3, 1.0f, 2.0f, -1.5f, true, true },
        { PerformanceEvent::resetControllers, 3, 0.0f, 2.0f, 0.0f, true, false },
        { PerformanceEvent::sustain, 1, 0.0f, 2.0f, 0.0f, false, false },
        { PerformanceEvent::resetControllers, 1, 0.0f, 0.0f, 0.0f, false, false },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (testing::Message() << "type " << s.type << " channel " << s.channel << " amount " << s.amount);
        run (s.type, 0, 0, 0.0f, s.amount, s.channel);
        // Events count channels from 1, the engine's getters from 0: channel 3 is index 2.
        EXPECT_EQ (engine->getChannelBend (0), s.bend1);
        EXPECT_EQ (engine->getChannelBend (2), s.bend3);
        EXPECT_EQ (engine->isSustainOn (0), s.sustain1);
        EXPECT_EQ (engine->isSustainOn (2), s.sustain3);
    }
}

TEST_F (Executor, EditorPickNoiseTakesTheFretRoundedHalfToEvenAndOutlivesAChannelSoundOff)
{
    struct Case { float fret; int expectedFret; };
    // 2.5 tells half-to-even from the usual rounding: half up would give 3, where 2 is expected.
    const Case cases[] = { { 2.5f, 2 }, { 3.5f, 4 }, { 2.6f, 3 } };
    std::uint64_t id = 1;
    for (const auto& c : cases)
    {
        // A new engine per case puts the noise in transient 0 and gives it the same history as the
        // fresh reference it is compared with.
        SetUp();
        run (PerformanceEvent::stringPrePickNoise, editor (id), 0, c.fret);
        ASSERT_EQ (pickNoisesTagged (editor (id)), 1) << c.fret;

        // The same noise through the MIDI path on the expected note, for comparison.
        auto reference = makeEngine (engine->getParameters());
        // Channel 16 and the exempt flag are what the editor's noise must end up with; lead, tag
        // and the velocity of 0.8 repeat what run sends.
        auto request = pickNoise (openStringNote (0, 6, 0) + c.expectedFret, 480, editor (id), 16);
        request.velocity = 0.8f;
        request.string = 0;
        request.exempt = true;
        reference->triggerPickNoise (request);
        const auto& got = engine->getTransient (0);
        const auto& want = reference->getTransient (0);
        EXPECT_EQ (got.levelScale, want.levelScale) << c.fret; // the fretted length
        EXPECT_EQ (got.grainPhase, want.grainPhase) << c.fret;  // the seed, which the note enters
        EXPECT_EQ (got.exempt, want.exempt) << c.fret;
        EXPECT_EQ (got.channel, want.channel) << c.fret;

        run (PerformanceEvent::allSoundOff, 0, 0, 0.0f, 0.0f, 1);
        EXPECT_EQ (pickNoisesTagged (editor (id)), 1) << "an editor noise is not on channel 1";
        ++id;
    }
}

TEST_F (Executor, StopReleasesTheTagsHeldStrumVoicesUnlessSustained)
{
    // A strum strike takes the strum's tag; its voice carries the strum bit.
    const std::uint64_t tag = 7;
    run (PerformanceEvent::strumStrike, tag, 0, 0.0f);
    run (PerformanceEvent::strumStrike, 8, 2, 2.0f);
    ASSERT_NE (held (tag | strumTagBit), nullptr);

    // Pedal down on channel 1, run's default, before the stop; the stop then lifts the key without
    // releasing the voice.
    run (PerformanceEvent::sustain, 0, 0, 0.0f, 1.0f);
    run (PerformanceEvent::stopTag, tag);
    int stillSounding = 0;
    for (int slot = 0; slot < StringEngine::numVoiceSlots; ++slot)
        if (const auto& v = engine->getVoice (slot); v.state.active && v.identity.tag == (tag | strumTagBit))
            stillSounding += v.state.released ? 0 : 1;
    EXPECT_EQ (held (tag | strumTagBit), nullptr);
    EXPECT_EQ (stillSounding, 1) << "the pedal keeps them ringing";

    // Lifting the pedal through the reset lets go of the voice whose key is already up; the other
    // strum's key is still down, so it stays held.
    run (PerformanceEvent::resetControllers, 0);
    for (int slot = 0; slot < StringEngine::numVoiceSlots; ++slot)
        if (const auto& v = engine->getVoice (slot); v.state.active && v.identity.tag == (tag | strumTagBit))
            EXPECT_TRUE (v.state.released);
    EXPECT_NE (held (8 | strumTagBit), nullptr) << "another strum's voice is untouched";
}

// After the engine is reset the executor forgets every editor note: the whole
// table is free again.
TEST_F (Executor, ForgettingEditorNotesFreesTheWholeTable)
{
    for (std::uint64_t id = 1; id <= EventExecutor::maxPendingUiNotes; ++id)
        ASSERT_TRUE (run (PerformanceEvent::stringStrike, editor (id), (int) (id % 6), 1.0f));
    engine->reset();
    executor->forgetEditorNotes();
    EXPECT_FALSE (executor->remembersEditorNote (editor (3)));
    // The table holds 32 editor notes.
    for (std::uint64_t id = 100; id < 132; ++id)
        EXPECT_TRUE (run (PerformanceEvent::stringStrike, editor (id), (int) (id % 6), 2.0f)) << id;
    EXPECT_FALSE (run (PerformanceEvent::stringStrike, editor (132), 0, 2.0f));
}

// Every tag's stop ends its own strum, the first tag's too; a stop of no tag ends no strum.
TEST_F (Executor, StopsEndTheirOwnStrumFromTheFirstTagOn)
{
    // Two strums on different strings, so neither strike ends the other and a lost voice can only
    // come from a stop.
    run (PerformanceEvent::strumStrike, 1, 0, 0.0f);
    run (PerformanceEvent::strumStrike, 2, 2, 2.0f);
    run (PerformanceEvent::stopTag, 0);
    EXPECT_NE (held (1 | strumTagBit), nullptr);
    run (PerformanceEvent::stopTag, 1);
    EXPECT_EQ (held (1 | strumTagBit), nullptr);
    EXPECT_NE (held (2 | strumTagBit), nullptr);
}
