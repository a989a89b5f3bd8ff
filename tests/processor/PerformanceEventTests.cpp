/*
 * Sends MIDI through processBlock and checks which performance events come out, at which sample
 * and with which values. The fixture runs the blocks and its recorder, attached as event listener,
 * collects the events. Notes and controllers run one lead of 960 samples after they arrive, so a
 * test has to run more blocks before it looks at the recorder.
 */
#include "PerformanceTestSupport.h"

#include "engine/common/Articulation.h"

#include <cmath>

namespace pg::test
{
namespace
{

using Type = PerformanceEvent::Type;

class MidiIntake : public PerformanceFixture {};

TEST_F (MidiIntake, NoteOnAtOffsetReachesTheEngineOneLeadLater)
{
    processOne (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 100, 512);
    processOne (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 64), 300, 512);
    // The second note is due at 512 + 300 + 960 = 1772, while the two blocks so far end at 1024.
    for (int i = 0; i < 4; ++i)
        process (512);

    const auto noises = recorder.ofType (Type::prePickNoise);
    const auto notes = recorder.ofType (Type::noteOn);
    ASSERT_EQ (noises.size(), 2u);
    ASSERT_EQ (notes.size(), 2u);

    // The noise starts where the message arrived, the note one lead later.
    EXPECT_EQ (noises[0].sample, 100u);
    // The noise carries the distance to its note in samples.
    EXPECT_EQ (noises[0].event.lead, lead);
    EXPECT_EQ (notes[0].sample, 100u + lead);
    EXPECT_EQ (notes[0].event.note, 60);
    EXPECT_EQ (notes[0].event.channel, 1);
    EXPECT_FLOAT_EQ (notes[0].event.amount, 100.0f / 127.0f);
    EXPECT_EQ (notes[0].event.string, -1);
    EXPECT_EQ (notes[0].event.articulation, Articulation::normalPick);

    EXPECT_EQ (noises[1].sample, 512u + 300u);
    EXPECT_EQ (notes[1].sample, 512u + 300u + lead);
    EXPECT_EQ (notes[1].event.channel, 2);
    // The shared tag is what ties a noise to the note it belongs to.
    EXPECT_EQ (notes[1].event.tag, noises[1].event.tag);
}

TEST_F (MidiIntake, ChannelMessagesBecomeTheirEvents)
{
    struct Case
    {
        juce::MidiMessage message;
        int type;
        float amount;
    };
    // A note-on with velocity 0 is a note-off by the MIDI standard, and the release velocity 90 is
    // dropped. The wheel maps as (value - 8192) / 8192 * 2, so 0 gives -2 and the top value 16383
    // stops just short of 2. The pedal counts as down from 64 on.
    const Case cases[] = {
        { juce::MidiMessage::noteOn (3, 60, (juce::uint8) 0), Type::noteOff, 0.0f },
        { juce::MidiMessage::noteOff (3, 62, (juce::uint8) 90), Type::noteOff, 0.0f },
        { juce::MidiMessage::pitchWheel (3, 0), Type::pitchBend, -2.0f },
        { juce::MidiMessage::pitchWheel (3, 8192), Type::pitchBend, 0.0f },
        { juce::MidiMessage::pitchWheel (3, 16383), Type::pitchBend, 2.0f * 8191.0f / 8192.0f },
        { juce::MidiMessage::controllerEvent (3, 64, 63), Type::sustain, 0.0f },
        { juce::MidiMessage::controllerEvent (3, 64, 64), Type::sustain, 1.0f },
        { juce::MidiMessage::controllerEvent (3, 64, 127), Type::sustain, 1.0f },
        { juce::MidiMessage::controllerEvent (3, 120, 0), Type::allSoundOff, 0.0f },
        { juce::MidiMessage::controllerEvent (3, 121, 0), Type::resetControllers, 0.0f },
        { juce::MidiMessage::controllerEvent (3, 123, 0), Type::allNotesOff, 0.0f },
    };

    for (const auto& c : cases)
    {
        recorder.events.clear();
        // The clock runs on from case to case, so the due time is reckoned from this block's
        // start. Offset 10 plus 960 falls in the second block; the third would show a stray extra
        // event.
        const auto start = processOne (c.message, 10, 512);
        process (512);
        process (512);
        ASSERT_EQ (recorder.events.size(), 1u) << c.message.getDescription();
        const auto& e = recorder.events[0];
        EXPECT_EQ (e.event.type, c.type) << c.message.getDescription();
        EXPECT_NEAR (e.event.amount, c.amount, 1.0e-6f) << c.message.getDescription();
        EXPECT_EQ (e.event.channel, 3);
        EXPECT_EQ (e.sample, start + 10u + lead);
    }
    EXPECT_NEAR (2.0f * 8191.0f / 8192.0f, 1.99976f, 1.0e-5f);
}

TEST_F (MidiIntake, OtherMessagesScheduleNothing)
{
    const juce::MidiMessage ignored[] = {
        juce::MidiMessage::controllerEvent (1, 7, 100), juce::MidiMessage::programChange (1, 4),
        juce::MidiMessage::aftertouchChange (1, 60, 30), juce::MidiMessage::channelPressureChange (1, 30),
        juce::MidiMessage::midiClock(), juce::MidiMessage::midiStart(),
        juce::MidiMessage::controllerEvent (1, 1, 64),
    };
    juce::MidiBuffer midi;
    for (const auto& m : ignored)
        midi.addEvent (m, 5);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 6); // still scheduled after them
    process (midi, 512);
    for (int i = 0; i < 3; ++i)
        process (512);

