// The worst rack callback against the median one over 8 seconds of audio, with
// the longest legal response (2 seconds of stereo at the processing rate): a
// convolution that saves work for one callback makes that one overrun. Run
// pinned to one core; the counters are the figures to compare. On a busy
// machine the single worst callback is often another process's doing, so the
// counters also give the worst by this thread's processor time, the 99.9th
// percentile and the worst phase: the callbacks
// at one position within the longest partition's period (4096 samples) take
// the same work every period, and the median of each position shows the work
// itself.
#include "engine/fx/EffectsRack.h"
#include "engine/fx/PartitionedConvolver.h"
#include "tests/support/WavBytes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

namespace
{
constexpr double secondsOfAudio = 8.0;
constexpr int periodSamples = 4096;

// This thread's processor time: what the callback itself cost, without the
// time other processes took the core away (cache and memory contention remain).
double threadCpuMicroseconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e6 * (double) t.tv_sec + 1e-3 * (double) t.tv_nsec;
}

juce::MemoryBlock stereoResponse (double rate, int frames)
{
    pg::test::WavRecipe s;
    s.sampleRate = rate;
    s.channels = 2;
    s.frames = frames;
    s.sample = [frames = s.frames] (int c, int f) {
        const auto noise = (float) (((unsigned) f * 2654435761u + (unsigned) c * 40503u) >> 8 & 0xffff) / 32768.0f - 1.0f;
        return 0.5f * noise * std::exp (-3.0f * (float) f / (float) frames);
    };
    return pg::test::makeWav (s);
}

