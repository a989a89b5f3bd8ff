/*
 * Feeds notes, controllers and settings to the performance scheduler, then checks the queue and
 * the state kept beside it. With a lead above zero, an accepted note-on outside strum mode queues
 * two events: a pre-pick noise at its arrival and the note one latency later. That gap lets a
 * later release still turn a waiting note into a legato one. Key switches, technique keys and
 * strum-mode chord notes change state beside the queue instead. Cases built on the shared fixture
 * set its mode, legato, prePickMs and keySwitches members before the calls they are to affect.
 * Draining empties the queue, so lookups of queued events come before it.
 */
#include "SchedulerFixture.h"
#include "engine/performance/PerformanceScheduler.h"
#include "engine/common/Articulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace pg
{
namespace
{

using Type = PerformanceEvent::Type;
constexpr int autoMode = AllocationMode::automatic, manualMode = AllocationMode::manual,
              freeMode = AllocationMode::freeVoices;

using SchedulerTest = test::SchedulerFixture;

//==============================================================================
TEST (PerformanceSchedulerLead, LeadFollowsPrePickTimeAndRate)
{
    struct Case { double rate; float ms; int lead; };
    // The lead is the time in samples, rounded up: 1 ms at 44.1 kHz is 44.1 samples and gives 45,
    // while 20 ms is exactly 882. NaN and infinity fall back to 20 ms, a negative time counts as
    // 0, and anything above 80 ms is held there, so 100 ms at 48 kHz gives 3840.
    const Case cases[] = {
        { 48000.0, 20.0f, 960 }, { 44100.0, 20.0f, 882 }, { 44100.0, 1.0f, 45 }, { 48000.0, 0.0f, 0 },
        { 48000.0, std::numeric_limits<float>::quiet_NaN(), 960 },
        { 48000.0, std::numeric_limits<float>::infinity(), 960 }, { 48000.0, 100.0f, 3840 },
        { 48000.0, -5.0f, 0 }, { 48000.0, 80.0f, 3840 },
    };
    auto s = std::make_unique<PerformanceScheduler>();
    for (const auto& c : cases)
    {
        // One scheduler runs through the whole table, so the rate has to be set before the lead is
        // asked for; otherwise the row would be measured at the rate of the row before it.
        s->setSampleRate (c.rate);
        EXPECT_EQ (s->latencyForPrePick (c.ms), c.lead) << c.rate << " Hz, " << c.ms << " ms";
    }
}

TEST (PerformanceSchedulerLead, NonFiniteRateCountsAs44100)
{
    auto s = std::make_unique<PerformanceScheduler>();
    s->setSampleRate (std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (s->getSampleRate(), 44100.0);
    // A finite rate that is too high is limited to 384 kHz rather than replaced by the fallback
    // rate.
    s->setSampleRate (1.0e6);
    EXPECT_EQ (s->getSampleRate(), 384000.0);
}

TEST_F (SchedulerTest, UpdateLatencyResetsOnlyOnChange)
{
    // The accepted note leaves two events in the queue, its pre-pick noise and the note. They show
    // whether a latency update cleared anything.
    ASSERT_TRUE (on (60, 10));
    EXPECT_FALSE (s->updateLatency (20.0f));
    EXPECT_EQ (s->getQueueSize(), 2);

    // The return value tells whether the lead changed. 10 ms at 48 kHz is 480 samples instead of
    // 960; events already queued were timed with the old lead, so the change performs a full reset
    // that also takes the tag counter back to 0.
    EXPECT_TRUE (s->updateLatency (10.0f));
    EXPECT_EQ (s->getLatency(), 480);
    EXPECT_TRUE (s->isEmpty());
    EXPECT_EQ (s->getNextNoteTag(), 0u);
}

TEST (PerformanceSchedulerRandom, FreshStateAndBothReseedFormulas)
{
    // A new scheduler already holds the state hashed from seed 4242 with the seed locked, so the
    // sequence is repeatable before any settings arrive.
    auto s = std::make_unique<PerformanceScheduler>();
    EXPECT_EQ (s->getStrumRandom(), 0xe0d78b3bu);
    EXPECT_EQ (PerformanceScheduler::reseedHash (4242u), 0xe0d78b3bu);
    EXPECT_EQ (PerformanceScheduler::reseedHash (0u), 0x6d2b79f5u); // a xorshift state is never 0

    // A locked seed reseeds to the same value at every reset.
    s->reset();
    EXPECT_EQ (s->getStrumRandom(), 0xe0d78b3bu);

    // Unlocking reseeds with the incremented counter itself, a reset with it times the golden ratio.
    test::setStrumSettings (*s, false, 40.0f, 4242u, false, 0.5f);
    // The counter goes from 0 to 1 on unlocking and to 2 on the reset below. There the product 2 x
    // 0x9e3779b9 wraps to 0x3c6ef372 in 32 bits before it is mixed into the seed by exclusive or.
    EXPECT_EQ (s->getStrumRandom(), PerformanceScheduler::reseedHash (4242u ^ 1u));
    s->reset();
    EXPECT_EQ (s->getStrumRandom(), PerformanceScheduler::reseedHash (4242u ^ (2u * 0x9e3779b9u)));

    // Same seed and lock: no reseed.
    const auto before = s->getStrumRandom();
    // Only the strum time differs from the previous call, 60 ms instead of 40. A reseed here would
    // restart the random sequence whenever an unrelated strum setting moved.
    test::setStrumSettings (*s, false, 60.0f, 4242u, false, 0.5f);
    EXPECT_EQ (s->getStrumRandom(), before);
}

TEST (PerformanceSchedulerSettings, StrumSettingsAreSanitisedAndModeChangeResets)
{
    auto s = std::make_unique<PerformanceScheduler>();
    // Values that are not finite take a default, 40 ms for the strum time and 0.5 for the
    // dynamics. Finite values are held in range instead: 3.0 becomes 1.0, 2 ms becomes 8 ms and
    // 500 ms becomes 160 ms.
    test::setStrumSettings (*s, false, std::numeric_limits<float>::quiet_NaN(), 4242u, true, 3.0f);
    EXPECT_EQ (s->getStrumTime(), 40.0f);
    EXPECT_EQ (s->getStrumDynamics(), 1.0f);
    test::setStrumSettings (*s, false, 2.0f, 4242u, true, std::numeric_limits<float>::infinity());
    EXPECT_EQ (s->getStrumTime(), 8.0f);
    EXPECT_EQ (s->getStrumDynamics(), 0.5f);

    PerformanceEvent e;
    // The pushed event is a marker: it must outlive a change of strum time and vanish when strum
    // mode is switched on, because that switch resets the scheduler.
    ASSERT_TRUE (s->push (e));
    test::setStrumSettings (*s, false, 500.0f, 4242u, true, 0.5f);
    EXPECT_EQ (s->getStrumTime(), 160.0f);
    EXPECT_EQ (s->getQueueSize(), 1);
    test::setStrumSettings (*s, true, 40.0f, 4242u, true, 0.5f);
    EXPECT_TRUE (s->isStrumMode());
    EXPECT_TRUE (s->isEmpty());
}

TEST (PerformanceSchedulerSettings, LayoutChangeRefillsOpenNotesAndResets)
{
    auto s = std::make_unique<PerformanceScheduler>();
    PerformanceEvent e;
    ASSERT_TRUE (s->push (e));
    // Range 0 with six strings is what a new scheduler already has, so setting it again must not
    // cost the queued event.
    test::setStringLayout (*s, 0, 6);
    EXPECT_EQ (s->getQueueSize(), 1);

    test::setStringLayout (*s, 2, 9); // clamped to 8 strings
    EXPECT_EQ (s->getStringCount(), 8);
    EXPECT_EQ (s->getGuitarRange(), 2);
    EXPECT_TRUE (s->isEmpty());
    // The loop runs over maxStrings, not over the string count, so the open notes of slots beyond
    // the instrument are checked as well.
    for (int i = 0; i < maxStrings; ++i)
        EXPECT_EQ (s->getOpenNote (i), openStringNote (2, 8, i));
}

TEST_F (SchedulerTest, SettingsReportWhatTheVoicesDependOn)
{
    ASSERT_TRUE (on (60, 10));
    // Handing back the scheduler's own settings must report no change and leave both events of the
    // note queued, so settings can be passed in repeatedly without cutting off a performance.
    const auto same = s->setSettings (s->getSettings());
    EXPECT_FALSE (same.latencyChanged);
    EXPECT_FALSE (same.layoutChanged);
    EXPECT_EQ (s->getQueueSize(), 2);

    // A layout field the scheduler does not lay notes out by is reported and kept; the queue stays.
    const auto fretless = test::changeSettings (*s, [] (PerformanceScheduler::Settings& st) { st.layout.fretless = true; });
    EXPECT_TRUE (fretless.layoutChanged);
    EXPECT_FALSE (fretless.latencyChanged);
    EXPECT_TRUE (s->getSettings().layout.fretless);
    EXPECT_EQ (s->getQueueSize(), 2);

    // A NaN gauge never equals the kept one.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (test::changeSettings (*s, [&] (PerformanceScheduler::Settings& st) { st.layout.gaugeLow = nan; }).layoutChanged);
    EXPECT_TRUE (test::changeSettings (*s, [&] (PerformanceScheduler::Settings& st) { st.layout.gaugeLow = nan; }).layoutChanged);

    // A new lookahead is reported and clears the queue.
    const auto lead = test::changeSettings (*s, [] (PerformanceScheduler::Settings& st) { st.prePickMs = 10.0f; });
    EXPECT_TRUE (lead.latencyChanged);
    EXPECT_EQ (s->getLatency(), 480);
    EXPECT_TRUE (s->isEmpty());
}

//==============================================================================
TEST_F (SchedulerTest, NoteOnQueuesPrePickNoiseThenNote)
{
    // The note arrives at sample 100, so the noise starts there and the note follows at 100 + 960
    // = 1060. Both carry tag 1, which ties the noise to its note.
    ASSERT_TRUE (on (60, 100, 0.8f));
    const auto events = drain();
    ASSERT_EQ (events.size(), 2u);

    EXPECT_EQ (events[0].type, Type::prePickNoise);
    EXPECT_EQ (events[0].time, 100u);
    EXPECT_EQ (events[0].lead, 960);
    EXPECT_EQ (events[0].tag, 1u);
    EXPECT_EQ (events[0].sequence, 0u);
    EXPECT_EQ (events[0].note, 60);
    EXPECT_FLOAT_EQ (events[0].amount, 0.8f);

    EXPECT_EQ (events[1].type, Type::noteOn);
    EXPECT_EQ (events[1].time, 1060u);
    EXPECT_EQ (events[1].tag, 1u);
    EXPECT_EQ (events[1].articulation, Articulation::normalPick);
    EXPECT_FALSE (events[1].legato);
}

TEST_F (SchedulerTest, ArrivalCountsFromBlockStartAndNegativeOffsetIsZero)
{
    // Moving the clock to 5000 separates the block start from the offset. The note-off offset of
    // -20 counts as 0 and gives 5000 + 960 = 5960, and the sustain at offset 7 gives 5967. Both
    // are delayed by the same lead as notes, which keeps their spacing to them.
    playUntil (5000);
    ASSERT_TRUE (off (60, -20));
    ASSERT_TRUE (send (Type::sustain, 60, 7, 1.0f));
    const auto events = drain();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].type, Type::noteOff); // a note-off with nothing held is still queued
    EXPECT_EQ (events[0].time, 5960u);
    EXPECT_EQ (events[1].type, Type::sustain);
    EXPECT_EQ (events[1].time, 5967u);
}

TEST_F (SchedulerTest, TagsCountFromOneAfterEachReset)
{
    ASSERT_TRUE (on (60));
    ASSERT_TRUE (on (64, 500));
    // The counter holds the last tag handed out, so it reads 2 after two notes and the next note
    // would get 3. After a reset it is 0 and the first note gets 1 again.
    EXPECT_EQ (s->getNextNoteTag(), 2u);
    s->reset();
    ASSERT_TRUE (on (62));
    const auto events = drain();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[1].tag, 1u);
}

