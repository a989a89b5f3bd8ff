#include "PerformanceTestSupport.h"
#include "RunMessages.h"

#include "engine/common/Articulation.h"

#include <cmath>
#include <limits>

namespace pg::test
{
namespace
{

using Type = PerformanceEvent::Type;

class UiNotes : public PerformanceFixture {};

TEST_F (UiNotes, StrikeSoundsOneLeadAfterTheBlockThatTookIt)
{
    // Moves the clock off zero, so that the positions below are shown to be relative to the block
    // that takes the strike and not to the start of the run.
    process (512);
    ASSERT_TRUE (processor->strikeUiNote (7, 2, 3.0f, 0.5f));
    // The value returned is the first sample of this block. The strike may fall beyond its end, so
    // a longer block follows to reach start + lead.
    const auto start = process (512);
    process (1024);

    const auto noises = recorder.ofType (Type::stringPrePickNoise);
    const auto strikes = recorder.ofType (Type::stringStrike);
    ASSERT_EQ (noises.size(), 1u);
    ASSERT_EQ (strikes.size(), 1u);
    EXPECT_EQ (noises[0].sample, start);
    EXPECT_EQ (noises[0].event.lead, lead);
    EXPECT_EQ (strikes[0].sample, start + lead);

    const auto& e = strikes[0].event;
    EXPECT_EQ (e.tag, PvmsProcessor::editorTag (7));
    // Spells the tag out in bits: id 7 keeps its value in the low bits and bit 63 is set on top.
    EXPECT_EQ (e.tag, (std::uint64_t (1) << 63) | 7u);
    EXPECT_EQ (e.string, 2);
    EXPECT_EQ (e.fretPosition, 3.0f);
    EXPECT_EQ (e.amount, 0.5f);
    EXPECT_EQ (e.channel, 1);
    EXPECT_EQ (e.articulation, Articulation::normalPick);
    EXPECT_EQ (noises[0].event.tag, e.tag);
}

TEST_F (UiNotes, EditorTagsClearTheTopBitsOfTheId)
{
    // Of an id with all bits set, the low 62 survive. Bit 62 comes out clear, which keeps these
    // tags apart from the phrase's own, where bits 62 and 63 are both set.
    EXPECT_EQ (PvmsProcessor::editorTag (~std::uint64_t (0)), (std::uint64_t (1) << 63) | ((std::uint64_t (1) << 62) - 1));
}

TEST_F (UiNotes, BuildersRefuseInvalidInputAndClampTheRest)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Id 0, a string outside 0 to 5 and non-finite numbers are refused when the call is made. They
    // leave nothing in the queue, as the event count further down confirms.
    EXPECT_FALSE (processor->strikeUiNote (0, 0, 1.0f, 0.5f));
    EXPECT_FALSE (processor->strikeUiNote (1, -1, 1.0f, 0.5f));
    EXPECT_FALSE (processor->strikeUiNote (1, 6, 1.0f, 0.5f)); // six strings
    EXPECT_FALSE (processor->strikeUiNote (1, 0, nan, 0.5f));
    EXPECT_FALSE (processor->strikeUiNote (1, 0, 1.0f, nan));
    EXPECT_FALSE (processor->slideUiNote (0, 1.0f));
    EXPECT_FALSE (processor->slideUiNote (1, std::numeric_limits<float>::infinity()));
    EXPECT_FALSE (processor->releaseUiNote (0));

    // Finite values out of range are accepted and pulled to the nearest limit: fret 30 becomes 24,
    // fret -3 becomes 0 and an amount of 0 becomes 0.01.
    EXPECT_TRUE (processor->strikeUiNote (1, 5, 30.0f, 0.0f));
    EXPECT_TRUE (processor->slideUiNote (1, -3.0f));
    EXPECT_TRUE (processor->releaseUiNote (1));
    process (512);
    process (1024);