void runCallbacks (benchmark::State& state, double rate, int block, int responseFrames)
{
    const auto response = stereoResponse (rate, responseFrames);

    pg::EffectsRackHandle rack;
    if (rack.loadImpulseResponse (response.getData(), response.getSize()).failed())
    {
        state.SkipWithError ("response rejected");
        return;
    }
    rack.setSettings ({}); // every section runs, even switched off
    rack.prepare (rate, block);
    if (rack.getRack().getCabinetResponseLength() != responseFrames)
    {
        state.SkipWithError ("response not loaded");
        return;
    }

    const int callbacks = (int) (secondsOfAudio * rate) / block;
    juce::AudioBuffer<float> buffer (2, block);
    juce::Random random (1);
    std::vector<double> times ((std::size_t) callbacks), cpuTimes ((std::size_t) callbacks);

    for (auto _ : state)
    {
        for (std::size_t n = 0; n < times.size(); ++n)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (c, i, random.nextFloat() * 0.2f - 0.1f);
            const auto begin = std::chrono::steady_clock::now();
            const double cpuBegin = threadCpuMicroseconds();
            rack.process (buffer);
            cpuTimes[n] = threadCpuMicroseconds() - cpuBegin;
            times[n] = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - begin).count();
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }

    const auto medianOf = [] (std::vector<double> v) {
        std::nth_element (v.begin(), v.begin() + (std::ptrdiff_t) v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    const int phases = std::max (1, periodSamples / block);
    std::vector<std::vector<double>> byPhase ((std::size_t) phases);
    for (int n = 0; n < callbacks; ++n)
        byPhase[(std::size_t) (n % phases)].push_back (times[(std::size_t) n]);
    double worstPhase = 0.0;
    for (const auto& p : byPhase)
        worstPhase = std::max (worstPhase, medianOf (p));

    const double worst = *std::max_element (times.begin(), times.end());
    const double median = medianOf (times);
    state.counters["cpu_worst_per_median"] = *std::max_element (cpuTimes.begin(), cpuTimes.end()) / medianOf (cpuTimes);
    std::sort (times.begin(), times.end());
    const double p999 = times[(std::size_t) (0.999 * callbacks)];
    const double budget = 1e6 * block / rate;
    state.counters["median_us"] = median;
    state.counters["worst_us"] = worst;
    state.counters["worst_per_median"] = worst / median;
    state.counters["p999_per_median"] = p999 / median;
    state.counters["worst_phase_per_median"] = worstPhase / median;
    state.counters["worst_load"] = worst / budget;
}

// Arguments: the sample rate and the host block size.
void rackWorstCallback (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    runCallbacks (state, rate, (int) state.range (1), (int) (2.0 * rate));
}

// The same with a 64-sample response, which leaves nothing to spread: the
// machine's own noise in the worst callback.
void rackWorstCallbackShortResponse (benchmark::State& state)
{
    runCallbacks (state, (double) state.range (0), (int) state.range (1), 64);
}

BENCHMARK (rackWorstCallbackShortResponse)
    ->ArgNames ({ "rate", "block" })
    ->Args ({ 192000, 32 })
    ->Args ({ 48000, 32 })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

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

namespace
{
// The convolution alone, per 64-sample block, for the 2-second stereo
// response: JUCE's uniform partitioning (even, but every block multiplies
// all of the response's 192-sample partitions), JUCE's 4096-sample head
// (cheap on average, the whole tail in one block of 64), and the spread
// partitions. Arguments: the kind (0, 1, 2) and the sample rate.
void convolutionPerBlock (benchmark::State& state)
{
    const int kind = (int) state.range (0);
    const auto rate = (double) state.range (1);
    constexpr int block = pg::PartitionedConvolver::blockSize;
    juce::AudioBuffer<float> response (2, (int) (2.0 * rate));
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < response.getNumSamples(); ++f)
            response.setSample (c, f, 0.01f * (float) std::sin (0.001 * f * (c + 1)));

    std::unique_ptr<juce::dsp::Convolution> juceConvolution;
    std::unique_ptr<pg::PartitionedConvolver> spread;
    if (kind == 2)
    {
        spread = std::make_unique<pg::PartitionedConvolver> (pg::prepareResponseForRate (response, rate, rate, true));
    }
    else
    {
        juceConvolution = kind == 0 ? std::make_unique<juce::dsp::Convolution>()
                                    : std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::NonUniform { 4096 });
        juceConvolution->loadImpulseResponse (std::move (response), rate, juce::dsp::Convolution::Stereo::yes,
                                              juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::yes);
        juceConvolution->prepare ({ rate, (juce::uint32) block, 2 });
    }

    juce::AudioBuffer<float> in (2, block), out (2, block);
    juce::Random random (5);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block; ++i)
            in.setSample (c, i, random.nextFloat() - 0.5f);

    const int blocks = 64 * 16; // sixteen periods of the longest partition
    std::vector<double> times ((std::size_t) blocks);
    for (auto _ : state)
        for (auto& t : times)
        {
            const double begin = threadCpuMicroseconds();
            if (spread != nullptr)
            {
                spread->advance (block);
                spread->process (in.getArrayOfReadPointers(), out.getArrayOfWritePointers());
            }
            else
            {
                juce::dsp::AudioBlock<const float> inBlock (in);
                juce::dsp::AudioBlock<float> outBlock (out);
                juceConvolution->process (juce::dsp::ProcessContextNonReplacing<float> (inBlock, outBlock));
            }
            t = threadCpuMicroseconds() - begin;
            benchmark::DoNotOptimize (out.getReadPointer (0));
        }

    double sum = 0.0;
    for (auto t : times)
        sum += t;
    std::sort (times.begin(), times.end());
    state.counters["mean_us"] = sum / blocks;
    state.counters["median_us"] = times[(std::size_t) blocks / 2];
    state.counters["worst_us"] = times.back();
}

BENCHMARK (convolutionPerBlock)
    ->ArgNames ({ "kind", "rate" })
    ->ArgsProduct ({ { 0, 1, 2 }, { 48000, 192000 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
} // namespace

namespace
{
// The message thread's cost of a load into a prepared rack: decoding and
// checking, then building the convolution for the processing rate (with JUCE's
// resampling when the rates differ). The longest legal file, 2 seconds of
// stereo at 192 kHz; argument: the processing rate.
void loadIntoPreparedRack (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto response = stereoResponse (192000.0, 384000);
    pg::EffectsRackHandle rack;
    rack.prepare (rate, 512);
    for (auto _ : state)
        benchmark::DoNotOptimize (rack.loadImpulseResponse (response.getData(), response.getSize()).wasOk());
}

BENCHMARK (loadIntoPreparedRack)->ArgName ("rate")->Arg (48000)->Arg (192000)->Unit (benchmark::kMillisecond);
} // namespace