TEST_F (SchedulerTest, ZeroLeadMakesNoPrePickNoise)
{
    prePickMs = 0.0f;
    // The scheduler's latency and the fixture's pre-pick time both have to be 0. The notes below
    // meet the spacing, interval and release limits of the legato window, yet with no lead the
    // second note is due on arrival and there is no waiting time in which to change it. The three
    // events left are two notes and one note-off.
    ASSERT_TRUE (s->updateLatency (0.0f));
    legato = true;
    ASSERT_TRUE (on (60, 0));
    ASSERT_TRUE (on (62, 480));
    ASSERT_TRUE (off (60, 490));
    const auto events = drain();
    ASSERT_EQ (events.size(), 3u);
    for (const auto& e : events)
    {
        EXPECT_NE (e.type, Type::prePickNoise);
        EXPECT_NE (e.type, Type::cutPickNoise);
        EXPECT_FALSE (e.legato);
    }
}

TEST_F (SchedulerTest, PrePickLeadNeverExceedsTheLatency)
{
    // A new rate makes 20 ms 1920 samples; until the next settings take the
    // lookahead, the scheduler still runs with 960.
    s->setSampleRate (96000.0);
    PerformanceEvent e;
    e.type = Type::noteOn;
    e.note = 60;
    e.amount = 0.8f;
    // The event goes straight to scheduleEvent, with no latency update after the rate change, so
    // the pre-pick time asks for more samples than the latency allows.
    ASSERT_TRUE (s->scheduleEvent (e, 0, keySwitches));
    const auto events = drain();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].lead, 960);
    // The note is due at sample 960, so an unlimited lead of 1920 would ask for noise that starts
    // before the note has even arrived.
    EXPECT_EQ (events[0].time, 0u);
}

