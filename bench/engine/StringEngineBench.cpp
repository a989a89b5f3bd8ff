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

using FlushDenormals = test::ScopedFlushDenormals;

EngineParameters benchParameters (int polyphony)
{
    EngineParameters p;
    p.allocationMode = 2; // free voices, so any number of low notes can sound together
    p.polyphony = polyphony;
    return p;
}

// Low notes only: every voice keeps all 128 modes at 48 kHz.
void startLowVoices (StringEngine& e, int count)
{
    for (int i = 0; i < count; ++i)
        e.noteOn (40 + i % 8, 0.7f, 1 + i / 8, -1, false, normalPick);
}

void setRealTimeCounters (benchmark::State& state, double audioSecondsPerIteration)
{
    // Seconds of audio rendered per second (the real-time factor, printed "/s"),
    // and seconds of processor time per second of audio (printed "s").
    state.counters["audio_seconds"] = benchmark::Counter (audioSecondsPerIteration, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["cpu_per_audio_second"] = benchmark::Counter (audioSecondsPerIteration,
                                                                 benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Voices restarted every restartBlocks blocks: 188 blocks (2 s) is ordinary
// playing, where the high modes die out; 10 blocks (0.1 s) keeps every one of
// the 128 modes of each voice sounding, the worst case.
void renderVoices (benchmark::State& state, int restartBlocks, ModeKernel kernel = fastestModeKernel())
{
    FlushDenormals ftz;
    const int voices = (int) state.range (0);
    auto e = std::make_unique<StringEngine>();
    if (! e->useModeKernel (kernel))
    {
        state.SkipWithError ("the processor lacks this mode kernel");
        return;
    }
    // The kernel that ran, so that every figure can be tied to it.
    state.SetLabel (modeKernelName (e->getModeKernel()));
    e->setParameters (benchParameters (128));
    e->prepare (rate);
    std::vector<float> left (block), right (block);
    int blocks = 0;
    startLowVoices (*e, voices);
    for (auto _ : state)
    {
        // Restart the notes every two seconds so the voices stay in their sounding phase.
        if (++blocks % restartBlocks == 0)
        {
            state.PauseTiming();
            e->reset();
            startLowVoices (*e, voices);
            state.ResumeTiming();
        }
        e->render (left.data(), right.data(), block);
        benchmark::DoNotOptimize (left.data());
    }
    state.counters["voices"] = (double) e->getLiveCount();
    setRealTimeCounters (state, block / rate);
}

void BM_Render (benchmark::State& state) { renderVoices (state, 188); }
BENCHMARK (BM_Render)->Arg (1)->Arg (4)->Arg (16)->Arg (32)->Unit (benchmark::kMicrosecond);

void BM_RenderAllModesSounding (benchmark::State& state) { renderVoices (state, 10); }
BENCHMARK (BM_RenderAllModesSounding)->Arg (1)->Arg (4)->Arg (16)->Arg (32)->Unit (benchmark::kMicrosecond);

// The worst case with each mode kernel the binary carries: args voices, kernel
// (0 scalar, 1 AVX2, 2 AVX-512).
void BM_RenderAllModesSoundingByKernel (benchmark::State& state)
{
    renderVoices (state, 10, (ModeKernel) state.range (1));
}
BENCHMARK (BM_RenderAllModesSoundingByKernel)->Args ({ 16, 0 })->Args ({ 16, 1 })->Args ({ 16, 2 })->Unit (benchmark::kMicrosecond);

void BM_NoteOn (benchmark::State& state)
{
    FlushDenormals ftz;
    auto e = std::make_unique<StringEngine>();
    e->setParameters (benchParameters (128));
    e->prepare (rate);
    int started = 0;
    for (auto _ : state)
    {
        if (++started % 100 == 0)
        {
            state.PauseTiming();
            e->allSoundOff (0);
            state.ResumeTiming();
        }
        e->noteOn (40 + started % 8, 0.9f, 1 + (started / 8) % 16, -1, false, normalPick);
    }
}
BENCHMARK (BM_NoteOn)->Unit (benchmark::kMicrosecond);

void BM_StealStorm (benchmark::State& state)
{
    FlushDenormals ftz;
    auto e = std::make_unique<StringEngine>();
    e->setParameters (benchParameters (16));
    e->prepare (rate);
    std::vector<float> out (block);
    int note = 0;
    for (auto _ : state)
    {
        // A new note every 64 samples: every one steals into a tail once the 16 voices are busy.
        for (int i = 0; i < block; i += 64)
        {
            e->noteOn (40 + note % 12, 0.8f, 1 + (note / 12) % 16, -1, false, normalPick);
            ++note;
            e->render (out.data() + i, nullptr, 64);
        }
        benchmark::DoNotOptimize (out.data());
    }
    setRealTimeCounters (state, block / rate);
}
BENCHMARK (BM_StealStorm)->Unit (benchmark::kMicrosecond);

void BM_PitchBendSweep (benchmark::State& state)
{
    FlushDenormals ftz;
    auto e = std::make_unique<StringEngine>();
    e->setParameters (benchParameters (128));
    e->prepare (rate);
    for (int i = 0; i < 16; ++i)
        e->noteOn (40 + i % 8, 0.7f, 1, -1, false, normalPick);
    std::vector<float> out (block);
    int step = 0;
    for (auto _ : state)
    {
        // A bend message every 32 samples, sweeping two semitones up and down.
        for (int i = 0; i < block; i += 32)
        {
            const int phase = step++ % 200;
            e->setPitchBend (0.02f * (float) (phase < 100 ? phase : 200 - phase), 1);
            e->render (out.data() + i, nullptr, 32);
        }
        benchmark::DoNotOptimize (out.data());
    }
    setRealTimeCounters (state, block / rate);
}
BENCHMARK (BM_PitchBendSweep)->Unit (benchmark::kMicrosecond);

void BM_PickupBlendAutomation (benchmark::State& state)
{
    FlushDenormals ftz;
    auto e = std::make_unique<StringEngine>();
    auto p = benchParameters (128);
    e->setParameters (p);
    e->prepare (rate);
    startLowVoices (*e, 16);
    std::vector<float> out (block);
    int step = 0;
    for (auto _ : state)
    {
        // The host moves the blend every block.
        const int phase = step++ % 100;
        p.pickupBlend = 0.01f * (float) (phase < 50 ? phase : 100 - phase);
        e->setParameters (p);
        e->render (out.data(), nullptr, block);
        benchmark::DoNotOptimize (out.data());
    }
    setRealTimeCounters (state, block / rate);
}
BENCHMARK (BM_PickupBlendAutomation)->Unit (benchmark::kMicrosecond);
} // namespace
