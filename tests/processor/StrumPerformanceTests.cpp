#include "AllocationCounter.h"
#include "PerformanceTestSupport.h"

namespace pg::test
{
namespace
{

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