//==============================================================================
TEST_F (SchedulerTest, SameTimeEventsRunInPushOrderAndTimesAscend)
{
    std::mt19937 random (7);
    // 3000 events share 41 possible times, so ties are certain and the order within a tie is
    // really tested. The fixed seed repeats the same draw on each run.
    std::uniform_int_distribution<int> times (0, 40);
    size_t kept = 0;
    for (int i = 0; i < 3000; ++i)
    {
        PerformanceEvent e;
        // The first event is the earliest and is filtered out: the re-heap must
        // find a new first one.
        e.time = i == 0 ? 0 : (std::uint64_t) times (random);
        e.note = i % 128;
        kept += e.note % 3 != 0 ? 1 : 0;
        ASSERT_TRUE (s->push (e));
    }
    // Filtering re-heaps what remains; an event taken off before stays off.
    s->removeEventsIf ([] (const PerformanceEvent& e) { return e.note % 3 == 0; });
    const auto first = s->popEarliest();
    // Notes go from 0 to 127, so this predicate matches nothing and only the rebuilding of the
    // queue is exercised. The event popped above must not come back, which is why the size is one
    // less than kept.
    s->removeEventsIf ([] (const PerformanceEvent& e) { return e.note == 1000; });
    ASSERT_EQ (s->getQueueSize(), (int) kept - 1);

    auto events = drain();
    // The popped event goes back in front, so the loop also checks that it really was the
    // earliest.
    events.insert (events.begin(), first);
    ASSERT_EQ (events.size(), kept);
    for (size_t i = 1; i < events.size(); ++i)
    {
        const auto& a = events[i - 1];
        const auto& b = events[i];
        // The order is strict: earlier time first, and for equal times the lower sequence number,
        // which is the order of pushing.
        ASSERT_TRUE (a.time < b.time || (a.time == b.time && a.sequence < b.sequence)) << i;
        ASSERT_NE (b.note % 3, 0);
    }
}

