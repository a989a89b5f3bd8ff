#include "AllocationCounter.h"
#include "PerformanceTestSupport.h"

#include "engine/common/Articulation.h"

#include <cmath>

namespace pg::test
{
namespace
{

using Type = PerformanceEvent::Type;
using Frets = std::array<int, maxStrings>;
const Frets noChord { -1, -1, -1, -1, -1, -1, -1, -1 };
const Frets cMajorFrets { -1, 3, 2, 0, 1, 0, -1, -1 };

class StrumPlaying : public PerformanceFixture
{
protected:
    void SetUp() override
    {
        PerformanceFixture::SetUp();
        processor->setParameterValue ("strumMode", 1.0f);
        process (blockSize); // the mode change resets the performance
    }

    Frets shownFrets() const
    {
        Frets frets;
        for (int i = 0; i < maxStrings; ++i)
            frets[(size_t) i] = processor->strumFrets[(size_t) i].load();
        return frets;
    }

    static void addChord (juce::MidiBuffer& midi, int channel, std::initializer_list<int> notes, int offset)
    {
        for (int n : notes)
            midi.addEvent (juce::MidiMessage::noteOn (channel, n, (juce::uint8) 90), offset++);
    }
};

TEST_F (StrumPlaying, HeldChordAndStrumKeyReachTheEngineAsTimedStrikes)
{
    juce::MidiBuffer midi;
    addChord (midi, 1, { 48, 52, 55, 60, 64 }, 10);
    midi.addEvent (juce::MidiMessage::noteOn (1, 89, (juce::uint8) 64), 100);
    const auto start = process (midi, blockSize);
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
    const double span = std::exp2 (0.5 * 2.0 * (0.5 - velocity)) * 40.0 * 48.0;
    const std::uint64_t first = start + 100 + lead;
    const int expectedNotes[] = { 64, 60, 55, 52, 48 };
    for (int i = 0; i < 5; ++i)
    {
        const auto& strike = strikes[(size_t) i];
        EXPECT_EQ (strike.event.string, 5 - i);
        EXPECT_EQ (strike.event.note, expectedNotes[i]);
        EXPECT_EQ (strike.event.fretPosition, (float) cMajorFrets[(size_t) (5 - i)]);
        EXPECT_EQ (strike.event.channel, 1);
        EXPECT_EQ (strike.event.articulation, Articulation::normalPick);
        EXPECT_EQ (strike.sample, strike.event.time) << "executed at its own sample";
        const double j = i / 5.0;
        EXPECT_NEAR ((double) (strike.sample - first), (0.18 * j * j + 0.82 * j) * span, 0.006 * span + 0.5);
        if (i > 0)
            EXPECT_GT (strike.sample, strikes[(size_t) i - 1].sample);
        EXPECT_EQ (noises[(size_t) i].event.tag, strike.event.tag);
        EXPECT_EQ (noises[(size_t) i].sample + lead, strike.sample);
    }
    EXPECT_EQ (strikes.front().sample, first);
}

TEST_F (StrumPlaying, ReleasedChordNoteIsStoppedOneLeadLaterAndLeavesTheDisplay)
{
    juce::MidiBuffer midi;
    addChord (midi, 1, { 48, 52, 55, 60, 64 }, 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 91, (juce::uint8) 100), 20);
    process (midi, blockSize);
    for (int i = 0; i < 6; ++i)
        process (blockSize);
    const auto strikes = recorder.ofType (Type::strumStrike);
    ASSERT_EQ (strikes.size(), 5u);
    ASSERT_TRUE (recorder.ofType (Type::stopTag).empty());

    const auto releasedAt = processOne (juce::MidiMessage::noteOff (1, 52), 30, blockSize) + 30;
    EXPECT_EQ (shownFrets(), (Frets { -1, 3, -1, 0, 1, 0, -1, -1 }));
    for (int i = 0; i < 3; ++i)
        process (blockSize);
    auto stops = recorder.ofType (Type::stopTag);
    ASSERT_EQ (stops.size(), 1u);
    EXPECT_EQ (strikes[1].event.note, 52);
    EXPECT_EQ (stops[0].event.tag, strikes[1].event.tag);
    EXPECT_EQ (stops[0].sample, releasedAt + lead);
    EXPECT_TRUE (recorder.ofType (Type::noteOff).empty());

