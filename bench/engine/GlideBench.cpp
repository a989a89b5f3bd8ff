#include "engine/strings/StringEngine.h"

#include "FlushDenormals.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace pg;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr std::uint64_t editorTag = (std::uint64_t { 1 } << 63) | 1u;

using FlushDenormals = test::ScopedFlushDenormals;

void setRealTimeCounter (benchmark::State& state)
{
    state.counters["realtime_x"] = benchmark::Counter (block / rate, benchmark::Counter::kIsIterationInvariantRate);
}

// Eight free low voices ringing under the moving one.
std::unique_ptr<StringEngine> engineWithBackground (bool fretless)
{
    auto e = std::make_unique<StringEngine>();
    EngineParameters p;
    p.fretless = fretless;
    e->setParameters (p);
    e->prepare (rate);
    for (int i = 0; i < 8; ++i)
        e->startVoice (40.0 + i, 0.7f, 1 + i, -1, 0, normalPick);
    return e;
}

// A string dragged along the neck: a slide event every 64 samples, sweeping
// frets 0 .. 12 and back at about 190 frets per second.
void dragString (benchmark::State& state, bool fretless, int articulation = normalPick)
{
    FlushDenormals ftz;
    auto e = engineWithBackground (fretless);
    std::vector<float> out (block);
    int step = 0;
    StringVoice* v = nullptr;
    for (auto _ : state)
    {
        if (v == nullptr || ! v->active)
            v = e->startVoice (40.0, 0.8f, 0, 0, editorTag, articulation);
        for (int i = 0; i < block; i += 64)
        {
            const int phase = step++ % 96;
            const float position = 0.25f * (float) (phase < 48 ? phase : 96 - phase);
            if (fretless)
                e->slideFretless (*v, position);
            else
                e->slideFretted (*v, position);
            e->render (out.data() + i, nullptr, 64);
        }
        benchmark::DoNotOptimize (out.data());
    }
    setRealTimeCounter (state);
}

void BM_FrettedDrag (benchmark::State& state) { dragString (state, false); }
BENCHMARK (BM_FrettedDrag)->Unit (benchmark::kMicrosecond);

void BM_FretlessDrag (benchmark::State& state) { dragString (state, true); }
BENCHMARK (BM_FretlessDrag)->Unit (benchmark::kMicrosecond);

// The same drag of a pop voice: its string model is retuned at every glide step.
void BM_FretlessPopDrag (benchmark::State& state) { dragString (state, true, pop); }
BENCHMARK (BM_FretlessPopDrag)->Unit (benchmark::kMicrosecond);

// A legato trill: 42 hammered on and pulled off against a held 40 every 1024 samples.
void BM_LegatoTrill (benchmark::State& state)
{
    FlushDenormals ftz;
    auto e = engineWithBackground (false);
    std::vector<float> out (block);
    e->noteOn (40, 0.8f, 16, 0, false, normalPick);
    e->render (out.data(), nullptr, block);
    int blocks = 0;
    for (auto _ : state)
    {
        if (blocks++ % 2 == 0)
        {
            if (blocks % 4 == 1)
                e->noteOn (42, 0.8f, 16, 0, true, normalPick);
            else
                e->noteOff (42, 16);
        }
        e->render (out.data(), nullptr, block);
        benchmark::DoNotOptimize (out.data());
    }
    setRealTimeCounter (state);
}
BENCHMARK (BM_LegatoTrill)->Unit (benchmark::kMicrosecond);
} // namespace
