#include "VstHost.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace pg::test
{
namespace
{

// Loads the built VST3 module the way a host does and drives it block by block.
class HostMidi : public ::testing::Test
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 512;

    void SetUp() override
    {
        instance = loadBuiltPlugin (rate, blockSize);
        ASSERT_NE (instance, nullptr) << PG_VST3_BUNDLE;
        instance->setPlayConfigDetails (0, 2, rate, blockSize);
        instance->prepareToPlay (rate, blockSize);
    }

    void TearDown() override
    {
        if (instance != nullptr)
            instance->releaseResources();
        instance.reset();
        pumpMessages (50);
    }

    // Pumps the message loop until the condition holds or the cap has passed.
    static bool waitFor (const std::function<bool()>& condition)
    {
        return waitUntil (condition, [] { pumpMessages (10); });
    }

    void process (juce::MidiBuffer& midi)
    {
        buffer.clear();
        instance->processBlock (buffer, midi);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }

    void process()
    {
        juce::MidiBuffer none;
        process (none);
    }

    juce::AudioProcessorParameter* findParameter (const juce::String& name) const
    {
        for (auto* p : instance->getParameters())
            if (p->getName (100) == name)
                return p;
        return nullptr;
    }

    // Sets a parameter from the host side; the plug-in sees it in its next block.
    void setPrePick (float normalised)
    {
        auto* p = findParameter ("Pre-pick lead (ms)");
        ASSERT_NE (p, nullptr);
        p->beginChangeGesture();
        p->setValueNotifyingHost (normalised);
        p->endChangeGesture();
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioBuffer<float> buffer { 2, blockSize };
};

TEST_F (HostMidi, ReportedLatencyFollowsThePrePickLead)
{
    // 20 ms at 48 kHz is 960 samples of lead, plus the effects rack's fixed 128.
    EXPECT_TRUE (waitFor ([this] { return instance->getLatencySamples() == 1088; }))
        << instance->getLatencySamples();

    struct Case { float normalised; int latency; };
    for (const auto c : { Case { 0.0f, 128 }, Case { 1.0f, 3968 }, Case { 0.25f, 1088 } })
    {
        setPrePick (c.normalised);
        // The plug-in picks the change up in a block and reports it from its message thread.
        for (int i = 0; i < 3; ++i)
        {
            process();
            pumpMessages (30);
        }
        EXPECT_TRUE (waitFor ([&] { return instance->getLatencySamples() == c.latency; }))
            << "wanted " << c.latency << ", host sees " << instance->getLatencySamples();
    }
}

TEST_F (HostMidi, MidiThroughTheModuleIsTakenAndTimed)
{
    EXPECT_TRUE (instance->acceptsMidi());

    // Pitch bend and the sustain pedal reach a VST3 only as the controller-emulation parameters.
    EXPECT_NE (findParameter ("MIDI CC 0|64"), nullptr);
    EXPECT_NE (findParameter ("MIDI CC 0|129"), nullptr);

    // Nothing may sound before a note's arrival plus the effects rack's delay.
    setPrePick (0.0f);
    for (int i = 0; i < 3; ++i)
    {
        process();
        pumpMessages (30);
    }

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 52, (juce::uint8) 110), 300);
    process (midi);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < 300 + 128 && i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), 0.0f) << "channel " << ch << " sample " << i;

    juce::MidiBuffer release;
    release.addEvent (juce::MidiMessage::noteOff (1, 52), 10);
    release.addEvent (juce::MidiMessage::noteOn (1, 55, (juce::uint8) 0), 11);
    release.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 20);
    release.addEvent (juce::MidiMessage::pitchWheel (1, 8192), 30);
    process (release);
    for (int i = 0; i < 20; ++i)
        process();
}

} // namespace
} // namespace pg::test
