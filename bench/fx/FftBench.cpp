#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// A real forward transform and its inverse through juce::dsp::FFT, as the
// cabinet's convolution runs them: 256 points for its head, 8192 for its tail.
void realRoundTrip (benchmark::State& state)
{
    const int order = (int) state.range (0);
    const int size = 1 << order;
    juce::dsp::FFT fft (order);

    std::vector<float> data ((size_t) (2 * size));
    for (int i = 0; i < size; ++i)
        data[(size_t) i] = (float) ((i * 37) % 101) / 101.0f - 0.5f;

    for (auto _ : state)
    {
        fft.performRealOnlyForwardTransform (data.data(), true);
        fft.performRealOnlyInverseTransform (data.data());
        benchmark::DoNotOptimize (data.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * size);
}
BENCHMARK (realRoundTrip)->Name ("fftRealRoundTrip")->Arg (8)->Arg (13);
} // namespace
