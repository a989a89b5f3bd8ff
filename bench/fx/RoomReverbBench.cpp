#include "engine/fx/RoomReverb.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>

namespace
{
constexpr int blockSize = 512;
constexpr double rate = 48000.0;

// A 512-sample stereo block of noise through a reverb set as the rack sets it
// (wet only, full width), with denormals flushed as in the rack.
template <typename Reverb>
void reverbBlock (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    Reverb reverb;
    reverb.setSampleRate (rate);
    juce::Reverb::Parameters p;
    p.roomSize = 0.5f;
    p.wetLevel = 1.0f;
    p.dryLevel = 0.0f;
    reverb.setParameters (p);
    reverb.setSampleRate (rate); // settles the smoothing

    // The noise is made once and copied in, so the timing is the reverb's.
    float noiseLeft[blockSize], noiseRight[blockSize], left[blockSize], right[blockSize];
    juce::Random random (1);
    for (int i = 0; i < blockSize; ++i)
    {
        noiseLeft[i] = random.nextFloat() * 0.2f - 0.1f;
        noiseRight[i] = random.nextFloat() * 0.2f - 0.1f;
    }
    for (auto _ : state)
    {
        std::copy (std::begin (noiseLeft), std::end (noiseLeft), left);
        std::copy (std::begin (noiseRight), std::end (noiseRight), right);
        reverb.processStereo (left, right, blockSize);
        benchmark::DoNotOptimize (left);
        benchmark::DoNotOptimize (right);
    }

    const auto samples = (double) state.iterations() * blockSize;
    // Time per sample, printed in seconds with its prefix (ns).
    state.counters["per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK_TEMPLATE (reverbBlock, juce::Reverb)->Name ("reverbBlock/juce")->Unit (benchmark::kMicrosecond);
BENCHMARK_TEMPLATE (reverbBlock, pg::RoomReverb)->Name ("reverbBlock/room")->Unit (benchmark::kMicrosecond);

} // namespace
