#include "engine/strings/StringEngine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>
#include <xmmintrin.h>

using namespace pg;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int slideChannel = 16;

struct FlushDenormals
{
    unsigned int saved = _mm_getcsr();
    FlushDenormals() { _mm_setcsr (saved | 0x8040u); }
    ~FlushDenormals() { _mm_setcsr (saved); }
};

void render (StringEngine& e, std::vector<float>& out, int samples)
{
    for (int i = 0; i < samples; i += block)
        e.render (out.data(), nullptr, std::min (block, samples - i));
    benchmark::DoNotOptimize (out.data());
}

// A slapped low E on a fretted bass slides up an octave (a 75 ms legato slide
// that crosses a fret every 6 ms) and is pulled back, over eight free voices
// ringing underneath. Each iteration is 4096 samples.
void BM_FrettedSlapSlide (benchmark::State& state)
{
    FlushDenormals ftz;
    auto e = std::make_unique<StringEngine>();
    EngineParameters p;
    p.guitarRange = 2;
    p.stringCount = 4;
    p.legato = true;
    e->setParameters (p);
    e->prepare (rate);
    for (int i = 0; i < 8; ++i)
        e->startVoice (40.0 + i, 0.7f, 1 + i, -1, 0, normalPick);
    std::vector<float> out (block);
    const auto strike = [&]
    {
        e->noteOn (28, 0.9f, slideChannel, 0, false, slap);
        render (*e, out, block);
    };
    strike();
    for (auto _ : state)
    {
        e->noteOn (40, 0.8f, slideChannel, 0, true, legatoSlide);
        render (*e, out, 7 * block);
        e->noteOff (40, slideChannel); // back to the held 28
        render (*e, out, block);
        if (e->getLiveCount() < 9)
        {
            state.PauseTiming();
            e->noteOff (28, slideChannel);
            strike();
            state.ResumeTiming();
        }
    }
    state.counters["realtime_x"] = benchmark::Counter (8 * block / rate, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK (BM_FrettedSlapSlide)->Unit (benchmark::kMicrosecond);
} // namespace
