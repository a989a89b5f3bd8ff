/*
 * Times the slap and pop string model at three levels: setting up or ticking one model, building
 * or solving its pickup network alone, and rendering sixteen voices through the whole engine. The
 * single-model benchmarks share one bass string configuration, so their figures describe the same
 * string. Setup stays outside the timed loops unless it is the thing measured, and results are
 * passed to DoNotOptimize where the compiler could otherwise drop the work.
 */
#include "engine/slappop/SlapPopStringModel.h"
#include "engine/strings/StringEngine.h"

#include "FlushDenormals.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace pg;

namespace
{
using FlushDenormals = test::ScopedFlushDenormals;

// A low E bass string with all 96 modes below the band edge.
SlapPopConfig bassString()
{
    SlapPopConfig c;
    c.vibratingLength = 0.8636;
    c.fundamental = 41.2034;
    c.inharmonicity = 1e-4;
    c.modalMass = 0.01535;
    c.variationSeed = 0;
    return c;
}

void SlapPopInit (benchmark::State& state)
{
    const int technique = (int) state.range (0);
    auto m = std::make_unique<SlapPopStringModel>();
    const SlapPopConfig c = bassString();
    for (auto _ : state)
    {
        m->tryInit (c, 48000.0, 28, 0, 1.0, technique);
        benchmark::DoNotOptimize (m->modes[0].x);
    }
}
BENCHMARK (SlapPopInit)->Arg (1)->Arg (2);

// One model's tick in ns per sample. Args: technique, sample rate, held (contacts on), network fade running.
void SlapPopTick (benchmark::State& state)
{
    // Held for the whole function, since a decaying string can reach denormal values, whose slow
    // arithmetic would distort the time per sample.
    FlushDenormals ftz;
    const int technique = (int) state.range (0);
    const double rate = (double) state.range (1);
    const bool held = state.range (2) != 0, fading = state.range (3) != 0;
    auto m = std::make_unique<SlapPopStringModel>();
    const SlapPopConfig c = bassString();
    m->tryInit (c, rate, 28, 0, 1.0, technique);
    if (! held)
        m->releaseDecay = 0.99999;
    double sum = 0.0;
    int n = 0;
    for (auto _ : state)
    {
        // Starts another fade once the last has run out, so nearly every timed tick has one in
        // progress. The third argument alternates between 0.0 and 0.5, so it differs from the
        // previous call's.
        if (fading && m->networkFadeSamples == 0)
            m->setPickups (c.bridgePickupPosition, c.neckPickupPosition, (n++ % 2) * 0.5, 0, 0);
        sum += m->tick (1.0);
    }
    benchmark::DoNotOptimize (sum);
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (SlapPopTick)
    ->Args ({ 1, 48000, 1, 0 })
    ->Args ({ 2, 48000, 1, 0 })
    ->Args ({ 2, 48000, 0, 0 })
    ->Args ({ 2, 48000, 1, 1 })
    ->Args ({ 2, 96000, 1, 0 });

void PickupNetworkSolve (benchmark::State& state)
{
    PickupNetwork n;
    SlapPopStringModel::buildPickupNetwork (n, 48000.0, SlapPopConfig {}, true);
    // Feeding a tiny part of each result into the next input chains the solves, so they can't be
    // hoisted out of the loop or overlapped.
    double x = 0.0;
    for (auto _ : state)
        x = SlapPopStringModel::processPickupNetwork (n, 0.001 + 1e-9 * x, 0.0);
    benchmark::DoNotOptimize (x);
}
BENCHMARK (PickupNetworkSolve);

void PickupNetworkBuild (benchmark::State& state)
{
    PickupNetwork n;
    const SlapPopConfig c;
    for (auto _ : state)
    {
        SlapPopStringModel::tryBuildPickupNetwork (n, 48000.0, c, false);
        benchmark::DoNotOptimize (n.inverse[0][0]);
    }
}
BENCHMARK (PickupNetworkBuild);

// Sixteen bass slap and pop voices through the whole engine, one 512-sample
// block per iteration; the counter is audio time per processing time.
void SixteenSlapPopVoices (benchmark::State& state)
{
    FlushDenormals ftz;
    EngineParameters p;
    p.guitarRange = 2;
    p.stringCount = 4;
    p.allocationMode = 2;
    p.polyphony = 16;
    auto e = std::make_unique<StringEngine>();
    e->setParameters (p);
    e->prepare (48000.0);
    std::vector<float> out (512);
    state.SetLabel (modeKernelName (e->getModeKernel())); // the slap and pop models run the engine's kernel
    for (auto _ : state)
    {
        state.PauseTiming();
        // Tops up outside the timed region. Notes 28 to 39 go to channel 1 and 28 to 31 to channel
        // 2, so no pair repeats; even indices slap, odd ones pop.
        if (e->getLiveCount() < 16)
            for (int i = 0; i < 16; ++i)
                e->noteOn (28 + i % 12, 0.9f, 1 + i / 12, -1, false, i % 2 == 0 ? slap : pop);
        state.ResumeTiming();
        e->render (out.data(), nullptr, 512);
    }
    // Set after the loop, when the iteration count is final: 1000 blocks are about 10.67 s of
    // audio, so 0.5 s of processing reads about 21.3.
    state.counters["audio_seconds"] = benchmark::Counter (512.0 / 48000.0 * (double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK (SixteenSlapPopVoices)->Unit (benchmark::kMicrosecond);

} // namespace
