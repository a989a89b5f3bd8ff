#pragma once

#include "engine/fx/AudioChunkWalker.h"
#include "engine/fx/PartitionedConvolver.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace pg
{

// A validated cabinet impulse response on its way from the message thread to
// the audio thread, and back to the message thread to be freed. It carries its
// samples (kept so a new processing rate can rebuild from them) and the
// convolution built from them for the processing rate.
struct ImpulseResponseNode
{
    juce::AudioBuffer<float> buffer; // 1 or 2 channels, exactly as decoded
    double sampleRate = 0.0;
    bool normalise = true; // false only for the rack's stand-in before any load
    std::unique_ptr<PartitionedConvolver> convolver;
    double convolverRate = 0.0; // the rate convolver was built for
    ImpulseResponseNode* next = nullptr; // link in the retired list

    JUCE_LEAK_DETECTOR (ImpulseResponseNode)
};

using ImpulseResponseNodePtr = std::unique_ptr<ImpulseResponseNode>;

namespace ImpulseResponseLimits
{
    constexpr std::size_t maxFileBytes = 8u * 1024u * 1024u;
    constexpr int maxChannels = 2;
    constexpr double minSampleRate = 8000.0, maxSampleRate = 192000.0, maxSeconds = 2.0;
    constexpr AudioChunkWalker::FieldLimits fieldLimits { maxChannels, minSampleRate, maxSampleRate };
}

// Decodes WAV or AIFF bytes (not copied) into a node and checks them: size,
// format, channels, rate, length, a complete read and finite samples. The
// readers never parse the file's metadata chunks, and see no header whose
// fields they cannot compute with (see AudioChunkWalker). On failure the
// result carries the message for the user and node stays empty.
juce::Result decodeImpulseResponse (const void* data, std::size_t size, ImpulseResponseNodePtr& node);

// Scales the samples, in double precision, so the largest magnitude is 1 (an
// all-zero response stays as it is). The convolution resamples and normalises
// in single precision, which overflows for peaks near the float limit and
// ignores responses whose energy is tiny; after this every finite response is
// normalised as a sane one with the same shape.
void scaleToUnitPeak (ImpulseResponseNode& node) noexcept;

// The response as the convolution plays it at rate: at most 2 channels,
// resampled with JUCE's ResamplingAudioSource and, when normalise is set,
// scaled to 0.125 / sqrt (the largest channel energy); otherwise scaled by the
// rate ratio. These are juce::dsp::Convolution's own steps, in its order and
// precision, so the cabinet sounds as it did with that class.
juce::AudioBuffer<float> prepareResponseForRate (const juce::AudioBuffer<float>& response, double responseRate,
                                                 double rate, bool normalise);

// Builds node.convolver for rate from the node's samples. Allocates.
void buildConvolver (ImpulseResponseNode& node, double rate);

} // namespace pg