    const auto strikes = recorder.ofType (Type::stringStrike);
    ASSERT_EQ (strikes.size(), 1u);
    EXPECT_EQ (strikes[0].event.amount, 0.01f);
    EXPECT_EQ (strikes[0].event.fretPosition, 24.0f);
    const auto slides = recorder.ofType (Type::slideTag);
    ASSERT_EQ (slides.size(), 1u);
    EXPECT_EQ (slides[0].event.fretPosition, 0.0f);
    // A slide is requested with an id and a fret only, so its event names no string and the tag
    // has to identify the note.
    EXPECT_EQ (slides[0].event.string, -1);
    ASSERT_EQ (recorder.ofType (Type::releaseTag).size(), 1u);

    // Strike, slide and release arrive in the order they were queued.
    const auto& all = recorder.events;
    // Three calls give four events, because the strike brings its pre-pick noise, which takes
    // index 0. Slide and release come after the strike although all three were queued before the
    // same block, so they cannot overtake a strike that waits for its lead.
    ASSERT_EQ (all.size(), 4u);
    EXPECT_EQ (all[1].event.type, Type::stringStrike);
    EXPECT_EQ (all[2].event.type, Type::slideTag);
    EXPECT_EQ (all[3].event.type, Type::releaseTag);
}

TEST_F (UiNotes, StringLimitFollowsTheStringCountParameter)
{
    // With seven strings the highest index is 6. No block runs in between, so the limit has to
    // follow the parameter at the time of the call.
    processor->setParameterValue ("stringCount", 7.0f);
    EXPECT_TRUE (processor->strikeUiNote (1, 6, 0.0f, 0.5f));
    EXPECT_FALSE (processor->strikeUiNote (1, 7, 0.0f, 0.5f));
}

TEST_F (UiNotes, EntriesQueuedBeforeAStopAreDropped)
{
    // Both strikes wait in the queue when the next block runs. Only the one queued ahead of the
    // stop is dropped, so staleness is decided per entry and a stop does not swallow requests made
    // after it.
    ASSERT_TRUE (processor->strikeUiNote (1, 0, 0.0f, 0.5f));
    processor->stopAudition();
    ASSERT_TRUE (processor->strikeUiNote (2, 1, 0.0f, 0.5f));
    process (2048);

    const auto strikes = recorder.ofType (Type::stringStrike);
    ASSERT_EQ (strikes.size(), 1u);
    EXPECT_EQ (strikes[0].event.tag, PvmsProcessor::editorTag (2));
}

TEST_F (UiNotes, StopRemovesEditorEventsAlreadyScheduled)
{
    ASSERT_TRUE (processor->strikeUiNote (1, 0, 0.0f, 0.5f));
    ASSERT_TRUE (processor->releaseUiNote (1));
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    process (midi, 256); // the noise and note-on of the MIDI note, strike and release still queued
    // The editor strike's own noise was due at the start of this block and has already left the
    // scheduler. The MIDI events are not part of this count.
    EXPECT_EQ (countQueuedEditorEvents(), 2);

    processor->stopAudition();
    // The stop takes effect on the scheduler in the next block, so the count is read after it.
    process (256);
    EXPECT_EQ (countQueuedEditorEvents(), 0);

    process (2048);
    EXPECT_TRUE (recorder.ofType (Type::stringStrike).empty());
    EXPECT_TRUE (recorder.ofType (Type::releaseTag).empty());
    EXPECT_EQ (recorder.ofType (Type::noteOn).size(), 1u); // MIDI notes are not the editor's
}

TEST_F (UiNotes, FullQueueRefusesAndStopsTheAudition)
{
    processor->startAudition();
    for (int i = 0; i < PvmsProcessor::uiQueueSize - 1; ++i)
        ASSERT_TRUE (processor->releaseUiNote ((std::uint64_t) i + 1)) << i;
    EXPECT_TRUE (processor->isAuditionPlaying());

    EXPECT_FALSE (processor->releaseUiNote (5000));
    EXPECT_FALSE (processor->isAuditionPlaying());

    // Everything that waited is stale, and no phrase starts.
    process (2048);
    process (2048);
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_FALSE (processor->isAuditionPlaying());
    EXPECT_EQ (countQueuedEditorEvents(), 0);

    // The drained queue takes entries again.
    EXPECT_TRUE (processor->releaseUiNote (1));
    process (2048);
    EXPECT_EQ (recorder.ofType (Type::releaseTag).size(), 1u);
}

TEST_F (UiNotes, QueueWrapsAroundTheRing)
{
    // Five rounds of 400 put 2000 entries through the queue, each round drained by one block. Ids
    // differ between rounds, for example 2001 to 2400 in round 2, so an entry left from an earlier
    // round would show as a wrong tag.
    for (int round = 0; round < 5; ++round)
    {
        recorder.events.clear();
        for (int i = 0; i < 400; ++i)
            ASSERT_TRUE (processor->releaseUiNote ((std::uint64_t) (round * 1000 + i + 1)));
        process (2048);
        const auto releases = recorder.ofType (Type::releaseTag);
        ASSERT_EQ (releases.size(), 400u);
        for (int i = 0; i < 400; ++i)
            ASSERT_EQ (releases[(size_t) i].event.tag, PvmsProcessor::editorTag ((std::uint64_t) (round * 1000 + i + 1)));
    }
}

class FullEditorNoteTable : public PerformanceFixture
{
protected:
    // The audition scheduled, then 33 editor strikes: the 33rd pre-pick noise finds the table full.
    void fillTable()
    {
        processor->startAudition();
        process (512); // the phrase is scheduled, its first noise lies 0.06 s ahead
        ASSERT_TRUE (processor->isAuditionPlaying());
        ASSERT_GT (countQueuedEditorEvents(), 0);

        for (std::uint64_t id = 1; id <= 33; ++id)
            ASSERT_TRUE (processor->strikeUiNote (id, 0, 0.0f, 0.5f));
        process (512);
    }

