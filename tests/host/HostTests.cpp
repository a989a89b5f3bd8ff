/*
 * Loads the built VST3 through JUCE's host and checks what a host sees of it: its description, its
 * parameter list, its latency and output at two sample rates, and a state save and restore. Each
 * test loads its own instances, so no parameter edit carries over from one test to the next.
 * Changes that travel through the message thread need the loop pumped before they are checked.
 */
#include "VstHost.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pg::test;

namespace
{
// Returns the first parameter with exactly this name, or null when none matches, so callers assert
// on the result before using it.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}
} // namespace

TEST (Vst3Host, DescribesTheInstrument)
{
    // Reads the description without creating an instance. If no plug-in type is found the result
    // is a default description, and the name check below fails.
    const auto d = describeBuiltPlugin();
    EXPECT_EQ (d.name, "Palvern Guitar");
    EXPECT_EQ (d.manufacturerName, "VORSIK Tonefield");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 0);
    EXPECT_EQ (d.numOutputChannels, 2);
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.version, "0.12.0");
}

TEST (Vst3Host, ExposesTheNinetyParametersInOrder)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    // The wrapper adds its own bypass and program parameters (and MIDI-CC stand-ins, which it
    // does not list as processor parameters); the instrument's come first, in order.
    const auto& params = plugin->getParameters();
    // Must stop the test on failure, since the table below indexes up to 89.
    ASSERT_GE (params.size(), 90);

    struct Case { int index; const char* name; const char* text; };
    // A sample of positions with the text a fresh instance shows there, so a reordered parameter
    // or a changed default shows up here.
    const Case cases[] = {
        { 0, "Decay T60", "4.800" },
        { 8, "Legacy acoustic body (inactive)", "0.000" },
        { 10, "Random seed", "4242" },
        { 13, "Instrument profile", "S / Single Coil" },
        { 23, "Guitar type", "Standard" },
        { 26, "Thickest string (in)", "0.0460" },
        { 28, "Wound string slot 1", "On" },
        { 35, "Wound string slot 8", "Off" },
        { 40, "Slap velocity (128 off)", "90" },
        { 64, "Polyphony", "16" },
        { 69, "Material Loss Anchor", "4.800" },
        { 86, "Pick Contact Window", "0.100" },
        { 87, "Compliant ordinary fret contact", "On" },
        { 89, "Strum velocity speed", "0.500" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (params[c.index]->getName (100), juce::String (c.name)) << c.index;
        EXPECT_EQ (params[c.index]->getCurrentValueAsText(), juce::String (c.text)) << c.name;
    }

    int programs = 0;
    for (auto* p : params)
        if (p->getName (100) == "Program")
            ++programs;
    EXPECT_EQ (programs, 1);
    EXPECT_EQ (plugin->getNumPrograms(), 19);
}

TEST (Vst3Host, RendersAndReportsLatencyAtTwoRates)
{
    struct Case { double rate; int latency; };
    // The 20 ms lead plus the fixed 128 samples: 882 + 128 = 1010 at 44.1 kHz, 960 + 128 = 1088 at
    // 48 kHz.
    for (const auto c : { Case { 44100.0, 1010 }, Case { 48000.0, 1088 } })
    {
        auto plugin = loadBuiltPlugin (c.rate, 256);
        ASSERT_NE (plugin, nullptr);
        plugin->setPlayConfigDetails (0, 2, c.rate, 256);
        plugin->prepareToPlay (c.rate, 256);
        // The latency reaches the host through the message loop.
        waitUntil ([&] { return plugin->getLatencySamples() == c.latency; }, [] { pumpMessages (10); });
        // The wait's own result is dropped; this check decides, and prints the latency last seen
        // if the wait ran out.
        EXPECT_EQ (plugin->getLatencySamples(), c.latency) << c.rate;

        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        // No notes are sent, so this covers idle output only: finite, not necessarily silent.
        for (int block = 0; block < 8; ++block)
        {
            buffer.clear();
            plugin->processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
        }
        plugin->releaseResources();
    }
}

TEST (Vst3Host, StateRoundTripIntoAFreshInstance)
{
    auto a = loadBuiltPlugin();
    ASSERT_NE (a, nullptr);
    auto* decay = findParameter (*a, "Decay T60");
    ASSERT_NE (decay, nullptr);
    // The value is normalised, 0 to 1, not a time in seconds.
    decay->setValueNotifyingHost (0.8f);
    const auto text = decay->getCurrentValueAsText();
    pumpMessages();

    juce::MemoryBlock state;
    a->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto b = loadBuiltPlugin();
    ASSERT_NE (b, nullptr);
    b->setStateInformation (state.getData(), (int) state.getSize());
    pumpMessages();
    auto* restored = findParameter (*b, "Decay T60");
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getCurrentValueAsText(), text);
    // Compares the normalised value as well, since the text is only its formatted form.
    EXPECT_NEAR (restored->getValue(), 0.8f, 1e-4);
}
