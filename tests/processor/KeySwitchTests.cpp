/*
 * Tests the packed set of eight key-switch notes on its own, then its effect inside the processor.
 * The plain tests change a fresh set and compare all eight slots; one of them runs two writer
 * threads against a shared set. The fixture tests drive a processor through its parameters and
 * MIDI, then ask which notes are free or read the recorder for the events that came out.
 */
#include "PerformanceTestSupport.h"

#include "processor/KeySwitchSet.h"

#include <algorithm>
#include <thread>

namespace pg::test
{
namespace
{

using Notes = KeySwitchSet::Notes;

TEST (KeySwitchSet, DefaultHoldsNoteIInSlotI)
{
    KeySwitchSet set;
    EXPECT_EQ (set.getKeySwitches(), (Notes { 0, 1, 2, 3, 4, 5, 6, 7 }));
    // Slot i in bits 6i .. 6i + 5, nothing above bit 47.
    EXPECT_EQ (set.getWord() & 0x3f, 0u);
    EXPECT_EQ ((set.getWord() >> 42) & 0x3f, 7u);
    EXPECT_EQ (set.getWord() >> 48, 0u);
}

TEST (KeySwitchSet, SetKeySwitchSwapsWithTheSlotThatHeldTheNote)
{
    struct Case { int slot, note; Notes expected; };
    // Slots are clamped to 0 .. 7 and notes to 0 .. 39, so { 9, 50 } puts 39 in slot 7; no other
    // slot held 39, so the old 7 just disappears. With { 7, 0 } slot 0 held the note and receives
    // slot 7's old 7.
    const Case cases[] = {
        { 2, 5, { 0, 1, 5, 3, 4, 2, 6, 7 } },
        { 3, 3, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { 9, 50, { 0, 1, 2, 3, 4, 5, 6, 39 } },
        { -2, 20, { 20, 1, 2, 3, 4, 5, 6, 7 } },
        { 0, -4, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { 7, 0, { 7, 1, 2, 3, 4, 5, 6, 0 } },
    };
    for (const auto& c : cases)
    {
        KeySwitchSet set;
        set.setKeySwitch (c.slot, c.note);
        EXPECT_EQ (set.getKeySwitches(), c.expected) << c.slot << " -> " << c.note;
    }
}

TEST (KeySwitchSet, SwapTakesTheFirstOtherSlotHoldingTheNote)
{
    KeySwitchSet set;
    set.setNotes ({ 9, 1, 9, 3, 4, 5, 6, 7 }); // a whole stored word may repeat a note
    // Slots 0 and 2 both hold 9. The old 5 of slot 5 goes to slot 0 and slot 2 keeps its 9, so the
    // repeat survives the swap.
    set.setKeySwitch (5, 9);
    EXPECT_EQ (set.getKeySwitches(), (Notes { 5, 1, 9, 3, 4, 9, 6, 7 }));
}

TEST (KeySwitchSet, GetKeySwitchClampsTheSlot)
{
    KeySwitchSet set;
    set.setNotes ({ 10, 11, 12, 13, 14, 15, 16, 17 });
    EXPECT_EQ (set.getKeySwitch (-4), 10);
    EXPECT_EQ (set.getKeySwitch (3), 13);
    EXPECT_EQ (set.getKeySwitch (12), 17);
}

TEST (KeySwitchSet, ConcurrentChangesKeepEightDistinctNotes)
{
    KeySwitchSet set;
    auto writer = [&set] (int seed) {
        // Both threads work on all eight slots. A swap written one slot at a time could be half
        // overwritten by the other thread and leave a note twice.
        for (int i = 0; i < 20000; ++i)
            set.setKeySwitch ((i * 7 + seed) % 8, (i * 13 + seed) % 8);
    };
    std::thread a (writer, 1), b (writer, 2);
    a.join();
    b.join();

    // Every change is a swap among notes 0 .. 7, so they stay a permutation.
    auto notes = set.getKeySwitches();
    std::sort (notes.begin(), notes.end());
    EXPECT_EQ (notes, (Notes { 0, 1, 2, 3, 4, 5, 6, 7 }));
}

class KeySwitchFreedom : public PerformanceFixture {};

TEST_F (KeySwitchFreedom, OnlyPlayedStringsSwitchesInManualAllocationAreTaken)
{
    EXPECT_TRUE (processor->isKeySwitchNoteFree (3)); // Auto / strings

    processor->setParameterValue ("allocationMode", 1.0f);
    EXPECT_FALSE (processor->isKeySwitchNoteFree (3));
    EXPECT_FALSE (processor->isKeySwitchNoteFree (0));
    EXPECT_TRUE (processor->isKeySwitchNoteFree (7)); // slot 7 lies beyond six strings
    EXPECT_TRUE (processor->isKeySwitchNoteFree (30));

    processor->setKeySwitch (1, 30);
    EXPECT_FALSE (processor->isKeySwitchNoteFree (30));
    EXPECT_TRUE (processor->isKeySwitchNoteFree (1)); // no slot held 30, so nothing swapped in
    processor->setParameterValue ("stringCount", 8.0f);
    EXPECT_FALSE (processor->isKeySwitchNoteFree (7));

    processor->setParameterValue ("allocationMode", 2.0f);
    EXPECT_TRUE (processor->isKeySwitchNoteFree (3));
}

TEST_F (KeySwitchFreedom, ChangedKeySwitchSteersTheNextMidiNote)
{
    processor->setParameterValue ("allocationMode", 1.0f);
    processor->setKeySwitch (4, 20);
    process (512); // allocation change resets the performance

    juce::MidiBuffer midi;
    // Note 20 is now the switch for string 4: it makes no sound itself but sends note 62 there.
    // Its release at sample 2 must be swallowed too, or a note-off would be recorded.
    midi.addEvent (juce::MidiMessage::noteOn (1, 20, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 1);
    midi.addEvent (juce::MidiMessage::noteOff (1, 20), 2);
    process (midi, 512);
    process (1024);

    const auto notes = recorder.ofType (PerformanceEvent::noteOn);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].event.string, 4);
    EXPECT_TRUE (recorder.ofType (PerformanceEvent::noteOff).empty());
}

} // namespace
} // namespace pg::test