TEST_F (SchedulerTest, FullQueueResetsAndRefusesTheEvent)
{
    // The clock is moved away from 0 so that the reset caused by the overflow can be seen in it.
    playUntil (4096);
    ASSERT_TRUE (on (60, 0)); // counts that the overflow must clear
    // Filling starts from the current size because the note above already takes two places.
    for (int i = s->getQueueSize(); i < PerformanceScheduler::queueCapacity; ++i)
    {
        PerformanceEvent e;
        e.time = (std::uint64_t) i;
        ASSERT_TRUE (s->push (e));
    }
    ASSERT_EQ (s->getQueueSize(), PerformanceScheduler::queueCapacity);

    PerformanceEvent extra;
    // An overflow does not merely drop the new event. It resets the whole scheduler, with clock,
    // tags, sequence numbers and held counts, so no half-finished performance is left without its
    // note-offs.
    EXPECT_FALSE (s->push (extra));
    EXPECT_TRUE (s->isEmpty());
    EXPECT_EQ (s->getCurrentTime(), 0u);
    EXPECT_EQ (s->getNextNoteTag(), 0u);
    EXPECT_EQ (s->getNextSequence(), 0u);
    EXPECT_EQ (s->getHeldCount (1, 60), 0);
}

TEST_F (SchedulerTest, NoteOnThatOverflowsReportsFalse)
{
    // One place stays free. The noise takes it and the note behind it overflows, so the reset must
    // remove the noise and the held count as well.
    for (int i = 0; i < PerformanceScheduler::queueCapacity - 1; ++i)
    {
        PerformanceEvent e;
        ASSERT_TRUE (s->push (e));
    }
    EXPECT_FALSE (on (60)); // its pre-pick noise fits, the note does not
    EXPECT_TRUE (s->isEmpty());
    EXPECT_EQ (s->getHeldCount (1, 60), 0);
}

//==============================================================================
// 48 kHz, 20 ms lead: 8 ms = 384 samples, the candidate deadline is 959 samples after arrival.
struct LegatoCase
{
    const char* name;
    // Offsets are in samples from the start of the block, at 48 kHz.
    int firstOffset, secondOffset, releaseOffset;
    int extraHeldNote;   // -1 none
    int secondNote;
    bool expectLegato;
};

class AutomaticLegato : public SchedulerTest, public ::testing::WithParamInterface<LegatoCase> {};

TEST_P (AutomaticLegato, QueuedNoteBecomesLegatoOnlyWithinTheWindow)
{
    const auto& c = GetParam();
    legato = true;
    // The extra note is held before the pair and not released, so two notes are down when the
    // second one of the pair arrives.
    if (c.extraHeldNote >= 0)
        ASSERT_TRUE (on (c.extraHeldNote, 0));
    ASSERT_TRUE (on (60, c.firstOffset));
    ASSERT_TRUE (on (c.secondNote, c.secondOffset));
    // Nothing has been drained, so the second note is still waiting in the queue when this release
    // arrives and its legato flag can still change.
    ASSERT_TRUE (off (60, c.releaseOffset));

    const auto* second = findQueued (Type::noteOn, c.secondNote);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->legato, c.expectLegato);

    const PerformanceEvent* cut = findQueued (Type::cutPickNoise, 60);
    if (c.expectLegato)
    {
        ASSERT_NE (cut, nullptr);
        // The cut belongs to the note that takes over, so it carries that note's tag, while its
        // note number is the one being left. No string has been chosen yet, hence -1. It takes
        // effect at the later of the release and the second arrival, without the lead added: 960
        // for offsets 480 and 960.
        EXPECT_EQ (cut->tag, second->tag);
        EXPECT_EQ (cut->string, -1);
        EXPECT_EQ (cut->time, (std::uint64_t) std::max (c.releaseOffset, c.secondOffset));
    }
    else
    {
        EXPECT_EQ (cut, nullptr);
    }

    // The pre-pick noise stays queued; only the cut shortens it.
    EXPECT_NE (findQueued (Type::prePickNoise, c.secondNote), nullptr);
}

