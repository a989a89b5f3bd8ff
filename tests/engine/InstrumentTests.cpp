/*
 * Drives an Instrument block by block and checks the events it executes, down to the exact sample.
 * A test queues notes or editor events, renders enough blocks for the lead and any later stops to
 * pass, then reads what the recorder collected, picked out by event type. Strikes, their noises
 * and their stops are matched through a shared tag. The tests cover strummed chords, single editor
 * events and a built-in two-pass phrase. Expected times build on the scheduler clock read before a
 * block is rendered, because rendering moves that clock on.
 */
#include "EventRecorder.h"

#include "engine/common/Articulation.h"
#include "engine/performance/Instrument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace pg::test
{
namespace
{

using Type = PerformanceEvent::Type;
using Frets = std::array<int, maxStrings>;
// The index is the string, with string 0 the lowest, and the value is its fret: 0 is an open
// string and -1 a string outside the chord.
const Frets noChord { -1, -1, -1, -1, -1, -1, -1, -1 };
// Strings 1 to 5 at frets 3, 2, 0, 1, 0 sound notes 48, 52, 55, 60 and 64, the chord the tests
// play.
const Frets cMajorFrets { -1, 3, 2, 0, 1, 0, -1, -1 };

// An instrument at 48 kHz with the default 20 ms lead (960 samples), played
// block by block as the processor plays it, its executed events recorded.
class InstrumentFixture : public ::testing::Test
{
protected:
    static constexpr double rate = 48000.0;
    // 20 ms at 48 samples per millisecond is 960. The expected times add this number directly, so
    // it must agree with the default lead in the parameters.
    static constexpr int lead = 960;
    static constexpr int blockSize = 512;
    static constexpr std::array<int, 8> keySwitches { 0, 1, 2, 3, 4, 5, 6, 7 };
    using TimedEvents = std::vector<std::pair<PerformanceEvent, int>>; // events and their offsets

    // The listener is attached before the first block, so the recording starts with the first
    // executed event. A derived fixture must change the settings before it calls this, because
    // prepare() hands them over here.
    void SetUp() override
    {
        instrument = std::make_unique<Instrument>();
        instrument->setEventListener (&recorder);
        prepare();
    }

    // A test that changes parameters or settings after SetUp can call this again to prepare the
    // same instrument with the new values.
    void prepare() { instrument->prepare (rate, parameters, settings); }

    std::uint64_t now() const { return instrument->getScheduler().getCurrentTime(); }

    // One block with the given events; returns the clock time of its first sample.
    std::uint64_t process (int samples, const TimedEvents& events = {})
    {
        // Parameters are handed over at the start of a block, so a test's change reaches the
        // instrument with the next process() call. An editor event queued before that call still
        // meets the old values.
        instrument->setParameters (parameters, settings);
        // Read before render(), which advances the clock. An event at offset 30 therefore belongs
        // to time start + 30.
        const auto start = now();
        for (const auto& [event, offset] : events)
            EXPECT_TRUE (instrument->queueEvent (event, offset, keySwitches));
        // The audio is thrown away; the buffers exist because rendering is what executes the
        // queued events.
        std::vector<float> left ((size_t) samples), right ((size_t) samples);
        instrument->render (left.data(), right.data(), samples);
        return start;
    }

    // Velocity 0 to 127 becomes an amount from 0 to 1, so 64 gives about 0.504. A note off keeps
    // the default velocity and carries amount 0.
    static PerformanceEvent note (int type, int channel, int number, int velocity = 0)
    {
        PerformanceEvent e;
        e.type = type;
        e.channel = channel;
        e.note = number;
        e.amount = (float) velocity / 127.0f;
        return e;
    }
    static PerformanceEvent noteOn (int channel, int number, int velocity) { return note (Type::noteOn, channel, number, velocity); }
    static PerformanceEvent noteOff (int channel, int number) { return note (Type::noteOff, channel, number); }

    // Puts the notes one sample apart in the order given: five notes from offset 10 land on 10,
    // 11, 12, 13 and 14. A strum key has to come after the last of them to find the whole chord.
    static void addChord (TimedEvents& events, int channel, std::initializer_list<int> notes, int offset)
    {
        for (int n : notes)
            events.push_back ({ noteOn (channel, n, 90), offset++ });
    }

    // Walks the scheduler's queue without running it. The range test depends on the numeric order
    // of the event types: slides and releases must lie between stringStrike and stringPrePickNoise
    // to be counted, as the expected totals below require.
    int countQueuedEditorEvents() const
    {
        const auto& s = instrument->getScheduler();
        int count = 0;
        for (int i = 0; i < s.getQueueSize(); ++i)
            count += (s.eventAt (i).type >= Type::stringStrike && s.eventAt (i).type <= Type::stringPrePickNoise) ? 1 : 0;
        return count;
    }

    // Tests edit these two members freely; the instrument sees the change at the next prepare() or
    // process().
    EngineParameters parameters;
    Instrument::PerformanceSettings settings;
    std::unique_ptr<Instrument> instrument;
    EventRecorder recorder;
};

//==============================================================================
class InstrumentStrum : public InstrumentFixture
{
protected:
    // Strum mode is set before the base SetUp so that the first prepare() already receives it.
    void SetUp() override
    {
        settings.strumMode = true;
        InstrumentFixture::SetUp();
    }

    Frets shownFrets() const { return instrument->getStrumDisplayFrets(); }
};

// The strum key comes at offset 100, after the chord at 10 to 14. Seven blocks make 3584 samples,
// enough for the last strike, which is due near 100 + 960 + 1477 = 2537.
TEST_F (InstrumentStrum, HeldChordAndStrumKeyReachTheEngineAsTimedStrikes)
{
    TimedEvents events;
    addChord (events, 1, { 48, 52, 55, 60, 64 }, 10);
    events.push_back ({ noteOn (1, 89, 64), 100 });
    const auto start = process (blockSize, events);
    EXPECT_EQ (shownFrets(), cMajorFrets);
    for (int i = 0; i < 6; ++i)
        process (blockSize);

    // Chord notes only form the chord; the strum strikes strings 5 .. 1 downwards.
    EXPECT_TRUE (recorder.ofType (Type::noteOn).empty());
    const auto strikes = recorder.ofType (Type::strumStrike);
    const auto noises = recorder.ofType (Type::strumNoise);
    ASSERT_EQ (strikes.size(), 5u);
    ASSERT_EQ (noises.size(), 5u);

    const float velocity = 64.0f / 127.0f;
    // The strum's nominal width: 40 ms, or 1920 samples, at velocity 0.5. A harder strum is
    // quicker. Velocity 64 gives a factor of about 0.997 and 1915 samples, while full velocity
    // would give 0.707.
    const double span = std::exp2 (0.5 * 2.0 * (0.5 - velocity)) * 40.0 * 48.0;
    // The first strike comes one lead after the strum key, which leaves room for its noise to
    // start at the key itself.
    const std::uint64_t first = start + 100 + lead;
    const int expectedNotes[] = { 64, 60, 55, 52, 48 };
    for (int i = 0; i < 5; ++i)
    {
        const auto& strike = strikes[(size_t) i];
        // Key 89 runs from the highest string of the chord to the lowest, so strike i lands on
        // string 5 - i.
        EXPECT_EQ (strike.event.string, 5 - i);
        EXPECT_EQ (strike.event.note, expectedNotes[i]);
        EXPECT_EQ (strike.event.fretPosition, (float) cMajorFrets[(size_t) (5 - i)]);
        EXPECT_EQ (strike.event.channel, 1);
        EXPECT_EQ (strike.event.articulation, Articulation::normalPick);
        EXPECT_EQ (strike.sample, strike.event.time) << "executed at its own sample";
        // Dividing by the number of strikes, not by the gaps between them, puts the last one at j
        // = 0.8, short of the full span.
        const double j = i / 5.0;
        // The curve starts a little slower than it ends: j = 0.2 gives 0.1712 of the span, about
        // 328 samples. The tolerance allows 0.6 percent of the span, near 11.5 samples, plus half
        // a sample for rounding. The times are unsigned, so a strike before the first one would
        // wrap to a huge number and fail here.
        EXPECT_NEAR ((double) (strike.sample - first), (0.18 * j * j + 0.82 * j) * span, 0.006 * span + 0.5);
        if (i > 0)
            EXPECT_GT (strike.sample, strikes[(size_t) i - 1].sample);
        // The shared tag is what ties a noise to its strike.
        EXPECT_EQ (noises[(size_t) i].event.tag, strike.event.tag);
        EXPECT_EQ (noises[(size_t) i].sample + lead, strike.sample);
    }
    // The loop above allows some deviation, so the first strike is pinned separately to its exact
    // sample.
    EXPECT_EQ (strikes.front().sample, first);
}

// A released chord note is stopped by the tag of the strike that sounded it, and no noteOff event
// is executed. The stop waits one lead as strikes do, which keeps the spacing between playing and
// releasing.
TEST_F (InstrumentStrum, ReleasedChordNoteIsStoppedOneLeadLaterAndLeavesTheDisplay)
{
    TimedEvents events;
    addChord (events, 1, { 48, 52, 55, 60, 64 }, 0);
    events.push_back ({ noteOn (1, 91, 100), 20 });
    process (blockSize, events);
    for (int i = 0; i < 6; ++i)
        process (blockSize);
    const auto strikes = recorder.ofType (Type::strumStrike);
    ASSERT_EQ (strikes.size(), 5u);
    ASSERT_TRUE (recorder.ofType (Type::stopTag).empty());

    // process() returns the time of the block's first sample, so adding the offset 30 gives the
    // clock time of the release.
    const auto releasedAt = process (blockSize, { { noteOff (1, 52), 30 } }) + 30;
    // String 2 drops out while the others keep their frets; the remaining notes are not fingered
    // anew.
    EXPECT_EQ (shownFrets(), (Frets { -1, 3, -1, 0, 1, 0, -1, -1 }));
    // Together with the release block this makes 2048 samples, past the stop due at 30 + 960 =
    // 990.
    for (int i = 0; i < 3; ++i)
        process (blockSize);
    auto stops = recorder.ofType (Type::stopTag);
    ASSERT_EQ (stops.size(), 1u);
    // Key 91 strums from the low string up, so the second strike is note 52. With key 89 the
    // second strike would be note 60.
    EXPECT_EQ (strikes[1].event.note, 52);
    EXPECT_EQ (stops[0].event.tag, strikes[1].event.tag);
    EXPECT_EQ (stops[0].sample, releasedAt + lead);
    EXPECT_TRUE (recorder.ofType (Type::noteOff).empty());

    // All notes off stops the rest and clears the chord.
    process (blockSize, { { note (Type::allNotesOff, 1, 60), 0 } });
    for (int i = 0; i < 3; ++i)
        process (blockSize);
    // One stop from the earlier release plus four for the notes that were still held. A second
    // stop for note 52 would make six.
    EXPECT_EQ (recorder.ofType (Type::stopTag).size(), 5u);
    EXPECT_EQ (shownFrets(), noChord);
}

// Two channels hold different chords at once, and the display shows the one strummed last.
TEST_F (InstrumentStrum, DisplayFollowsTheChannelWhoseChordWasPlayed)
{
    settings.techniqueKeys = true;
    parameters.allocationMode = AllocationMode::manual;
    // SetUp has already prepared the instrument, so the changed settings and allocation mode are
    // handed over again.
    prepare();
    TimedEvents first;
    addChord (first, 1, { 52, 55, 59 }, 0);
    addChord (first, 3, { 48, 52, 55, 60, 64 }, 10);
    first.push_back ({ noteOn (3, 89, 100), 20 });
    process (blockSize, first);
    EXPECT_EQ (shownFrets(), cMajorFrets);

    // A strum on channel 1 shows channel 1's chord.
    process (blockSize, { { noteOn (1, 91, 100), 0 } });
    EXPECT_EQ (shownFrets(), (Frets { -1, -1, 2, 0, 0, -1, -1, -1 }));
}

// With no chord held, the strum still strikes the six strings, at fret 0 and heavily muted, and
// the display stays empty. Eleven blocks give 5632 samples, room for the lead, the strum and the
// stops that follow it.
TEST_F (InstrumentStrum, StrumKeyWithNoChordStrikesTheOpenStringsMuted)
{
    process (blockSize, { { noteOn (2, 91, 127), 0 } });
    for (int i = 0; i < 10; ++i)
        process (blockSize);
    const auto strikes = recorder.ofType (Type::strumStrike);
    const auto stops = recorder.ofType (Type::stopTag);
    ASSERT_EQ (strikes.size(), 6u);
    ASSERT_EQ (stops.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (strikes[i].event.articulation, Articulation::heavyMute);
        EXPECT_EQ (strikes[i].event.fretPosition, 0.0f);
        EXPECT_EQ (stops[i].event.tag, strikes[i].event.tag);
        // Each string is stopped by itself 50 ms, or 2400 samples, after its own strike, so the
        // stops spread out just as the strikes do.
        EXPECT_EQ (stops[i].sample, strikes[i].sample + 2400);
    }
    EXPECT_EQ (shownFrets(), noChord);
}

//==============================================================================
class InstrumentEditorEvents : public InstrumentFixture
{
protected:
    // Marks a small id as an editor event's tag. The bit must be set on ids a test makes up, and
    // the id itself must leave that bit free.
    static constexpr std::uint64_t editorTag (std::uint64_t id) { return id | editorTagBit; }
};

// Both a number above the known articulations and a negative one fall back to the normal pick, for
// strikes and for noises queued directly.
TEST_F (InstrumentEditorEvents, UnknownArticulationOfAQueuedStrikeBecomesNormalPick)
{
    PerformanceEvent strike;
    strike.type = Type::stringStrike;
    strike.string = 1;
    strike.amount = 0.5f;
    strike.tag = editorTag (3);
    strike.articulation = 42;
    ASSERT_TRUE (instrument->queueEditorEvent (strike));
    PerformanceEvent noise = strike;
    noise.type = Type::stringPrePickNoise;
    noise.tag = editorTag (4);
    noise.articulation = -7;
    ASSERT_TRUE (instrument->queueEditorEvent (noise));
    process (2048);
    const auto strikes = recorder.ofType (Type::stringStrike);
    ASSERT_EQ (strikes.size(), 1u);
    EXPECT_EQ (strikes[0].event.articulation, Articulation::normalPick);
    const auto noises = recorder.ofType (Type::stringPrePickNoise);
    // One noise came with the strike and one was queued by hand; both must carry the corrected
    // articulation.
    ASSERT_EQ (noises.size(), 2u);
    for (const auto& e : noises)
        EXPECT_EQ (e.event.articulation, Articulation::normalPick);
}

TEST_F (InstrumentEditorEvents, ZeroLeadStrikesWithoutPrePickNoise)
{
    parameters.prePickMs = 0.0f;
    // A block has to run first so that the zero lead is in force when the strike is queued.
    process (512);
    PerformanceEvent strike;
    strike.type = Type::stringStrike;
    strike.string = 0;
    strike.amount = 0.5f;
    strike.tag = editorTag (1);
    ASSERT_TRUE (instrument->queueEditorEvent (strike));
    const auto start = process (512);
    // The size of the whole recording is checked, so a noise or another stray event would fail the
    // test. With no lead the strike runs on the very next sample.
    ASSERT_EQ (recorder.events.size(), 1u);
    EXPECT_EQ (recorder.events[0].event.type, Type::stringStrike);
    EXPECT_EQ (recorder.events[0].sample, start);
}

// A queued strike brings its pre-pick noise exactly one lead earlier; other
// editor events come alone.
TEST_F (InstrumentEditorEvents, AStrikeBringsItsPrePickNoiseOneLeadEarlier)
{
    // Moves the clock away from zero, so that times counted from the start of the run and times
    // counted from the queueing differ.
    process (512);
    const std::uint64_t start = now();
    PerformanceEvent strike;
    strike.type = Type::stringStrike;
    strike.string = 2;
    strike.fretPosition = 3.0f;
    strike.amount = 0.7f;
    strike.tag = editorTag (5);
    ASSERT_TRUE (instrument->queueEditorEvent (strike));
    // The copy keeps the string and the tag. Its different fret, 5 instead of 3, shows below which
    // of the two events the noise was made from.
    PerformanceEvent slide = strike;
    slide.type = Type::slideTag;
    slide.fretPosition = 5.0f;
    ASSERT_TRUE (instrument->queueEditorEvent (slide));
    // Two events went in and three are waiting: the strike added its noise, the slide added
    // nothing.
    EXPECT_EQ (countQueuedEditorEvents(), 3);
    process (2048);
    const auto noises = recorder.ofType (Type::stringPrePickNoise);
    const auto strikes = recorder.ofType (Type::stringStrike);
    const auto slides = recorder.ofType (Type::slideTag);
    ASSERT_EQ (noises.size(), 1u);
    ASSERT_EQ (strikes.size(), 1u);
    ASSERT_EQ (slides.size(), 1u);
    EXPECT_EQ (noises[0].sample, start);
    EXPECT_EQ (noises[0].event.lead, lead);
    EXPECT_EQ (noises[0].event.tag, strike.tag);
    EXPECT_EQ (noises[0].event.fretPosition, 3.0f) << "the strike's noise, not the slide's";
    EXPECT_EQ (strikes[0].sample, start + lead);
    // The slide brings no noise but is still delayed by the lead, so it stays in step with the
    // strike queued beside it.
    EXPECT_EQ (slides[0].sample, start + lead);
}

//==============================================================================
class InstrumentAudition : public InstrumentFixture
{
protected:
    // Expected start of a string's pre-pick noise, in samples after the phrase started.
    static std::uint64_t noiseStart (int pass, int string)
    {
        // The first pass spreads the strings 160 ms apart from 0.06 s, the second 120 ms apart
        // from 2.31 s. String 1 gives 0.22 s, sample 10560, and then 2.43 s, sample 116640.
        const double seconds = pass == 0 ? 0.06 + 0.16 * string : 2.31 + 0.12 * string;
        // Rounded, because these decimal seconds have no exact binary form and cutting off the
        // fraction could lose a sample.
        return (std::uint64_t) std::llround (seconds * rate);
    }
    // Queues the phrase, plays it to its end and returns its strikes.
    std::vector<ExecutedEvent> playPhrase()
    {
        // An EXPECT, since the ASSERT macros return without a value and cannot stand in a function
        // that returns one.
        EXPECT_TRUE (instrument->queueAudition());
        // The phrase lasts 4.5 s, or 216000 samples, plus the lead.
        const auto end = now() + lead + 216000;
        while (now() < end)
            process (4800);
        return recorder.ofType (Type::stringStrike);
    }
};

TEST_F (InstrumentAudition, PhraseTimingOnASixStringGuitar)
{
    process (512);
    // Before queueAudition() no position is scheduled; right after it the progress is exactly 0.
    EXPECT_FALSE (instrument->getAuditionPosition().scheduled);
    const std::uint64_t t0 = now();
    ASSERT_TRUE (instrument->queueAudition());
    EXPECT_EQ (instrument->getAuditionPosition().progress, 0.0f);

    const std::uint64_t end = t0 + lead + 216000;
    float lastProgress = 0.0f;
    while (now() < end)
    {
        process (4800);
        const auto position = instrument->getAuditionPosition();
        // The last block runs past the end, so progress is compared only while the clock is short
        // of it. The 45th block ends at 216000 of 216960 samples, a progress of about 0.996.
        if (now() < end)
        {
            EXPECT_FALSE (position.over) << now();
            EXPECT_GE (position.progress, lastProgress);
            EXPECT_NEAR (position.progress, (double) (now() - t0) / (double) (end - t0), 1.0e-6);
            lastProgress = position.progress;
        }
    }
    EXPECT_TRUE (instrument->getAuditionPosition().over);
    // Shows that the checks in the loop really followed the phrase almost to its end.
    EXPECT_GT (lastProgress, 0.95f);

    const auto noises = recorder.ofType (Type::stringPrePickNoise);
    const auto strikes = recorder.ofType (Type::stringStrike);
    const auto releases = recorder.ofType (Type::releaseTag);
    // Two passes over six strings, with one noise, one strike and one release per note.
    ASSERT_EQ (noises.size(), 12u);
    ASSERT_EQ (strikes.size(), 12u);
    ASSERT_EQ (releases.size(), 12u);

    const int frets[] = { 0, 2, 2, 0, 0, 0 };
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int j = 0; j < 6; ++j)
        {
            // Strikes are recorded in time order, and the first pass has struck its last string
            // before the second begins, so pass and string give the index directly.
            const auto k = (size_t) (pass * 6 + j);
            const auto& noise = noises[k];
            const auto& strike = strikes[k];
            SCOPED_TRACE (testing::Message() << "pass " << pass << " string " << j);

            EXPECT_EQ (noise.sample, t0 + noiseStart (pass, j));
            EXPECT_EQ (noise.event.lead, lead);
            EXPECT_EQ (strike.sample, noise.sample + lead);
            EXPECT_EQ (strike.event.string, j);
            EXPECT_EQ (strike.event.fretPosition, (float) frets[j]);
            EXPECT_EQ (strike.event.amount, pass == 0 ? 0.66f : 0.86f);
            EXPECT_EQ (strike.event.channel, 1);
            // Tags count from 1 to 12 across both passes, with the two top bits set.
            EXPECT_EQ (strike.event.tag, (k + 1) | (std::uint64_t (3) << 62));
            EXPECT_EQ (noise.event.tag, strike.event.tag);

            // Releases in tag order: find this string's.
            const auto release = std::find_if (releases.begin(), releases.end(),
                                               [&] (const ExecutedEvent& r) { return r.event.tag == strike.event.tag; });
            // Stops the test before a missing release would be read through the end iterator.
            ASSERT_NE (release, releases.end());
            // The first pass rings for 1.3 s and the second for 0.9 s. String 5 of the first pass
            // is released at 0.86 + 0.02 + 1.3 = 2.18 s, before the second pass opens at 2.31 s.
            EXPECT_EQ (release->sample, strike.sample + (pass == 0 ? 62400u : 43200u));
        }
    }
}

