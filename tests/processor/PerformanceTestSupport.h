/*
 * Gives the performance tests a prepared processor, a recorder attached to it and helpers that run
 * single blocks. The helpers return the scheduler time at the block's start, from which a test
 * works out when an event is due.
 */
#pragma once

#include "EventRecorder.h"
#include "processor/PvmsProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace pg::test
{

// A prepared processor at 48 kHz with the default 20 ms lead (960 samples).
class PerformanceFixture : public ::testing::Test
{
protected:
    static constexpr double rate = 48000.0;
    // 20 ms * 48 samples per ms; it has to follow if the rate or the default lead changes.
    static constexpr int lead = 960;

    void SetUp() override
    {
        processor = std::make_unique<PvmsProcessor>();
        processor->prepareToPlay (rate, blockSize);
        processor->setEventListener (&recorder);
    }

    // The recorder is declared after the processor and destroyed before it, so it is detached
    // first.
    void TearDown() override { processor->setEventListener (nullptr); }

    // One block with the given MIDI; returns the scheduler time of its first sample.
    std::uint64_t process (juce::MidiBuffer& midi, int samples)
    {
        const auto start = processor->getScheduler().getCurrentTime();
        // Neither keeps nor clears the contents, so old samples may go in as input.
        buffer.setSize (2, samples, false, false, true);
        processor->processBlock (buffer, midi);
        return start;
    }

    std::uint64_t process (int samples)
    {
        juce::MidiBuffer none;
        return process (none, samples);
    }

    std::uint64_t processOne (const juce::MidiMessage& message, int offset, int samples)
    {
        juce::MidiBuffer midi;
        midi.addEvent (message, offset);
        return process (midi, samples);
    }

    int countQueuedEditorEvents() const
    {
        const auto& s = processor->getScheduler();
        int count = 0;
        // Relies on the enum order: a type added between these two would be counted too.
        for (int i = 0; i < s.getQueueSize(); ++i)
            count += (s.eventAt (i).type >= PerformanceEvent::stringStrike
                      && s.eventAt (i).type <= PerformanceEvent::stringPrePickNoise) ? 1 : 0;
        return count;
    }

    int blockSize = 512;
    std::unique_ptr<PvmsProcessor> processor;
    EventRecorder recorder;
    juce::AudioBuffer<float> buffer { 2, 512 };
};

} // namespace pg::test