// A second note arriving at 480 is due at 1440, so a release at 1439 still counts and one at 1440
// is too late. A gap of 240 samples between the notes is below the 384 that are needed. An
// interval of 5 semitones is accepted and one of 6 is not.
INSTANTIATE_TEST_SUITE_P (
    Cases, AutomaticLegato,
    ::testing::Values (LegatoCase { "releasedTenMsLater", 0, 480, 960, -1, 62, true },
                       LegatoCase { "releasedAtDeadline", 0, 480, 480 + 959, -1, 62, true },
                       LegatoCase { "releasedAfterDeadline", 0, 480, 480 + 960, -1, 62, false },
                       LegatoCase { "released25MsLater", 0, 480, 1680, -1, 62, false },
                       LegatoCase { "secondWithin8Ms", 0, 240, 480, -1, 62, false },
                       LegatoCase { "twoNotesHeld", 0, 480, 960, 64, 62, false },
                       LegatoCase { "intervalAboveFifth", 0, 480, 960, -1, 66, false },
                       LegatoCase { "intervalOfFifth", 0, 480, 960, -1, 65, true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (SchedulerTest, NoLegatoCandidateWhenLegatoIsOff)
{
    // These are the offsets of the case releasedTenMsLater, which becomes legato when the
    // fixture's legato switch is on.
    ASSERT_TRUE (on (60, 0));
    ASSERT_TRUE (on (62, 480));
    ASSERT_TRUE (off (60, 960));
    EXPECT_FALSE (findQueued (Type::noteOn, 62)->legato);
    EXPECT_EQ (countQueued (Type::cutPickNoise), 0);
}

TEST_F (SchedulerTest, ExplicitStringNoteAfterAHeldNoteIsLegatoAtOnce)
{
    legato = true;
    mode = manualMode;
    ASSERT_TRUE (on (50, 0));
    ASSERT_TRUE (on (2, 100)); // key switch: string 2
    // Note 52 is fret 2 of string 2, whose open note is 50. With the string known and note 50
    // still held, the flag is set on arrival and does not wait for a release.
    ASSERT_TRUE (on (52, 480));
    const auto* note = findQueued (Type::noteOn, 52);
    ASSERT_NE (note, nullptr);
    EXPECT_EQ (note->string, 2);
    EXPECT_TRUE (note->legato);
}

TEST_F (SchedulerTest, LegatoSlideTechniqueIsLegatoOnAnAutomaticString)
{
    ASSERT_TRUE (on (60, 0));
    // The technique key alone makes the note legato. The fixture's legato switch is not turned on
    // here, and note 60 is not released.
    ASSERT_TRUE (on (11, 10)); // technique key: legato / slide
    ASSERT_TRUE (on (62, 480));
    const auto* note = findQueued (Type::noteOn, 62);
    ASSERT_NE (note, nullptr);
    EXPECT_EQ (note->articulation, Articulation::legatoSlide);
    EXPECT_TRUE (note->legato);
}

//==============================================================================
TEST_F (SchedulerTest, TechniqueKeysSelectByPressOrderAndSwallowTheirNoteOffs)
{
    ASSERT_TRUE (on (15, 0));
    EXPECT_TRUE (s->isEmpty()); // a technique key makes no event
    EXPECT_EQ (s->currentArticulation (1, 60, 0.5f), Articulation::slap);

    // The key pressed last decides. When key 16 is released, key 15 is still down and takes over
    // again; once both are up, the normal pick returns.
    ASSERT_TRUE (on (16, 1));
    EXPECT_EQ (s->currentArticulation (1, 60, 0.5f), Articulation::pop);

    ASSERT_TRUE (off (16, 2));
    EXPECT_TRUE (s->isEmpty()); // swallowed
    EXPECT_EQ (s->currentArticulation (1, 60, 0.5f), Articulation::slap);

    ASSERT_TRUE (on (60, 3));
    EXPECT_EQ (findQueued (Type::noteOn, 60)->articulation, Articulation::slap);

    ASSERT_TRUE (off (15, 4));
    EXPECT_EQ (countQueued (Type::noteOff), 0);
    EXPECT_EQ (s->currentArticulation (1, 60, 0.5f), Articulation::normalPick);

    // Other channels are untouched.
    ASSERT_TRUE (send (Type::noteOn, 15, 5, 0.8f, 2));
    EXPECT_EQ (s->currentArticulation (1, 60, 0.5f), Articulation::normalPick);
    EXPECT_EQ (s->currentArticulation (2, 60, 0.5f), Articulation::slap);
}

TEST_F (SchedulerTest, ReleasingAnOlderKeyKeepsTheNewerOne)
{
    ASSERT_TRUE (on (15, 0));
    ASSERT_TRUE (on (16, 0));
    ASSERT_TRUE (off (15, 0));
    EXPECT_EQ (s->currentArticulation (1, 60, 0.5f), Articulation::pop);
    // Key 8 wins over 16 although its number is lower, because the order of pressing counts and
    // not the pitch.
    ASSERT_TRUE (on (8, 0));
    EXPECT_EQ (s->currentArticulation (1, 60, 0.5f), Articulation::lightMute);
}

TEST_F (SchedulerTest, TechniqueNoteOffStillSwallowedAfterKeysAreSwitchedOff)
{
    ASSERT_TRUE (on (15, 0));
    // Switching the keys off drops their articulation at once but keeps the count of note-offs
    // still to be swallowed. Otherwise the release of key 15 would reach the queue as a note-off
    // for a note that was never played.
    test::setArticulationSettings (*s, false, 0, 48, 90, 115, false);
    EXPECT_EQ (s->currentArticulation (1, 60, 0.5f), Articulation::normalPick);

    ASSERT_TRUE (off (15, 1));
    EXPECT_TRUE (s->isEmpty());

    // With keys off, notes 8 .. 17 are ordinary notes (and then out of a guitar's range).
    mode = freeMode;
    ASSERT_TRUE (on (15, 2));
    EXPECT_NE (findQueued (Type::noteOn, 15), nullptr);
}

TEST_F (SchedulerTest, AllNotesOffClearsKeysButKeepsSuppressedNoteOffs)
{
    ASSERT_TRUE (on (15, 0));
    ASSERT_TRUE (on (60, 0));
    ASSERT_TRUE (send (Type::allNotesOff, 60, 1, 0.0f));
    EXPECT_EQ (s->getHeldCount (1, 60), 0);
    EXPECT_EQ (s->currentArticulation (1, 60, 0.5f), Articulation::normalPick);
    EXPECT_EQ (countQueued (Type::allNotesOff), 1);

    // The queue already holds other events, so the swallowed note-off shows as an unchanged size
    // rather than an empty queue.
    const int before = s->getQueueSize();
    ASSERT_TRUE (off (15, 2));
    EXPECT_EQ (s->getQueueSize(), before);
    // The count set by pressing key 15 survived the all-notes-off and is used up by this one
    // release, so a later note-off for 15 would no longer be swallowed.
    EXPECT_EQ (s->getNoteOffSuppress (1, 15), 0);
}

TEST_F (SchedulerTest, ArticulationSettingsApplyWithoutTechniqueKeys)
{
    // The settings use thresholds 90 and 115 on the 0 to 127 velocity scale. Velocity 100 lies
    // between them and gives slap, 120 lies above both and gives pop, and 50 stays a normal pick.
    test::setArticulationSettings (*s, true, 0, 48, 90, 115, true);
    ASSERT_TRUE (on (60, 0, 100.0f / 127.0f));
    ASSERT_TRUE (on (64, 0, 120.0f / 127.0f));
    ASSERT_TRUE (on (67, 0, 50.0f / 127.0f));
    EXPECT_EQ (findQueued (Type::noteOn, 60)->articulation, Articulation::slap);
    EXPECT_EQ (findQueued (Type::noteOn, 64)->articulation, Articulation::pop);
    EXPECT_EQ (findQueued (Type::noteOn, 67)->articulation, Articulation::normalPick);
}

TEST_F (SchedulerTest, UnknownRequestedArticulationBecomesNormalPick)
{
    for (int code : { 42, -3, 11 })
    {
        PerformanceEvent e;
        e.type = Type::noteOn;
        e.note = 60;
        e.amount = 0.5f;
        e.articulation = code;
        // The scheduler writes the articulation it settled on back into the caller's event, which
        // is what the next line reads.
        ASSERT_TRUE (schedule (e, 0)); // the fixture plays automatic allocation
        EXPECT_EQ (e.articulation, Articulation::normalPick) << code;
    }
    EXPECT_EQ (s->articulationFor (Articulation::slap, 1, 60, 0.5f), Articulation::slap);
}

//==============================================================================
TEST_F (SchedulerTest, ManualKeySwitchSendsTheNextNoteToItsString)
{
    mode = manualMode;
    // The key switch makes no event; it only stores a string for the next note on this channel.
    // Note 60 then takes string 3 and clears the stored choice, so note 62 gets -1, automatic,
    // again.
    ASSERT_TRUE (on (3, 0));
    EXPECT_TRUE (s->isEmpty());
    EXPECT_EQ (s->getPendingString (1), 3);

    ASSERT_TRUE (off (3, 1));
    EXPECT_TRUE (s->isEmpty()); // swallowed

    ASSERT_TRUE (on (60, 2));
    EXPECT_EQ (findQueued (Type::noteOn, 60)->string, 3);
    EXPECT_EQ (s->getPendingString (1), -1);

    ASSERT_TRUE (on (62, 3)); // consumed: the next one is automatic again
    EXPECT_EQ (findQueued (Type::noteOn, 62)->string, -1);
}

TEST_F (SchedulerTest, KeySwitchesBeyondTheStringCountAreOrdinaryNotes)
{
    mode = manualMode;
    keySwitches = { 0, 1, 2, 3, 4, 5, 60, 7 }; // slot 6 lies beyond six strings
    ASSERT_TRUE (on (60, 0));
    EXPECT_NE (findQueued (Type::noteOn, 60), nullptr);
}

TEST_F (SchedulerTest, KeySwitchTakesPriorityOverTechniqueKey)
{
    mode = manualMode;
    keySwitches = { 15, 1, 2, 3, 4, 5, 6, 7 };
    // Note 15 is both the switch for string 0 and the slap key. The switch is looked up first and
    // consumes the note, so no technique is set.
    ASSERT_TRUE (on (15, 0));
    EXPECT_EQ (s->getPendingString (1), 0);
    EXPECT_EQ (s->currentArticulation (1, 60, 0.5f), Articulation::normalPick);
}

TEST_F (SchedulerTest, AutoOrFreeNoteOnClearsAPendingString)
{
    mode = manualMode;
    ASSERT_TRUE (on (4, 0));
    mode = autoMode;
    // The automatic note discards the string chosen earlier. If it stayed, it would apply
    // unexpectedly to the first note after a return to manual mode.
    ASSERT_TRUE (on (60, 1));
    EXPECT_EQ (s->getPendingString (1), -1);
    mode = manualMode;
    ASSERT_TRUE (on (62, 2));
    EXPECT_EQ (findQueued (Type::noteOn, 62)->string, -1);
}

//==============================================================================
struct RangeCase
{
    // A string of -1 leaves the choice to the scheduler.
    int mode, note, string;
    bool accepted;
};

class RangeRules : public SchedulerTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P (RangeRules, OutOfRangeNotesAreDroppedExceptInFreeMode)
{
    // Six-string standard guitar: open notes 40 45 50 55 59 64, 24 frets each.
    const auto& c = GetParam();
    mode = c.mode;
    PerformanceEvent e;
    e.type = Type::noteOn;
    e.note = c.note;
    e.string = c.string;
    e.amount = 0.7f;
    // True here means that the queue did not overflow, not that the note was accepted: a note out
    // of range also returns true. Acceptance shows in the queue size, the held count and the tag,
    // and a dropped note must leave all three untouched.
    ASSERT_TRUE (schedule (e, 0));
    EXPECT_EQ (s->getQueueSize(), c.accepted ? 2 : 0);
    EXPECT_EQ (s->getHeldCount (1, c.note), c.accepted ? 1 : 0);
    EXPECT_EQ (s->getNextNoteTag(), c.accepted ? 1u : 0u);
}

// With any string allowed, the range runs from 40 to 64 + 24 = 88. A fixed string has its own
// range: 45 is below string 5, which starts at 64, and 74 is above string 0, which ends at 40 + 24
// = 64. String 6 does not exist on six strings. Free mode skips these checks, even for string 7.
INSTANTIATE_TEST_SUITE_P (Cases, RangeRules,
                          ::testing::Values (RangeCase { autoMode, 39, -1, false }, RangeCase { autoMode, 40, -1, true },
                                             RangeCase { autoMode, 88, -1, true }, RangeCase { autoMode, 89, -1, false },
                                             RangeCase { autoMode, 45, 5, false }, RangeCase { autoMode, 64, 5, true },
                                             RangeCase { autoMode, 60, 6, false }, RangeCase { autoMode, 74, 0, false },
                                             RangeCase { freeMode, 39, -1, true }, RangeCase { freeMode, 45, 5, true },
                                             RangeCase { freeMode, 120, 7, true }),
                          [] (const auto& info) {
                              const auto& c = info.param;
                              // Test names may hold only letters, digits and underscores, so a
                              // string of -1 is written as Any. Each row needs a name of its own.
                              return std::string (c.mode == freeMode ? "free" : "auto") + "Note"
                                   + std::to_string (c.note) + "String" + (c.string < 0 ? "Any" : std::to_string (c.string));
                          });

TEST_F (SchedulerTest, ManualKeySwitchedNoteOutsideItsStringIsDropped)
{
    mode = manualMode;
    ASSERT_TRUE (on (5, 0));
    ASSERT_TRUE (on (45, 1)); // string 5 starts at 64
    EXPECT_TRUE (s->isEmpty());
    // The dropped note still uses up the key switch, so the next note is not sent to string 5.
    EXPECT_EQ (s->getPendingString (1), -1);
}

//==============================================================================
TEST_F (SchedulerTest, StopEventsMoveForwardOnlyForTheirChannelAndNote)
{
    ASSERT_TRUE (s->pushStopEvent (11, 5000, 1, 60));
    ASSERT_TRUE (s->pushStopEvent (12, 5000, 1, 62));
    ASSERT_TRUE (s->pushStopEvent (13, 5000, 2, 60));
    ASSERT_TRUE (s->pushStopEvent (14, 1000, 1, 60));

    // Only stops on channel 1 for note 60 that lie later than 2000 are pulled forward. Tag 11
    // moves from 5000 to 2000, tag 14 stays at 1000, and tags 12 and 13 differ in note or channel
    // and stay at 5000.
    s->advanceStopEvents (1, 2000, 60);
    auto events = drain();
    ASSERT_EQ (events.size(), 4u);
    EXPECT_EQ (events[0].tag, 14u); // earlier than the new time: unchanged
    EXPECT_EQ (events[0].time, 1000u);
    EXPECT_EQ (events[1].tag, 11u);
    EXPECT_EQ (events[1].time, 2000u);
    EXPECT_EQ (events[1].type, Type::stopTag);
    EXPECT_EQ (events[1].string, -1);
    EXPECT_EQ (events[2].time, 5000u);
    EXPECT_EQ (events[3].time, 5000u);

    ASSERT_TRUE (s->pushStopEvent (21, 5000, 1, 60));
    ASSERT_TRUE (s->pushStopEvent (22, 6000, 1, 64));
    s->advanceStopEvents (1, 3000, -1); // any note
    events = drain();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].time, 3000u);
    EXPECT_EQ (events[1].time, 3000u);

    // The last queued stop moved before all the others comes out first.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE (s->pushStopEvent (100 + (std::uint64_t) i, 1000 + (std::uint64_t) i, 2, 60));
    // This stop is pushed last with the latest time, then moved to 500, ahead of the other twenty.
    // Changing times inside the queue breaks its order, so it has to be rebuilt before the next
    // event is taken out.
    ASSERT_TRUE (s->pushStopEvent (99, 9000, 1, 60));
    s->advanceStopEvents (1, 500, -1);
    events = drain();
    ASSERT_EQ (events.size(), 21u);
    EXPECT_EQ (events[0].tag, 99u);
    EXPECT_EQ (events[0].time, 500u);
    for (size_t i = 1; i < events.size(); ++i)
        EXPECT_EQ (events[i].time, 1000u + i - 1);
}

TEST_F (SchedulerTest, ResetControllersClearsPendingStringAndTechniqueKeys)
{
    mode = manualMode;
    ASSERT_TRUE (on (2, 0));
    ASSERT_TRUE (on (14, 0));
    ASSERT_TRUE (send (Type::resetControllers, 60, 0, 0.0f));
    EXPECT_EQ (s->getPendingString (1), -1);
    EXPECT_EQ (s->currentArticulation (1, 60, 0.5f), Articulation::normalPick);
    // The event is queued as well as acted on, so whoever drains the queue receives it too.
    EXPECT_EQ (countQueued (Type::resetControllers), 1);
}

TEST_F (SchedulerTest, StrumModeNotesFormTheChordWithoutReachingTheQueue)
{
    test::setStrumSettings (*s, true, 40.0f, 4242u, true, 0.5f);
    // In strum mode a note is counted as held but neither its note-on nor its note-off is queued.
    // Note 39 is below the lowest open note, 40, and is not counted at all.
    ASSERT_TRUE (on (60, 0));
    ASSERT_TRUE (on (39, 0)); // below the instrument: not held
    EXPECT_EQ (s->getHeldCount (1, 60), 1);
    EXPECT_EQ (s->getHeldCount (1, 39), 0);
    ASSERT_TRUE (off (60, 1));
    ASSERT_TRUE (off (61, 1)); // nothing held: dropped
    EXPECT_EQ (s->getHeldCount (1, 60), 0);
    EXPECT_TRUE (s->isEmpty());

    // Note 89 lies one above the highest playable note, 88. Pressing it marks one note-off to be
    // swallowed, and the release takes that mark away.
    ASSERT_TRUE (on (89, 2)); // a strum key is consumed, and so is its note-off
    EXPECT_EQ (s->getNoteOffSuppress (1, 89), 1);
    ASSERT_TRUE (off (89, 3));
    EXPECT_EQ (s->getNoteOffSuppress (1, 89), 0);
}

TEST_F (SchedulerTest, ResetKeepsSettingsAndClearsThePerformance)
{
    // Layout, strum time, dynamics and seed differ from what a new scheduler holds, so a reset
    // that went back to the defaults would show in the checks below.
    test::setStringLayout (*s, 1, 7);
    test::setArticulationSettings (*s, true, 1, 52, 90, 115, true);
    test::setStrumSettings (*s, false, 55.0f, 99u, true, 0.25f);
    mode = manualMode;
    playUntil (12345);
    ASSERT_TRUE (on (15, 0));
    ASSERT_TRUE (on (3, 0));
    ASSERT_TRUE (on (60, 0));

    s->reset();
    EXPECT_TRUE (s->isEmpty());
    EXPECT_EQ (s->getCurrentTime(), 0u);
    EXPECT_EQ (s->getNextSequence(), 0u);
    EXPECT_EQ (s->getNextNoteTag(), 0u);
    EXPECT_EQ (s->getHeldCount (1, 60), 0);
    EXPECT_EQ (s->getNoteOffSuppress (1, 15), 0);
    EXPECT_EQ (s->getPendingString (1), -1);
    // A fret of -1 marks a string with no note in the chord.
    for (int fret : s->getChordFrets (1))
        EXPECT_EQ (fret, -1);

    EXPECT_EQ (s->getSampleRate(), 48000.0);
    EXPECT_EQ (s->getLatency(), 960);
    EXPECT_EQ (s->getGuitarRange(), 1);
    EXPECT_EQ (s->getStringCount(), 7);
    EXPECT_EQ (s->getStrumTime(), 55.0f);
    EXPECT_EQ (s->getStrumDynamics(), 0.25f);
    EXPECT_EQ (s->getSeed(), 99u);
    // The seed is locked, so the reset starts the random state from the seed alone, without the
    // reseed counter.
    EXPECT_EQ (s->getStrumRandom(), PerformanceScheduler::reseedHash (99u));
    // Articulation settings survive: split mode gives pop above the split note.
    EXPECT_EQ (s->currentArticulation (1, 60, 0.5f), Articulation::pop);
    // The split note is 52, so note 50 lies below it and gives slap, while note 60 above gives pop
    // at the same velocity.
    EXPECT_EQ (s->currentArticulation (1, 50, 0.5f), Articulation::slap);
}

} // namespace
} // namespace pg