// The phrase plays with the technique keys held on channel 1, not another channel's.
TEST_F (InstrumentAudition, TakesTheTechniqueKeysHeldOnChannelOne)
{
    // Articulations count from 1 on the technique keys, so articulation 1 sits on the first key
    // and hence the minus one.
    constexpr int slapKey = PerformanceScheduler::firstTechniqueKey + Articulation::slap - 1;
    constexpr int popKey = PerformanceScheduler::firstTechniqueKey + Articulation::pop - 1;
    // The pop key on channel 2 goes down after the slap key, so taking the newest key of whichever
    // channel would give the wrong result.
    process (512, { { noteOn (1, slapKey, 100), 0 }, { noteOn (2, popKey, 100), 1 } });
    const auto strikes = playPhrase();
    ASSERT_EQ (strikes.size(), 12u);
    for (const auto& strike : strikes)
        EXPECT_EQ (strike.event.articulation, Articulation::slap) << "string " << strike.event.string;
}

// Without a technique key each string's strike takes the articulation of its
// own note: split at note 50, slaps below (40, 47) and pops above.
TEST_F (InstrumentAudition, EachStringTakesTheArticulationOfItsNote)
{
    parameters.articulationEnabled = true;
    parameters.articulationMode = ArticulationMode::byKeySplit;
    parameters.articulationSplit = 50;
    process (512);
    const auto strikes = playPhrase();
    ASSERT_EQ (strikes.size(), 12u);
    // The open strings with the phrase's frets 0, 2, 2, 0, 0, 0 added. Strings 0 and 1 lie below
    // the split at 50 and slap; the other four pop.
    const int notes[] = { 40, 47, 52, 55, 59, 64 };
    for (const auto& strike : strikes)
        EXPECT_EQ (strike.event.articulation, notes[strike.event.string] >= 50 ? Articulation::pop : Articulation::slap)
            << "string " << strike.event.string;
}

TEST_F (InstrumentAudition, FollowsTheStringCount)
{
    parameters.stringCount = 4;
    process (512);
    ASSERT_TRUE (instrument->queueAudition());
    // Two passes, four strings, and three events per note: noise, strike and release. They are
    // counted before a block runs, while the whole phrase is still in the queue.
    EXPECT_EQ (countQueuedEditorEvents(), 2 * 4 * 3);
}

} // namespace
} // namespace pg::test
