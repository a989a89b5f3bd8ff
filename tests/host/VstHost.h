#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace pg::test
{

// Loads the built "Palvern Guitar.vst3" through JUCE's VST3 host, the same path a DAW takes.
inline std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double sampleRate = 48000.0, int blockSize = 512)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, PG_VST3_BUNDLE);
    if (types.isEmpty())
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
}

inline juce::PluginDescription describeBuiltPlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, PG_VST3_BUNDLE);
    return types.isEmpty() ? juce::PluginDescription() : *types[0];
}

// Lets the plug-in's message-thread work (latency reports, host restarts) run.
inline void pumpMessages (int milliseconds = 60)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

} // namespace pg::test
