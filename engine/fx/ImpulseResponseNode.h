#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace pg
{

// A validated cabinet impulse response on its way from the message thread to
// the audio thread, and back to the message thread to be freed.
struct ImpulseResponseNode
{
    juce::AudioBuffer<float> buffer; // 1 or 2 channels, exactly as decoded
    double sampleRate = 0.0;
    ImpulseResponseNode* next = nullptr; // link in the retired list

    JUCE_LEAK_DETECTOR (ImpulseResponseNode)
};

using ImpulseResponseNodePtr = std::unique_ptr<ImpulseResponseNode>;

namespace ImpulseResponseLimits
{
    constexpr std::size_t maxFileBytes = 8u * 1024u * 1024u;
    constexpr double minSampleRate = 8000.0, maxSampleRate = 192000.0, maxSeconds = 2.0;
}

// Decodes WAV or AIFF bytes (not copied) into a node and checks them: size,
// format, channels, rate, length, a complete read and finite samples. The
// readers never parse the file's metadata chunks (see AudioChunkWalker). On
// failure the result carries the message for the user and node stays empty.
juce::Result decodeImpulseResponse (const void* data, std::size_t size, ImpulseResponseNodePtr& node);

// Scales the samples, in double precision, so the largest magnitude is 1 (an
// all-zero response stays as it is). The convolution resamples and normalises
// in single precision, which overflows for peaks near the float limit and
// ignores responses whose energy is tiny; after this every finite response is
// normalised as a sane one with the same shape.
void scaleToUnitPeak (ImpulseResponseNode& node) noexcept;

} // namespace pg
