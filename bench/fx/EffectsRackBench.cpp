#include "engine/fx/EffectsRack.h"
#include "processor/EmbeddedResources.h"
#include "tests/support/WavBytes.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int blockSize = 512;

// Decaying noise, 2 seconds long.
juce::MemoryBlock twoSecondResponse (double rate = 48000.0, int channels = 1)
{
    pg::test::WavRecipe s;
    s.sampleRate = rate;
    s.channels = channels;
    s.frames = (int) (2.0 * rate);
    s.sample = [frames = s.frames] (int c, int f) {
        const auto noise = (float) (((unsigned) f * 2654435761u + (unsigned) c * 40503u) >> 8 & 0xffff) / 32768.0f - 1.0f;
        return 0.5f * noise * std::exp (-3.0f * (float) f / (float) frames);
    };
    return pg::test::makeWav (s);
}

juce::MemoryBlock defaultResponse()
{
    int size = 0;
    const char* data = EmbeddedResources::getNamedResource ("TestCabinetIR_wav", size);
    return juce::MemoryBlock (data, (size_t) size);
}

// The embedded default cabinet response: 5082 frames at 44.1 kHz.
constexpr int defaultResponseFrames = 5082;
constexpr double defaultResponseRate = 44100.0;

void runRack (benchmark::State& state, bool allOn, const juce::MemoryBlock& response, int responseFrames,
              double responseRate, double rate)
{
    pg::EffectsRackHandle rack;
    if (rack.loadImpulseResponse (response.getData(), response.getSize()).failed())
    {
        state.SkipWithError ("response rejected");
        return;
    }

    pg::EffectSettings s;
    s.driveEnabled = s.modEnabled = s.delayEnabled = s.reverbEnabled = s.cabEnabled = allOn;
    rack.setSettings (s);
    rack.prepare (rate, blockSize); // builds the convolution engine for the loaded response

    // JUCE builds the resampled response on its loader thread: time only the
    // loaded response, never the one it replaces.
    const int expected = juce::roundToInt (responseFrames * rate / responseRate);
    for (int wait = 0; wait < 5000 && rack.getRack().getCabinetResponseLength() != expected; ++wait)
        juce::Thread::sleep (1);
    if (rack.getRack().getCabinetResponseLength() != expected)
    {
        state.SkipWithError ("response not loaded");
        return;
    }
    rack.prepare (rate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (1);
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, random.nextFloat() * 0.2f - 0.1f);
        rack.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto samples = (double) state.iterations() * blockSize;
    state.SetItemsProcessed ((int64_t) samples);
    // Time per sample, printed in seconds with its prefix (ns).
    state.counters["per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["audio_seconds"] = benchmark::Counter (samples / rate, benchmark::Counter::kIsRate);
}

// Arguments: all sections on (1) or off (0); the 2-second response (1) or the
// embedded default (0); the sample rate.
void rackProcess (benchmark::State& state)
{
    const bool longResponse = state.range (1) != 0;
    runRack (state, state.range (0) != 0, longResponse ? twoSecondResponse() : defaultResponse(),
             longResponse ? 96000 : defaultResponseFrames, longResponse ? 48000.0 : defaultResponseRate,
             (double) state.range (2));
}

BENCHMARK (rackProcess)
    ->ArgNames ({ "allOn", "longIR", "rate" })
    ->ArgsProduct ({ { 0, 1 }, { 0, 1 }, { 48000, 192000 } })
    ->Unit (benchmark::kMicrosecond);

// The longest legal response, 2 seconds of stereo at 192 kHz, processed at
// 192 kHz; all sections on (1) or off (0).
void rackLongStereoResponse192k (benchmark::State& state)
{
    runRack (state, state.range (0) != 0, twoSecondResponse (192000.0, 2), 384000, 192000.0, 192000.0);
}

BENCHMARK (rackLongStereoResponse192k)->ArgName ("allOn")->Arg (1)->Arg (0)->Unit (benchmark::kMicrosecond);

// Message-thread cost of decoding and checking a 2-second response.
void decodeTwoSecondResponse (benchmark::State& state)
{
    const auto bytes = twoSecondResponse();
    for (auto _ : state)
    {
        pg::ImpulseResponseNodePtr node;
        benchmark::DoNotOptimize (pg::decodeImpulseResponse (bytes.getData(), bytes.getSize(), node).wasOk());
    }
}

BENCHMARK (decodeTwoSecondResponse)->Unit (benchmark::kMillisecond);

} // namespace
