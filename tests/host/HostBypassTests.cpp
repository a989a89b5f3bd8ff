#include "VstHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pg::test
{
namespace
{

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int chord[] = { 40, 45, 50, 55, 59, 64 };

// The host's bypass switch, through the VST3 bypass parameter the wrapper
// provides: chords released while bypassed stay released, notes struck while
// bypassed do not sound later, and the switch does not click. An instance
// never bypassed is the reference.
TEST (Vst3HostBypass, ReleasesWhileBypassedArriveAndTheSwitchDoesNotClick)
{
    auto reference = loadBuiltPlugin (rate, blockSize);
    auto bypassed = loadBuiltPlugin (rate, blockSize);
    ASSERT_NE (reference, nullptr) << PG_VST3_BUNDLE;
    ASSERT_NE (bypassed, nullptr);
    ASSERT_NE (bypassed->getBypassParameter(), nullptr);
    for (auto* plugin : { reference.get(), bypassed.get() })
    {
        plugin->setPlayConfigDetails (0, 2, rate, blockSize);
        plugin->prepareToPlay (rate, blockSize);
    }
    pumpMessages();

    const int bypassFrom = 8, bypassTo = 20, total = 60;
    std::vector<float> refOut, out;
    for (int b = 0; b < total; ++b)
    {
        juce::MidiBuffer midi, struck;
        if (b == 0)
            for (int note : chord)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        if (b == bypassFrom + 2)
            for (int note : chord)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 64);
        if (b == bypassFrom + 4)
            struck.addEvent (juce::MidiMessage::noteOn (1, 47, (juce::uint8) 120), 10);

        juce::AudioBuffer<float> refBuffer (2, blockSize), buffer (2, blockSize);
        refBuffer.clear();
        buffer.clear();
        juce::MidiBuffer refMidi (midi);
        reference->processBlock (refBuffer, refMidi);

        midi.addEvents (struck, 0, -1, 0);
        if (b >= bypassFrom && b < bypassTo)
            bypassed->processBlockBypassed (buffer, midi);
        else
            bypassed->processBlock (buffer, midi);

        refOut.insert (refOut.end(), refBuffer.getReadPointer (0), refBuffer.getReadPointer (0) + blockSize);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }

    const int latency = bypassed->getLatencySamples();
    ASSERT_GT (latency, 0);
    const size_t settled = (size_t) (bypassTo * blockSize + latency + (int) std::ceil (0.005 * rate));

    float refStep = 0.0f, step = 0.0f, tailDifference = 0.0f, refTail = 0.0f;
    // Steps are compared after the chord's attack, around the two switches.
    for (size_t i = (size_t) ((bypassFrom - 2) * blockSize); i < out.size(); ++i)
    {
        refStep = std::max (refStep, std::abs (refOut[i] - refOut[i - 1]));
        step = std::max (step, std::abs (out[i] - out[i - 1]));
        if (i >= settled)
        {
            tailDifference = std::max (tailDifference, std::abs (out[i] - refOut[i]));
            refTail = std::max (refTail, std::abs (refOut[i]));
        }
    }
    EXPECT_LT (step, 1.5f * refStep);
    EXPECT_GT (refTail, 1.0e-5f);
    EXPECT_EQ (tailDifference, 0.0f);

    // Unchanged until the latency has passed, then silent once the fade is over.
    for (size_t i = 0; i < (size_t) (bypassFrom * blockSize + latency); ++i)
        ASSERT_EQ (out[i], refOut[i]) << i;
    // Silent while bypassed, once the fade is over.
    const size_t silentFrom = (size_t) (bypassFrom * blockSize + latency) + 512, silentTo = (size_t) (bypassTo * blockSize);
    for (size_t i = silentFrom; i < silentTo; ++i)
        ASSERT_EQ (out[i], 0.0f) << i;

    for (auto* plugin : { reference.get(), bypassed.get() })
        plugin->releaseResources();
    pumpMessages (50);
}

} // namespace
} // namespace pg::test
