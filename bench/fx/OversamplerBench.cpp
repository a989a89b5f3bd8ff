/*
 * Measures the cost of raising a block to four times its rate and bringing it back, for two
 * implementations given the same stage designs, so that their per_sample figures compare directly.
 * Each benchmark function sets up its own oversampler, then hands it to a shared template that
 * owns the noise buffer and the timed loop. Setup is therefore outside the timing.
 */
#include "engine/fx/HalfBandOversampler.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int blockSize = 512;
constexpr int channels = pg::HalfBandOversampler::numChannels;

// The drive's two half-band stages.
constexpr pg::HalfBandOversampler::StageDesign firstStage { 0.05f, -90.0f, 0.06f, -75.0f };
constexpr pg::HalfBandOversampler::StageDesign secondStage { 0.1f, -80.0f, 0.12f, -65.0f };

template <typename Oversampler>
void runUpAndDown (benchmark::State& state, Oversampler& oversampler)
{
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::Random random (1);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, random.nextFloat() * 0.2f - 0.1f);

    juce::dsp::AudioBlock<float> block (buffer);
    for (auto _ : state)
    {
        auto up = oversampler.processSamplesUp (juce::dsp::AudioBlock<const float> (block));
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        // The result goes back into the block that the next iteration reads, so the noise is made
        // once and then filtered again on each pass.
        oversampler.processSamplesDown (block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    // Counts sample frames, not channel samples: one iteration adds 512, not 1024, so per_sample
    // covers both channels.
    const auto samples = (double) state.iterations() * blockSize;
    // Time per sample, printed in seconds with its prefix (ns).
    state.counters["per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Up and down through a 512-sample stereo block: JUCE's oversampler as the
// rack used to configure it, then the rack's own.
void oversamplerJuce (benchmark::State& state)
{
    constexpr auto halfBand = juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple;
    juce::dsp::Oversampling<float> oversampling { (size_t) channels };
    oversampling.addOversamplingStage (halfBand, firstStage.transitionUp, firstStage.stopbandDbUp,
                                       firstStage.transitionDown, firstStage.stopbandDbDown);
    oversampling.addOversamplingStage (halfBand, secondStage.transitionUp, secondStage.stopbandDbUp,
                                       secondStage.transitionDown, secondStage.stopbandDbDown);
    // Adds a fractional delay that rounds the total latency to whole samples; its cost is part of
    // the timing.
    oversampling.setUsingIntegerLatency (true);
    // Comes after both stages are added, because it sizes the buffers of the stages present: 512
    // samples become 1024, then 2048.
    oversampling.initProcessing ((size_t) blockSize);
    runUpAndDown (state, oversampling);
}

void oversamplerHalfBand (benchmark::State& state)
{
    pg::HalfBandOversampler oversampler (firstStage, secondStage);
    oversampler.prepare (blockSize);
    runUpAndDown (state, oversampler);
}

BENCHMARK (oversamplerJuce)->Unit (benchmark::kMicrosecond);
BENCHMARK (oversamplerHalfBand)->Unit (benchmark::kMicrosecond);

} // namespace
