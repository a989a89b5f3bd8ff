#include "engine/performance/ChordShape.h"
#include "engine/performance/Instrument.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace pg;

namespace
{
constexpr std::array<int, 8> keySwitchNotes { 0, 1, 2, 3, 4, 5, 6, 7 };

// The chord search for a strum-mode note event: args are string count and held notes.
void BM_AssignChordToStrings (benchmark::State& state)
{
    const int strings = (int) state.range (0);
    const int held = (int) state.range (1);
    int open[maxStrings];
    openStringNotes (open, 0, strings);
    std::uint8_t counts[128] {};
    int explicitStrings[128];
    std::uint64_t serials[128] {};
    std::fill (std::begin (explicitStrings), std::end (explicitStrings), -1);
    for (int i = 0; i < held; ++i)
    {
        counts[(open[0] + i * 5) % 128] = 1;
        serials[(open[0] + i * 5) % 128] = (std::uint64_t) i + 1;
    }

    for (auto _ : state)
        benchmark::DoNotOptimize (assignChordToStrings (open, strings, counts, explicitStrings, serials));
}
BENCHMARK (BM_AssignChordToStrings)
    ->Args ({ 6, 3 })->Args ({ 6, 6 })->Args ({ 6, 12 })->Args ({ 6, 128 })
    ->Args ({ 8, 3 })->Args ({ 8, 6 })->Args ({ 8, 12 })->Args ({ 8, 128 });

// One strum of a six-note chord; the arg is the number of other events queued,
// which the withdrawal of pending strikes scans.
void BM_StrumChord (benchmark::State& state)
{
    auto instrument = std::make_unique<Instrument>();
    EngineParameters parameters;
    parameters.prePickMs = 20.0f;
    parameters.legato = false;
    Instrument::PerformanceSettings settings;
    settings.strumMode = true;
    instrument->prepare (48000.0, parameters, settings);
    auto* s = &instrument->schedulerForTesting();

    auto send = [&] (int type, int note) {
        PerformanceEvent e;
        e.type = type;
        e.note = note;
        e.amount = 0.8f;
        return s->scheduleEvent (e, 0, keySwitchNotes);
    };
    for (int n : { 40, 47, 52, 56, 59, 64 })
        send (PerformanceEvent::noteOn, n);

    PerformanceEvent filler;
    filler.type = PerformanceEvent::sustain;
    filler.channel = 2;
    filler.time = std::uint64_t (1) << 40;
    for (int i = 0; i < state.range (0); ++i)
        s->push (filler);

    // Each strum withdraws the previous one's pending strikes and queues its own;
    // the instrument plays on between strums so the queue does not fill up.
    constexpr int gap = 600;
    float left[gap], right[gap];
    bool down = false;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (send (PerformanceEvent::noteOn, down ? 89 : 91));
        down = ! down;
        state.PauseTiming();
        instrument->render (left, right, gap);
        state.ResumeTiming();
    }
}
BENCHMARK (BM_StrumChord)->Arg (0)->Arg (8000);
} // namespace
