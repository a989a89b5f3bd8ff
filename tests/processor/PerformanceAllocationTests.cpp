/*
 * Drives a prepared processor through several hundred audio blocks and counts the heap allocations
 * made while editor notes, audition calls, key-switch changes and block processing run. Four MIDI
 * patterns are built up front, and a lambda picks one per block, changes parameters outside the
 * count and measures the rest inside a scoped counter. A warm-up pass comes first and its counts
 * are thrown away. The second test shows that the counter does register allocations, which gives
 * the zero total its meaning.
 */
#include "AllocationCounter.h"
#include "PerformanceTestSupport.h"

#include <vector>

namespace pg::test
{
namespace
{

// The audio callback must not allocate, whatever the performance does: MIDI of
// every kind, editor notes, the audition phrase, lead changes and overflows.
TEST (PerformanceAllocation, ProcessBlockAllocatesNothing)
{
    auto processor = std::make_unique<PvmsProcessor>();
    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);

    std::vector<juce::MidiBuffer> patterns (4);
    for (int i = 0; i < 48; ++i)
    {
        // At i = 47 the velocity is 114, the note 87 and the offset 470, so the values stay within
        // the MIDI range and the 512-sample block.
        patterns[0].addEvent (juce::MidiMessage::noteOn (1 + i % 3, 40 + i, (juce::uint8) (20 + i * 2)), i * 10);
        patterns[1].addEvent (juce::MidiMessage::noteOff (1 + i % 3, 40 + i), i * 10);
    }
    patterns[0].addEvent (juce::MidiMessage::noteOn (1, 15, (juce::uint8) 100), 0); // technique key
    patterns[0].addEvent (juce::MidiMessage::noteOn (1, 2, (juce::uint8) 100), 0);  // key switch
    patterns[1].addEvent (juce::MidiMessage::noteOff (1, 15), 0);
    patterns[2].addEvent (juce::MidiMessage::pitchWheel (1, 12000), 5);
    patterns[2].addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 6);
    patterns[2].addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 300);
    patterns[2].addEvent (juce::MidiMessage::controllerEvent (1, 121, 0), 301);
    patterns[2].addEvent (juce::MidiMessage::controllerEvent (2, 123, 0), 302);
    patterns[2].addEvent (juce::MidiMessage::controllerEvent (3, 120, 0), 303);
    for (int i = 0; i < 4200; ++i) // overflows the scheduler's queue
        patterns[3].addEvent (juce::MidiMessage::noteOn (1, 40 + i % 48, (juce::uint8) 100), i % 512);

    auto run = [&] (int block) {
        // Filling this copy can allocate, so it has to happen before the counter's scope opens.
        juce::MidiBuffer midi;
        // Blocks 49, 99 and so on up to 399 send the overflow pattern: eight times in the measured
        // run, not once in the warm-up.
        if (block % 50 == 49)
            midi = patterns[3];
        else
            midi = patterns[(size_t) (block % 3)];

        // Message-thread actions between blocks, outside the count.
        if (block % 40 == 10)
            processor->setParameterValue ("prePickMs", block % 80 == 10 ? 5.0f : 20.0f);
        if (block % 40 == 20)
            processor->setParameterValue ("allocationMode", block % 80 == 20 ? 1.0f : 0.0f);

        std::size_t allocations = 0;
        {
            const ScopedAllocationCount counter;
            if (block % 30 == 0)
                processor->startAudition();
            if (block % 30 == 17)
                processor->stopAudition();
            processor->strikeUiNote ((std::uint64_t) block + 1, block % 6, (float) (block % 13), 0.7f);
            // Strikes use id block + 1, so this addresses the note struck one block earlier: block
            // 5 slides id 5, struck in block 4.
            processor->slideUiNote ((std::uint64_t) block, 4.5f);
            if (block % 3 == 0)
                processor->releaseUiNote ((std::uint64_t) block);
            processor->isKeySwitchNoteFree (block % 8);
            processor->setKeySwitch (block % 8, block % 40);

            processor->processBlock (buffer, midi);
            allocations = counter.count();
        }
        return allocations;
    };

    for (int block = 0; block < 8; ++block)
        run (block); // warm-up

    std::size_t total = 0;
    for (int block = 0; block < 400; ++block)
        total += run (block);
    EXPECT_EQ (total, 0u);
}

TEST (PerformanceAllocation, CounterSeesAllocations)
{
    const ScopedAllocationCount counter;
    void* p = ::operator new (16); // called directly, so the compiler cannot elide it
    ::operator delete (p);
    std::vector<int> v (10);
    // One direct call plus one vector buffer make two; the delete does not lower the count.
    EXPECT_EQ (counter.count(), 2u);
}

} // namespace
} // namespace pg::test