    // Both events belong to the one note-on. Anything scheduled for the seven messages before it
    // would raise the count.
    ASSERT_EQ (recorder.events.size(), 2u);
    EXPECT_EQ (recorder.events[0].event.type, Type::prePickNoise);
    EXPECT_EQ (recorder.events[1].event.type, Type::noteOn);
}

TEST_F (MidiIntake, OverflowResetsThePerformanceAndDropsTheRestOfTheBlock)
{
    for (int i = 0; i < 10; ++i)
        process (512);
    // The clock has to be well past zero first, or the restart could not be told from normal
    // running. Without a reset it would read 5632 after the next block.
    ASSERT_EQ (processor->getScheduler().getCurrentTime(), 5120u);

    // Each note-on queues two events, so the 4097th overflows the 8192-event queue.
    juce::MidiBuffer midi;
    for (int i = 0; i < 4097; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 40 + i % 48, (juce::uint8) 100), i % 512);
    // MidiBuffer sorts by sample and keeps the order of adding within a sample, so the pedal at
    // 511 comes after the last note and thus after the overflow.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 511);
    process (midi, 512);

    // The clock restarted with the reset and advanced by this block only.
    EXPECT_EQ (processor->getScheduler().getCurrentTime(), 512u);
    EXPECT_TRUE (processor->getScheduler().isEmpty());

    // Nothing from before the overflow (and not the pedal after it) ever sounds.
    recorder.events.clear();
    // These blocks carry the restarted clock from 512 to 2560, past 511 + 960 = 1471, where the
    // pedal would be due had it been kept.
    for (int i = 0; i < 4; ++i)
        process (512);
    EXPECT_TRUE (recorder.events.empty());

    // And the instrument plays on normally.
    processOne (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0, 512);
    for (int i = 0; i < 3; ++i)
        process (512);
    ASSERT_EQ (recorder.ofType (Type::noteOn).size(), 1u);
    // The note came in at offset 0 with the clock at 512 + 4 * 512 = 2560.
    EXPECT_EQ (recorder.ofType (Type::noteOn)[0].sample, 2560u + lead);
}

TEST_F (MidiIntake, EventsAtTheSameSampleRunInArrivalOrder)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 20);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 0), 20);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 20);
    process (midi, 512);
    // The events are due at 20 + 960 = 980, inside this block, which covers 512 to 1535.
    process (1024);
    ASSERT_EQ (recorder.events.size(), 3u);
    EXPECT_EQ (recorder.events[0].event.type, Type::sustain);
    EXPECT_EQ (recorder.events[1].event.type, Type::pitchBend);
    EXPECT_EQ (recorder.events[2].event.type, Type::sustain);
    // The pedal goes down and up within one sample, so a swapped order would leave it held.
    EXPECT_EQ (recorder.events[2].event.amount, 0.0f);
    for (const auto& e : recorder.events)
        EXPECT_EQ (e.sample, 20u + lead);
}

TEST_F (MidiIntake, ReportedLatencyFollowsTheLead)
{
    // The reported figure is the lead plus a fixed 128 samples: 960 + 128 = 1088 by default, and
    // 80 ms gives 3840 + 128 = 3968.
    EXPECT_EQ (processor->getPendingLatency(), lead + 128);

    struct Case { float ms; int latency; };
    for (const auto c : { Case { 0.0f, 128 }, Case { 80.0f, 3968 }, Case { 1.0f, 48 + 128 } })
    {
        processor->setParameterValue ("prePickMs", c.ms);
        // A changed lead is taken up when a block runs. The scheduler's own latency leaves out the
        // 128, which is why it is added below.
        process (512);
        EXPECT_EQ (processor->getScheduler().getLatency() + 128, c.latency);
        EXPECT_EQ (processor->getPendingLatency(), c.latency);
    }
}

TEST_F (MidiIntake, TechniqueKeyForcesSlapOnTheNextNote)
{
    processor->setParameterValue ("techniqueEnabled", 1.0f);
    juce::MidiBuffer midi;
    // With techniques enabled, note 15 is a key and not a pitch. It is still held when note 60
    // arrives one sample later, and neither its press nor its release reaches the engine as a
    // note.
    midi.addEvent (juce::MidiMessage::noteOn (1, 15, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 1);
    midi.addEvent (juce::MidiMessage::noteOff (1, 15), 2);
    process (midi, 512);
    process (1024);

    const auto notes = recorder.ofType (Type::noteOn);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].event.articulation, Articulation::slap);
    EXPECT_TRUE (recorder.ofType (Type::noteOff).empty());
}

} // namespace
} // namespace pg::test
