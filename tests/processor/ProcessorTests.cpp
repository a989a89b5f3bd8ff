#include "processor/PvmsProcessor.h"
#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pg;

namespace
{
bool allZero (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (b.getSample (c, i) != 0.0f)
                return false;
    return true;
}

bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}

juce::MidiBuffer someMidi (int blockSize)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), blockSize / 2);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), blockSize / 3);
    midi.addEvent (juce::MidiMessage::noteOff (1, 40), blockSize - 1);
    return midi;
}
} // namespace

TEST (Processor, IdentityAndPrograms)
{
    PvmsProcessor p;
    EXPECT_EQ (p.getName(), "Palvern Guitar");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getTailLengthSeconds(), 60.0);
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getNumPrograms(), 19);
    EXPECT_EQ (p.getProgramName (-5), "S / Clean Steel");
    EXPECT_EQ (p.getProgramName (40), "Baritone / Wide Strums");
    p.currentPresetIndex = -1;
    EXPECT_EQ (p.getCurrentProgram(), 0);
}

TEST (Processor, BusLayouts)
{
    PvmsProcessor p;
    using Set = juce::AudioChannelSet;
    auto layout = [] (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    juce::AudioProcessor::BusesLayout outputOnly;
    outputOnly.outputBuses.add (Set::stereo());

    EXPECT_TRUE (p.checkBusesLayoutSupported (outputOnly));
    EXPECT_TRUE (p.isBusesLayoutSupported (layout (Set::disabled(), Set::stereo())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layout (Set::disabled(), Set::mono())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layout (Set::disabled(), Set::create5point1())));
}

TEST (Processor, LatencyFollowsTheLeadAtEachRate)
{
    struct Case { double rate; int latency; };
    // The scheduler takes 44100 Hz for a rate that is not finite.
    for (const auto c : { Case { 48000.0, 1088 }, Case { 44100.0, 1010 }, Case { 1.0e9, 7808 },
                          Case { std::numeric_limits<double>::quiet_NaN(), 1010 } })
    {
        PvmsProcessor p;
        p.prepareToPlay (c.rate, 512);
        EXPECT_EQ (p.getLatencySamples(), c.latency) << c.rate;
    }
}

TEST (Processor, LeadChangeIsReportedFromTheMessageThread)
{
    PvmsProcessor p;
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    p.setParameterValue ("prePickMs", 0.0f);
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.getPendingLatency(), 128);
    EXPECT_EQ (p.getLatencySamples(), 1088); // the audio thread never calls into the host
    p.reportPendingLatency();
    EXPECT_EQ (p.getLatencySamples(), 128);

    p.setParameterValue ("prePickMs", 80.0f);
    p.processBlock (buffer, midi);
    p.reportPendingLatency();
    EXPECT_EQ (p.getLatencySamples(), 3968);
}

TEST (Processor, SilentWithoutMidiAndIdleDisplays)
{
    PvmsProcessor p;
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        for (int c = 0; c < 2; ++c)
            buffer.clear (c, 0, 512), buffer.setSample (c, 7, 0.5f); // stale input must not leak out
        p.processBlock (buffer, midi);
        EXPECT_TRUE (allZero (buffer));
        EXPECT_TRUE (midi.isEmpty());
    }
    for (const auto& d : p.voiceDisplays)
    {
        EXPECT_EQ (d.note.load(), -1);
        EXPECT_EQ (d.string.load(), -1);
        EXPECT_EQ (d.fret.load(), -1);
        EXPECT_EQ (d.level.load(), 0.0f);
        EXPECT_EQ (d.fretPosition.load(), 0.0f);
        EXPECT_FALSE (d.held.load());
    }
    for (const auto& f : p.strumFrets)
        EXPECT_EQ (f.load(), -1);
    EXPECT_EQ (p.peakLevel.load(), 0.0f);
    EXPECT_EQ (p.liveVoiceCount.load(), 0);
}

TEST (Processor, PeakFallsByTheBlockFactor)
{
    PvmsProcessor p;
    p.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    p.peakLevel = 1.0f;
    for (int i = 0; i < 82; ++i)
        p.processBlock (buffer, midi);
    EXPECT_GE (p.peakLevel.load(), 0.001f);
    p.processBlock (buffer, midi);
    EXPECT_LT (p.peakLevel.load(), 0.001f);
}

TEST (Processor, FiniteForEveryBlockSize)
{
    PvmsProcessor p;
    p.prepareToPlay (48000.0, 0); // the rack then works in one-sample chunks
    for (int size : { 1, 2, 17, 64, 511, 512, 1024, 4096 })
    {
        juce::AudioBuffer<float> buffer (2, size);
        auto midi = someMidi (size);
        p.processBlock (buffer, midi);
        EXPECT_TRUE (allFinite (buffer)) << size;
        EXPECT_TRUE (midi.isEmpty());
    }

    // Blocks with no samples or a single channel render nothing and do not crash.
    juce::AudioBuffer<float> empty (2, 0), mono (1, 128);
    auto midi = someMidi (128);
    p.processBlock (empty, midi);
    p.processBlock (mono, midi);
    EXPECT_TRUE (midi.isEmpty());
}

TEST (Processor, ProcessBlockAllocatesNothingAfterWarmUp)
{
    PvmsProcessor p;
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);

    auto midi = someMidi (512);
    p.processBlock (buffer, midi); // warm-up

    std::size_t allocations = 0;
    for (int block = 0; block < 64; ++block)
    {
        auto blockMidi = someMidi (512);
        if (block % 8 == 3)
            p.parameters.getRawParameterValue ("stringCount")->store ((float) (4 + block % 3)); // layout reset
        if (block % 8 == 5)
            p.resetRequested = true;
        const test::ScopedAllocationCount count;
        p.processBlock (buffer, blockMidi);
        allocations += count.count();
    }
    EXPECT_EQ (allocations, 0u);
}

TEST (Processor, StateRoundTripKeepsParameters)
{
    PvmsProcessor a;
    a.setParameterValue ("decay", 7.5f);
    a.setParameterValue ("guitarRange", 2.0f);
    juce::MemoryBlock state;
    a.getStateInformation (state);

    PvmsProcessor b;
    b.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (b.getParameterValue ("decay"), 7.5f);
    EXPECT_EQ (b.getParameterValue ("guitarRange"), 2.0f);
}
