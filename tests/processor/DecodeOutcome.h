#pragma once

#include "engine/fx/ImpulseResponseNode.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <string>

namespace pg::test
{

// The result of decoding a response as one byte, so a child process can report
// it: accepted with the expected samples, accepted with other samples, one of
// the five refusals, or a message that is none of them.
enum Outcome : std::uint8_t
{
    acceptedAsExpected,
    acceptedDifferently,
    refusedSize,
    refusedDecode,
    refusedFormat,
    refusedIncomplete,
    refusedNonFinite,
    refusedOtherwise,
    numOutcomes
};

inline const char* outcomeName (int o)
{
    static const char* const names[] = { "accepted (same samples)", "accepted (other samples)", "size", "decode",
                                         "channels/rate/length", "incomplete", "non-finite", "unknown message" };
    return o >= 0 && o < numOutcomes ? names[o] : "?";
}

inline Outcome outcomeOf (const juce::Result& r)
{
    if (r.wasOk())
        return acceptedAsExpected;
    static const juce::String messages[] = {
        "IR must be a WAV or AIFF file of at most 8 MiB.",
        "Cannot decode the WAV or AIFF impulse response.",
        juce::String::fromUTF8 ("IR must contain 1 or 2 channels, 8\xe2\x80\x93" "192 kHz, and no more than 2 seconds."),
        "The impulse response audio is incomplete.",
        "The impulse response contains non-finite samples.",
    };
    for (int i = 0; i < 5; ++i)
        if (r.getErrorMessage() == messages[i])
            return (Outcome) (refusedSize + i);
    return refusedOtherwise;
}

inline bool sameResponse (const ImpulseResponseNode& a, const ImpulseResponseNode& b)
{
    if (a.sampleRate != b.sampleRate || a.buffer.getNumChannels() != b.buffer.getNumChannels()
        || a.buffer.getNumSamples() != b.buffer.getNumSamples())
        return false;
    for (int c = 0; c < a.buffer.getNumChannels(); ++c)
        for (int i = 0; i < a.buffer.getNumSamples(); ++i)
            if (a.buffer.getSample (c, i) != b.buffer.getSample (c, i))
                return false;
    return true;
}

// The framework's own reader on the bytes as they are (only for files it
// reads safely: ones without metadata that the decoder accepts).
inline ImpulseResponseNodePtr readDirectly (const juce::MemoryBlock& bytes)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (bytes, false)));
    auto node = std::make_unique<ImpulseResponseNode>();
    node->sampleRate = reader->sampleRate;
    node->buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&node->buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    return node;
}

// Decodes bytes; an accepted response is compared with expected (when given).
inline Outcome decodeOutcome (const juce::MemoryBlock& bytes, const ImpulseResponseNode* expected = nullptr)
{
    ImpulseResponseNodePtr node;
    const auto o = outcomeOf (decodeImpulseResponse (bytes.getData(), bytes.getSize(), node));
    if (o == acceptedAsExpected && expected != nullptr && ! sameResponse (*node, *expected))
        return acceptedDifferently;
    return o;
}

} // namespace pg::test
