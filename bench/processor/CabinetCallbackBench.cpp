// The worst rack callback against the median one over 8 seconds of audio, with
// the longest legal response (2 seconds of stereo at the processing rate): a
// convolution that saves work for one callback makes that one overrun. Run
// pinned to one core; the counters are the figures to compare.
#include "engine/fx/EffectsRack.h"
#include "tests/processor/WavBytes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr double secondsOfAudio = 8.0;

juce::MemoryBlock twoSecondStereoResponse (double rate)
{
    pg::test::WavRecipe s;
    s.sampleRate = rate;
    s.channels = 2;
    s.frames = (int) (2.0 * rate);
    s.sample = [frames = s.frames] (int c, int f) {
        const auto noise = (float) (((unsigned) f * 2654435761u + (unsigned) c * 40503u) >> 8 & 0xffff) / 32768.0f - 1.0f;
        return 0.5f * noise * std::exp (-3.0f * (float) f / (float) frames);
    };
    return pg::test::makeWav (s);
}

// Arguments: the sample rate and the host block size.
void rackWorstCallback (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto block = (int) state.range (1);
    const auto response = twoSecondStereoResponse (rate);

    pg::EffectsRackHandle rack;
    if (rack.loadImpulseResponse (response.getData(), response.getSize()).failed())
    {
        state.SkipWithError ("response rejected");
        return;
    }
    rack.setSettings ({}); // every section runs, even switched off
    rack.prepare (rate, block);
    if (rack.getRack().getCabinetResponseLength() != (int) (2.0 * rate))
    {
        state.SkipWithError ("response not loaded");
        return;
    }

    const int callbacks = (int) (secondsOfAudio * rate) / block;
    juce::AudioBuffer<float> buffer (2, block);
    juce::Random random (1);
    std::vector<double> times ((std::size_t) callbacks);

    for (auto _ : state)
    {
        for (auto& t : times)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (c, i, random.nextFloat() * 0.2f - 0.1f);
            const auto begin = std::chrono::steady_clock::now();
            rack.process (buffer);
            t = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - begin).count();
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }

    const double worst = *std::max_element (times.begin(), times.end());
    std::nth_element (times.begin(), times.begin() + callbacks / 2, times.end());
    const double median = times[(std::size_t) callbacks / 2];
    const double budget = 1e6 * block / rate;
    state.counters["median_us"] = median;
    state.counters["worst_us"] = worst;
    state.counters["worst_per_median"] = worst / median;
    state.counters["worst_load"] = worst / budget;
}

BENCHMARK (rackWorstCallback)
    ->ArgNames ({ "rate", "block" })
    ->Args ({ 192000, 32 })
    ->Args ({ 192000, 64 })
    ->Args ({ 96000, 32 })
    ->Args ({ 48000, 32 })
    ->Args ({ 48000, 512 })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

} // namespace