    // After the stop: nothing of the editor's is queued, and neither the
    // cancelled strikes nor the phrase sound.
    void expectEditorPerformanceCancelled()
    {
        EXPECT_FALSE (processor->isAuditionPlaying());
        process (512);
        EXPECT_EQ (countQueuedEditorEvents(), 0);
        EXPECT_FALSE (processor->isAuditionPlaying());
        for (int i = 0; i < 10; ++i)
            process (4800);
        EXPECT_TRUE (recorder.ofType (Type::stringStrike).empty());
    }
};

TEST_F (FullEditorNoteTable, AudioThreadAsksAndTheMessageThreadStops)
{
    fillTable();
    // The audio thread only asks: the audition words and the editor's queue
    // are left to the message thread's stop.
    EXPECT_TRUE (processor->isAuditionPlaying());
    processor->completeAudioRequests();
    expectEditorPerformanceCancelled();

    // The request is taken once: a later audition plays on.
    processor->startAudition();
    process (512);
    processor->completeAudioRequests();
    EXPECT_TRUE (processor->isAuditionPlaying());
}

TEST_F (FullEditorNoteTable, TheProcessorsTimerCompletesTheRequest)
{
    fillTable();
    for (int tick = 0; tick < 500 && processor->isAuditionPlaying(); ++tick)
        runMessagesFor (20);
    expectEditorPerformanceCancelled();
}

// Fills the scheduler with pedal events due one lead ahead, leaving room for `room` more.
class SchedulerOverflow : public PerformanceFixture
{
protected:
    // Each controller message takes one place in the scheduler. The block of 64 samples is shorter
    // than the lead, so none of them executes before the caller adds its own events.
    void fill (int room)
    {
        juce::MidiBuffer midi;
        for (int i = 0; i < PerformanceScheduler::queueCapacity - room; ++i)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, i % 2 == 0 ? 127 : 0), i % 64);
        process (midi, 64);
        // A failed ASSERT leaves only this helper, not the test that called it, so the test body
        // would still run on.
        ASSERT_EQ (processor->getScheduler().getQueueSize(), PerformanceScheduler::queueCapacity - room);
    }
};

