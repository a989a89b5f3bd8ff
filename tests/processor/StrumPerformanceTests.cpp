#include "AllocationCounter.h"
#include "PerformanceTestSupport.h"

namespace pg::test
{
namespace
{

using Type = PerformanceEvent::Type;
using Frets = std::array<int, maxStrings>;
// Indexed by string, with -1 for a string that isn't fretted or played.
const Frets noChord { -1, -1, -1, -1, -1, -1, -1, -1 };
// Strings 1 to 5 give notes 48, 52, 55, 60 and 64. String 4, for example, is open at 59, so fret 1
// gives 60.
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

    // Each note lands one sample after the one before, so five notes from offset 10 take samples
    // 10 to 14. A strum key in the same buffer needs a later offset to find the whole chord.
    static void addChord (juce::MidiBuffer& midi, int channel, std::initializer_list<int> notes, int offset)
    {
        for (int n : notes)
            midi.addEvent (juce::MidiMessage::noteOn (channel, n, (juce::uint8) 90), offset++);
    }
};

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

TEST (StrumAllocation, StrummingThroughTheProcessorAllocatesNothing)
{
    auto processor = std::make_unique<PvmsProcessor>();
    processor->prepareToPlay (48000.0, 512);
    processor->setParameterValue ("strumMode", 1.0f);
    juce::AudioBuffer<float> buffer (2, 512);

    // Four blocks make one cycle: a chord and strum on channel 1, strums on both channels, a
    // change of chord from channel 1 to channel 2, then a strum followed by all notes off and a
    // controller reset. The last step clears channel 2 for the next round.
    std::vector<juce::MidiBuffer> patterns (4);
    for (int n : { 48, 52, 55, 60, 64, 67 })
    {
        // The note number doubles as the sample offset, so the chord arrives at samples 48 to 67,
        // ahead of the strum at 200.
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
        // Copying the MIDI buffer can allocate, so it is done before the counter starts and only
        // processBlock is measured.
        juce::MidiBuffer midi = patterns[(size_t) (block % 4)];
        const ScopedAllocationCount counter;
        processor->processBlock (buffer, midi);
        return counter.count();
    };

    // Eight blocks run the cycle twice, so one-time allocations are over before the 200 counted
    // blocks, or 50 cycles, begin.
    for (int block = 0; block < 8; ++block)
        run (block); // warm-up

    std::size_t total = 0;
    for (int block = 0; block < 200; ++block)
        total += run (block);
    EXPECT_EQ (total, 0u);
}

} // namespace
} // namespace pg::test
