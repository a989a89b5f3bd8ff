#include "engine/strings/StringEngine.h"

#include "FlushDenormals.h"
#include "StringEngineInternals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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
    // Seconds of audio rendered per second: the real-time factor.
    state.counters["audio_seconds"] = benchmark::Counter (block / rate, benchmark::Counter::kIsIterationInvariantRate);
}

// Eight free low voices ringing under the moving one.
std::unique_ptr<StringEngine> engineWithBackground (EngineParameters p)
{
    auto e = std::make_unique<StringEngine>();
    e->setParameters (p);
    e->prepare (rate);
    for (int i = 0; i < 8; ++i)
        internals (*e).startVoice (40.0 + i, 0.7f, 1 + i, -1, 0, normalPick);
    return e;
}

// A string dragged along the neck: a slide event every 64 samples, sweeping
// frets 0 .. 12 and back at about 190 frets per second.
void dragString (benchmark::State& state, bool fretless, int articulation = normalPick)
{
    FlushDenormals ftz;
    EngineParameters p;
    p.fretless = fretless;
    auto e = engineWithBackground (p);
    std::vector<float> out (block);
    int step = 0;
    StringVoice* v = nullptr;
    for (auto _ : state)
    {
        if (v == nullptr || ! v->state.active)
            v = internals (*e).startVoice (40.0, 0.8f, 0, 0, editorTag, articulation);
        for (int i = 0; i < block; i += 64)
        {
            const int phase = step++ % 96;
            const float position = 0.25f * (float) (phase < 48 ? phase : 96 - phase);
            if (fretless)
                internals (*e).slideFretless (*v, position);
            else
                internals (*e).slideFretted (*v, position);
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
    auto e = engineWithBackground ({});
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

void render (StringEngine& e, std::vector<float>& out, int samples)
{
    for (int i = 0; i < samples; i += block)
        e.render (out.data(), nullptr, std::min (block, samples - i));
    benchmark::DoNotOptimize (out.data());
}

// A slapped low E on a fretted bass slides up an octave (a 75 ms legato slide
// that crosses a fret every 6 ms) and is pulled back. Each iteration is 4096 samples.
void BM_FrettedSlapSlide (benchmark::State& state)
{
    FlushDenormals ftz;
    constexpr int channel = 16;
    EngineParameters p;
    p.guitarRange = 2;
    p.stringCount = 4;
    p.legato = true;
    auto e = engineWithBackground (p);
    std::vector<float> out (block);
    const auto strike = [&]
    {
        e->noteOn (28, 0.9f, channel, 0, false, slap);
        render (*e, out, block);
    };
    strike();
    for (auto _ : state)
    {
        e->noteOn (40, 0.8f, channel, 0, true, legatoSlide);
        render (*e, out, 7 * block);
        e->noteOff (40, channel); // back to the held 28
        render (*e, out, block);
        if (e->getLiveCount() < 9)
        {
            state.PauseTiming();
            e->noteOff (28, channel);
            strike();
            state.ResumeTiming();
        }
    }
    state.counters["audio_seconds"] = benchmark::Counter (8 * block / rate, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK (BM_FrettedSlapSlide)->Unit (benchmark::kMicrosecond);
} // namespace