TEST_F (SchedulerOverflow, EditorNotesThatOverflowResetThePerformance)
{
    fill (3);
    ASSERT_TRUE (processor->strikeUiNote (1, 0, 0.0f, 0.5f));
    ASSERT_TRUE (processor->strikeUiNote (2, 1, 0.0f, 0.5f)); // its strike is the 8193rd event
    ASSERT_TRUE (processor->strikeUiNote (3, 2, 0.0f, 0.5f));
    process (64);
    EXPECT_TRUE (processor->getScheduler().isEmpty());
    EXPECT_EQ (processor->getScheduler().getCurrentTime(), 64u); // restarted with the reset

    for (int i = 0; i < 40; ++i)
        process (64);
    EXPECT_TRUE (recorder.events.empty());
}

TEST_F (SchedulerOverflow, AuditionThatOverflowsResetsThePerformance)
{
    fill (10);
    processor->startAudition();
    process (64);
    EXPECT_FALSE (processor->isAuditionPlaying());
    EXPECT_TRUE (processor->getScheduler().isEmpty());

    for (int i = 0; i < 40; ++i)
        process (64);
    EXPECT_TRUE (recorder.events.empty());
}

TEST_F (UiNotes, ResetDropsQueuedEditorNotes)
{
    ASSERT_TRUE (processor->strikeUiNote (1, 0, 0.0f, 0.5f));
    processor->releaseResources(); // a reset makes what is queued stale
    process (2048);
    EXPECT_TRUE (recorder.events.empty());
}

//==============================================================================
class Audition : public PerformanceFixture {};

// The phrase itself is the instrument's; the processor publishes its progress.
TEST_F (Audition, ProgressIsPublishedUntilThePhraseEnds)
{
    process (512);
    processor->startAudition();
    EXPECT_TRUE (processor->isAuditionPlaying());
    EXPECT_EQ (processor->getAuditionProgress(), 0.0f);

    const std::uint64_t t0 = processor->getScheduler().getCurrentTime();
    const std::uint64_t end = t0 + lead + 216000;
    float lastProgress = 0.0f;
    while (processor->getScheduler().getCurrentTime() < end)
    {
        process (4800);
        const auto now = processor->getScheduler().getCurrentTime();
        if (now < end)
        {
            EXPECT_TRUE (processor->isAuditionPlaying()) << now;
            const float progress = processor->getAuditionProgress();
            EXPECT_GE (progress, lastProgress);
            EXPECT_NEAR (progress, (double) (now - t0) / (double) (end - t0), 1.0e-6);
            lastProgress = progress;
        }
    }
    EXPECT_FALSE (processor->isAuditionPlaying());
    EXPECT_EQ (processor->getAuditionProgress(), 0.0f);
    EXPECT_GT (lastProgress, 0.95f);
    EXPECT_EQ (recorder.ofType (Type::stringStrike).size(), 12u);
}

