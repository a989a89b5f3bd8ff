#pragma once

#include "engine/fx/RealFft.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace pg
{

// Zero-latency stereo convolution of fixed blocks of blockSize samples with a
// response of any length, in partitions that grow along the response (64, 512
// and 4096 samples; each size starts at twice its own length). The shortest
// partitions are computed with every block. A longer partition's work for one
// of its input blocks (two forward transforms, a spectrum product per partition
// and channel, two inverse transforms) is due only a full period later, so it
// is spread in small units over the samples of that period: advance() runs the
// share the samples passed since the last call have earned. Every callback then
// does the same small amount of work, however long the response; nothing is
// computed on another thread, so the output never depends on timing.
//
// Built (and allocating) off the audio thread; process, advance and reset
// allocate nothing and take no lock.
class PartitionedConvolver
{
public:
    static constexpr int blockSize = 64;
    static constexpr int channels = 2;

    // The response at the processing rate, 1 or 2 channels (a mono response
    // plays on both), already scaled as it should sound.
    explicit PartitionedConvolver (const juce::AudioBuffer<float>& response);
    ~PartitionedConvolver();

    void reset() noexcept;

    // One block: blockSize samples per channel in, the same out (out may be in).
    void process (const float* const* input, float* const* output) noexcept;

    // The scheduled work earned by this many samples fed since the last call.
    // Call it as samples arrive, before the block they complete is processed.
    void advance (int samples) noexcept;

    int getResponseLength() const noexcept { return responseLength; }

    // Spectrum products (one partition of one channel) run since constructed.
    std::uint64_t getProductsRun() const noexcept { return productsRun; }

private:
    struct Level;

    std::vector<std::unique_ptr<Level>> levels;
    int responseLength = 0;
    std::uint64_t productsRun = 0;
    float scratch[channels][blockSize] {};

    JUCE_DECLARE_NON_COPYABLE (PartitionedConvolver)
};

} // namespace pg