    // All notes off stops the rest and clears the chord.
    processOne (juce::MidiMessage::allNotesOff (1), 0, blockSize);
    for (int i = 0; i < 3; ++i)
        process (blockSize);
    EXPECT_EQ (recorder.ofType (Type::stopTag).size(), 5u);
    EXPECT_EQ (shownFrets(), noChord);
}

TEST_F (StrumPlaying, DisplayFollowsTheChannelWhoseChordWasPlayed)
{
    // Changing the allocation mode resets the performance, so it is set first.
    processor->setParameterValue ("techniqueEnabled", 1.0f);
    processor->setParameterValue ("allocationMode", 1.0f);
    process (blockSize);
    juce::MidiBuffer first;
    addChord (first, 1, { 52, 55, 59 }, 0);
    addChord (first, 3, { 48, 52, 55, 60, 64 }, 10);
    first.addEvent (juce::MidiMessage::noteOn (3, 89, (juce::uint8) 100), 20);
    process (first, blockSize);
    EXPECT_EQ (shownFrets(), cMajorFrets);

    // A strum on channel 1 shows channel 1's chord.
    processOne (juce::MidiMessage::noteOn (1, 91, (juce::uint8) 100), 0, blockSize);
    EXPECT_EQ (shownFrets(), (Frets { -1, -1, 2, 0, 0, -1, -1, -1 }));
}

// On a bass the key-switch notes (0 to 39) overlap the chord notes. In manual
// allocation a note that selects a string is no chord note, even when the same
// note is held in the channel's chord; a key switch in a slot beyond the string
// count is an ordinary note.
TEST_F (StrumPlaying, KeySwitchNotesLeaveTheDisplayAlone)
{
    processor->selectGuitarRange (2); // E A D G
    processor->setParameterValue ("allocationMode", 1.0f);
    process (blockSize);
    juce::MidiBuffer chords;
    addChord (chords, 1, { 35, 40 }, 0);
    addChord (chords, 3, { 31, 36, 41 }, 10);
    chords.addEvent (juce::MidiMessage::noteOn (3, 89, (juce::uint8) 100), 20);
    process (chords, blockSize);
    const Frets channelThree = shownFrets();
    ASSERT_NE (channelThree, noChord);

    // Slot 4 is not used by four strings: its note joins channel 1's chord.
    processor->keySwitches.setKeySwitch (4, 38);
    processOne (juce::MidiMessage::noteOn (1, 38, (juce::uint8) 90), 0, blockSize);
    const Frets channelOne = shownFrets();
    EXPECT_NE (channelOne, channelThree);
    EXPECT_NE (channelOne, noChord);

    processOne (juce::MidiMessage::noteOn (3, 89, (juce::uint8) 100), 0, blockSize);
    ASSERT_EQ (shownFrets(), channelThree);

    // Slot 3 (the last string) now selects a string with a note channel 1 holds.
    processor->keySwitches.setKeySwitch (3, 35);
    processOne (juce::MidiMessage::noteOn (1, 35, (juce::uint8) 90), 0, blockSize);
    EXPECT_EQ (shownFrets(), channelThree);
}

TEST_F (StrumPlaying, StrumKeyWithNoChordStrikesTheOpenStringsMuted)
{
    processOne (juce::MidiMessage::noteOn (2, 91, (juce::uint8) 127), 0, blockSize);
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
        EXPECT_EQ (stops[i].sample, strikes[i].sample + 2400);
    }
    EXPECT_EQ (shownFrets(), noChord);
}

TEST (StrumAllocation, StrummingThroughTheProcessorAllocatesNothing)
{
    auto processor = std::make_unique<PvmsProcessor>();
    processor->prepareToPlay (48000.0, 512);
    processor->setParameterValue ("strumMode", 1.0f);
    juce::AudioBuffer<float> buffer (2, 512);

    std::vector<juce::MidiBuffer> patterns (4);
    for (int n : { 48, 52, 55, 60, 64, 67 })
    {
        patterns[0].addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), n);
        patterns[2].addEvent (juce::MidiMessage::noteOff (1, n), n);
        patterns[2].addEvent (juce::MidiMessage::noteOn (2, n - 5, (juce::uint8) 80), n + 100);
    }
    patterns[0].addEvent (juce::MidiMessage::noteOn (1, 89, (juce::uint8) 110), 200);
    patterns[1].addEvent (juce::MidiMessage::noteOn (1, 91, (juce::uint8) 40), 10);
    patterns[1].addEvent (juce::MidiMessage::noteOn (2, 89, (juce::uint8) 70), 300);
    patterns[1].addEvent (juce::MidiMessage::noteOff (1, 89), 400);
    patterns[3].addEvent (juce::MidiMessage::noteOn (2, 91, (juce::uint8) 127), 0);
    patterns[3].addEvent (juce::MidiMessage::allNotesOff (2), 100);
    patterns[3].addEvent (juce::MidiMessage::controllerEvent (1, 121, 0), 200);

    auto run = [&] (int block) {
        juce::MidiBuffer midi = patterns[(size_t) (block % 4)];
        const ScopedAllocationCount counter;
        processor->processBlock (buffer, midi);
        return counter.count();
    };

    for (int block = 0; block < 8; ++block)
        run (block); // warm-up

    std::size_t total = 0;
    for (int block = 0; block < 200; ++block)
        total += run (block);
    EXPECT_EQ (total, 0u);
}

} // namespace
} // namespace pg::test