// At 44.1 kHz (a lead of 882 samples) the phrase keeps its times in seconds:
// strings 0.16 s apart from 0.06 s, the louder pass from 2.31 s, 0.12 s apart,
// and the end 4.5 s after the start plus the lead.
TEST (AuditionAtAnotherRate, PassOneStartsAtTwoPointThreeOneSeconds)
{
    PvmsProcessor processor;
    EventRecorder recorder;
    processor.prepareToPlay (44100.0, 441);
    processor.setEventListener (&recorder);
    juce::AudioBuffer<float> buffer (2, 441);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    processor.startAudition();
    const std::uint64_t t0 = processor.getScheduler().getCurrentTime();
    const std::uint64_t end = t0 + 882 + 198450;
    while (processor.getScheduler().getCurrentTime() < end - 441)
    {
        processor.processBlock (buffer, midi);
        EXPECT_TRUE (processor.isAuditionPlaying());
    }
    processor.processBlock (buffer, midi);
    EXPECT_FALSE (processor.isAuditionPlaying());
    processor.setEventListener (nullptr);

    const auto noises = recorder.ofType (PerformanceEvent::stringPrePickNoise);
    const auto strikes = recorder.ofType (PerformanceEvent::stringStrike);
    ASSERT_EQ (noises.size(), 12u);
    ASSERT_EQ (strikes.size(), 12u);
    const std::uint64_t noiseAt[12] = { 2646, 9702, 16758, 23814, 30870, 37926,
                                        101871, 107163, 112455, 117747, 123039, 128331 };
    for (size_t k = 0; k < 12; ++k)
    {
        EXPECT_EQ (noises[k].sample - t0, noiseAt[k]) << k;
        EXPECT_EQ (strikes[k].sample - t0, noiseAt[k] + 882) << k;
    }
}

// The open chord: a string whose open note is a D or an A is stopped at the
// second fret, an F# at the first, any other plays open.
TEST_F (Audition, OpenChordFretsFollowTheTuning)
{
    const struct
    {
        int range, strings;
        std::vector<float> frets;
    } rows[] = {
        { 0, 6, { 0, 2, 2, 0, 0, 0 } },          // E A D G B E
        { 1, 6, { 0, 0, 2, 2, 1, 0 } },          // B E A D F# B
        { 0, 8, { 1, 0, 0, 2, 2, 0, 0, 0 } },    // F# B E A D G B E
        { 2, 4, { 0, 2, 2, 0 } },                // E A D G
        { 2, 8, { 1, 0, 0, 2, 2, 0, 0, 0 } },    // F# B E A D G C F
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "type " << row.range << ", " << row.strings << " strings");
        processor->setParameterValue ("guitarRange", (float) row.range);
        processor->setParameterValue ("stringCount", (float) row.strings);
        process (512);
        processor->startAudition();
        process (512);

        std::vector<float> frets ((size_t) row.strings, -1.0f);
        const auto& s = processor->getScheduler();
        for (int i = 0; i < s.getQueueSize(); ++i)
        {
            const auto& e = s.eventAt (i);
            if (e.type == PerformanceEvent::stringStrike && e.string >= 0 && e.string < row.strings)
                frets[(size_t) e.string] = e.fretPosition;
        }
        EXPECT_EQ (frets, row.frets);
        processor->stopAudition();
        process (512);
    }
}

TEST_F (Audition, StopClearsThePhrase)
{
    processor->startAudition();
    process (512);
    for (int i = 0; i < 20; ++i)
        process (4800); // into the first pass
    ASSERT_FALSE (recorder.ofType (Type::stringStrike).empty());
    ASSERT_GT (countQueuedEditorEvents(), 0);

    processor->stopAudition();
    EXPECT_FALSE (processor->isAuditionPlaying());
    recorder.events.clear();
    process (512);
    EXPECT_EQ (countQueuedEditorEvents(), 0);
    EXPECT_EQ (processor->getAuditionProgress(), 0.0f);

    for (int i = 0; i < 60; ++i)
        process (4800);
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_FALSE (processor->isAuditionPlaying());
}

TEST_F (Audition, RestartReplacesTheRunningPhrase)
{
    processor->startAudition();
    process (512);
    process (4800);
    processor->startAudition();
    process (512);
    // Only the new phrase is queued: 12 noises, 12 strikes, 12 releases.
    EXPECT_EQ (countQueuedEditorEvents(), 36);
    EXPECT_TRUE (processor->isAuditionPlaying());
}

} // namespace
} // namespace pg::test
