#include "VstHost.h"

#include <gtest/gtest.h>

using namespace pg::test;

namespace
{
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

juce::String textOf (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    auto* p = parameterNamed (plugin, name);
    return p != nullptr ? p->getText (p->getValue(), 100) : juce::String ("(missing)");
}

// The instrument's own parameters come first in the host's list.
std::vector<float> instrumentValues (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    const auto& params = plugin.getParameters();
    for (int i = 0; i < 90 && i < params.size(); ++i)
        values.push_back (params[i]->getValue());
    return values;
}

void runBlock (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
}
} // namespace

// A fresh instance restored from the plug-in's saved state, as a host reopening a project does.
std::unique_ptr<juce::AudioPluginInstance> reopened (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    auto fresh = loadBuiltPlugin();
    if (fresh != nullptr && state.getSize() > 0)
    {
        fresh->setStateInformation (state.getData(), (int) state.getSize());
        pumpMessages();
    }
    return fresh;
}

// The wrapper does not tell the host about the parameter changes a program change
// makes (it flags new values only when the program number itself differs), so the
// host's own view of the parameters is checked after a save and restore, which
// re-reads them.
TEST (Vst3HostState, ProgramsAreChosenThroughTheProgramParameter)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getNumPrograms(), 19);
    EXPECT_EQ (plugin->getProgramName (0), "S / Clean Steel");
    EXPECT_EQ (plugin->getProgramName (5), "Free / Layered Strings");
    EXPECT_EQ (plugin->getProgramName (18), "Baritone / Wide Strums");

    plugin->prepareToPlay (48000.0, 512);
    plugin->setCurrentProgram (5);
    pumpMessages();
    runBlock (*plugin);
    EXPECT_EQ (plugin->getCurrentProgram(), 5);

    auto five = reopened (*plugin);
    ASSERT_NE (five, nullptr);
    EXPECT_EQ (five->getCurrentProgram(), 5);
    EXPECT_EQ (textOf (*five, "String allocation"), "Free / voices");
    EXPECT_EQ (textOf (*five, "Decay T60"), "6.800");
    EXPECT_EQ (textOf (*five, "Release damping"), "1.100");
    EXPECT_EQ (textOf (*five, "Random variation"), "0.280");

    plugin->setCurrentProgram (9);
    pumpMessages();
    EXPECT_EQ (plugin->getCurrentProgram(), 9);
    auto nine = reopened (*plugin);
    ASSERT_NE (nine, nullptr);
    EXPECT_EQ (textOf (*nine, "Instrument profile"), "MM / Humbucker Bass");
    EXPECT_EQ (textOf (*nine, "Guitar type"), "Bass");
    EXPECT_EQ (nine->getProgramName (nine->getCurrentProgram()), "MM / Five String");
    plugin->releaseResources();
}

TEST (Vst3HostState, SavedStateRestoresIntoAFreshInstance)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    plugin->setCurrentProgram (13);
    pumpMessages();
    // The wrapper reports the program's parameter changes to the host with the next block.
    runBlock (*plugin);
    pumpMessages();

    // An edit on top of the program, made by the host.
    auto* brightness = parameterNamed (*plugin, "Brightness");
    ASSERT_NE (brightness, nullptr);
    brightness->beginChangeGesture();
    brightness->setValueNotifyingHost (0.25f);
    brightness->endChangeGesture();
    pumpMessages();
    runBlock (*plugin);
    pumpMessages();
    plugin->releaseResources();

    auto first = reopened (*plugin);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (textOf (*first, "Instrument profile"), "J / Dual Single Coil");
    EXPECT_EQ (textOf (*first, "Brightness"), "0.250");
    EXPECT_EQ (textOf (*first, "Decay T60"), "20.000");
    EXPECT_EQ (first->getCurrentProgram(), 13);
    EXPECT_EQ (first->getProgramName (first->getCurrentProgram()), "J / Dual Pickup Dynamics");

    // Saving the restored instance and restoring that again changes nothing.
    auto second = reopened (*first);
    ASSERT_NE (second, nullptr);
    const auto a = instrumentValues (*first), b = instrumentValues (*second);
    ASSERT_EQ (a.size(), 90u);
    EXPECT_EQ (a, b);
    EXPECT_NE (a, instrumentValues (*loadBuiltPlugin()));
    EXPECT_EQ (second->getCurrentProgram(), 13);
}
