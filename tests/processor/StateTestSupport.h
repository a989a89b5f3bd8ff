#pragma once

#include "processor/PvmsProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <initializer_list>

namespace pg::test
{

// A stored tree holding every parameter at its current value in p, the given
// key-switch notes and version, minus the listed parameters.
inline juce::ValueTree fullTree (const PvmsProcessor& p, int version, std::initializer_list<const char*> without = {},
                                 bool withKeySwitches = true)
{
    juce::ValueTree tree ("PVMS_STATE");
    tree.setProperty ("version", version, nullptr);
    for (const auto* id : ParameterIds)
    {
        bool skip = false;
        for (const auto* w : without)
            skip = skip || juce::String (w) == id;
        if (skip)
            continue;
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", juce::String (id), nullptr);
        child.setProperty ("value", (double) p.getParameterValue (id), nullptr);
        tree.appendChild (child, nullptr);
    }
    // Switch k gets note k, so the eight notes are 0 to 7 and distinct.
    if (withKeySwitches)
        for (int k = 0; k < 8; ++k)
            tree.setProperty ("keySwitch" + juce::String (k), k, nullptr);
    return tree;
}

inline juce::ValueTree childFor (const juce::ValueTree& tree, const char* id)
{
    return tree.getChildWithProperty ("id", juce::String (id));
}

// Adds the PARAM child when it is absent. A ValueTree is a handle to shared data, so setting the
// value on child also changes tree.
inline void setStored (juce::ValueTree& tree, const char* id, const juce::var& value)
{
    auto child = childFor (tree, id);
    if (! child.isValid())
    {
        child = juce::ValueTree ("PARAM");
        child.setProperty ("id", juce::String (id), nullptr);
        tree.appendChild (child, nullptr);
    }
    child.setProperty ("value", value, nullptr);
}

// An absent parameter reads as 0, the same as a stored 0; use childFor to tell them apart.
inline double storedValue (const juce::ValueTree& tree, const char* id)
{
    return (double) childFor (tree, id).getProperty ("value");
}

inline juce::MemoryBlock stateOf (PvmsProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Gives an invalid tree when the saved block can't be read as XML.
inline juce::ValueTree stateTreeOf (PvmsProcessor& p)
{
    const auto block = stateOf (p);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

// A state block holding the state of p with one property of its tree replaced,
// as a host or the standalone program's settings would hand it back.
inline juce::MemoryBlock stateWith (PvmsProcessor& p, const char* property, const juce::var& value)
{
    auto tree = stateTreeOf (p);
    tree.setProperty (property, value, nullptr);
    juce::MemoryBlock block;
    if (auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

// A small valid impulse response: a mono 44.1 kHz 24-bit WAV with a decaying click.
inline juce::MemoryBlock makeImpulseWav (int frames = 256, float scale = 1.0f)
{
    juce::MemoryBlock bytes;
    {
        // The writer takes over the stream. Both must be destroyed at the end of this inner block,
        // which completes the WAV header and data, before bytes is returned.
        auto* stream = new juce::MemoryOutputStream (bytes, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, 44100.0, 1, 24, {}, 0));
        juce::AudioBuffer<float> buffer (1, frames);
        for (int i = 0; i < frames; ++i)
            buffer.setSample (0, i, scale * std::pow (0.9f, (float) i) * (i % 2 == 0 ? 1.0f : -0.5f));
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    }
    return bytes;
}

} // namespace pg::test
