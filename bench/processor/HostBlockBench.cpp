#include "processor/PvmsProcessor.h"

#include <benchmark/benchmark.h>

// The whole instrument as a host drives it: six voices re-plucked every 100 ms
// with the cabinet on, called with blocks smaller than the prepared maximum (a
// host splitting its blocks at automation points). The "audio_seconds" counter
// is seconds of audio per second of processing (printed "/s").
namespace
{
constexpr int chord[] = { 40, 45, 50, 55, 59, 64 };

void playChord (benchmark::State& state, double rate, int preparedBlock, int callBlock)
{
    pg::PvmsProcessor p;
    p.setParameterValue ("cabEnabled", 1.0f);
    p.prepareToPlay (rate, preparedBlock);

    const int period = (int) (0.1 * rate);
    juce::AudioBuffer<float> buffer (2, callBlock);
    juce::MidiBuffer midi, none;
    for (int note : chord)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

    // JUCE builds the cabinet response on its loader thread and swaps it in
    // while processing: let it arrive before timing.
    juce::Thread::sleep (500);
    for (int done = 0; done < (int) rate / 4; done += callBlock)
    {
        buffer.clear();
        p.processBlock (buffer, none);
    }

    for (auto _ : state)
    {
        for (int done = 0; done < period; done += callBlock)
        {
            buffer.clear();
            p.processBlock (buffer, done == 0 ? midi : none);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }

    const auto blocksPerPeriod = (period + callBlock - 1) / callBlock;
    state.counters["audio_seconds"] = benchmark::Counter ((double) state.iterations() * blocksPerPeriod * callBlock / rate,
                                                          benchmark::Counter::kIsRate);
}

// Arguments: the call size; prepared at 8192 samples, 48 kHz, default cabinet.
void instrumentSplitBlocks (benchmark::State& state) { playChord (state, 48000.0, 8192, (int) state.range (0)); }
BENCHMARK (instrumentSplitBlocks)->ArgName ("call")->Arg (32)->Arg (1)->Unit (benchmark::kMillisecond);

} // namespace
