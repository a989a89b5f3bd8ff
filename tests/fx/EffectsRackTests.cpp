#include "AllocationCounter.h"
#include "WaitUntil.h"
#include "WavBytes.h"

#include "engine/common/Units.h"
#include "engine/fx/EffectsRack.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace pg
{
namespace
{
constexpr double rate = 48000.0;
constexpr int latency = EffectsRack::latencySamples;

using Signal = std::vector<std::vector<float>>; // [channel][sample]

Signal makeSignal (int channels, int length, const std::function<float (int, int)>& f)
{
    Signal s ((size_t) channels, std::vector<float> ((size_t) length));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            s[(size_t) c][(size_t) i] = f (c, i);
    return s;
}

Signal impulse (int length, float amplitude = 1.0f)
{
    return makeSignal (2, length, [=] (int, int i) { return i == 0 ? amplitude : 0.0f; });
}

Signal sine (int length, double hz, float amplitude)
{
    return makeSignal (2, length, [=] (int, int i) { return amplitude * (float) std::sin (units::twoPi * hz * i / rate); });
}

// Runs the signal through the rack in host blocks of blockSize; each block may
// first change the settings.
Signal run (EffectsRackHandle& rack, const Signal& input, int blockSize,
            const std::function<void (int blockStart)>& beforeBlock = {})
{
    const int channels = (int) input.size();
    const int length = (int) input[0].size();
    Signal output ((size_t) channels, std::vector<float> ((size_t) length));
    juce::AudioBuffer<float> buffer (channels, blockSize);

    for (int start = 0; start < length; start += blockSize)
    {
        const int n = std::min (blockSize, length - start);
        if (beforeBlock)
            beforeBlock (start);
        buffer.setSize (channels, n, false, false, true);
        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, 0, input[(size_t) c].data() + start, n);
        rack.process (buffer);
        for (int c = 0; c < channels; ++c)
            std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + n, output[(size_t) c].begin() + start);
    }
    return output;
}

struct Rack
{
    explicit Rack (const EffectSettings& s = {}, int maxBlock = 512, double sampleRate = rate)
    {
        handle.setSettings (s);
        handle.prepare (sampleRate, maxBlock);
    }

    void set (const EffectSettings& s) { handle.setSettings (s); }

    EffectsRackHandle handle;
};

int peakIndex (const std::vector<float>& x)
{
    int best = 0;
    for (int i = 1; i < (int) x.size(); ++i)
        if (std::abs (x[(size_t) i]) > std::abs (x[(size_t) best]))
            best = i;
    return best;
}

float largestAwayFrom (const std::vector<float>& x, int centre, int radius)
{
    float m = 0.0f;
    for (int i = 0; i < (int) x.size(); ++i)
        if (std::abs (i - centre) > radius)
            m = std::max (m, std::abs (x[(size_t) i]));
    return m;
}

EffectSettings everythingOn()
{
    EffectSettings s;
    s.driveEnabled = s.modEnabled = s.delayEnabled = s.reverbEnabled = s.cabEnabled = true;
    return s;
}

//==============================================================================
class AllSectionsOff : public ::testing::TestWithParam<int> {};

TEST_P (AllSectionsOff, OutputIsTheInputDelayedBy128SamplesExactly)
{
    Rack rack;
    juce::Random random (7);
    const auto input = makeSignal (2, 12000, [&] (int, int) { return random.nextFloat() * 2.0f - 1.0f; });
    const auto output = run (rack.handle, input, GetParam());

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 12000; ++i)
            ASSERT_EQ (output[(size_t) c][(size_t) i], i < latency ? 0.0f : input[(size_t) c][(size_t) (i - latency)])
                << "channel " << c << " sample " << i;
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, AllSectionsOff, ::testing::Values (1, 64, 512, 513, 4096));

TEST (EffectsRack, NothingComesOutBeforeTheLatencyFromTheCausalSections)
{
    // Every section but the drive starts from the 128-sample-late dry signal.
    // (The drive's linear-phase oversampling filters are centred on 128
    // samples, so their response starts earlier; see the alignment test.)
    auto s = everythingOn();
    s.driveEnabled = false;
    for (const int blockSize : { 1, 100, 513 })
    {
        Rack rack (s);
        const auto y = run (rack.handle, makeSignal (2, 2000, [] (int, int) { return 0.7f; }), blockSize);
        for (int c = 0; c < 2; ++c)
        {
            // The FFT convolution spreads float round-off over its whole block.
            for (int i = 0; i < latency; ++i)
                ASSERT_LT (std::abs (y[(size_t) c][(size_t) i]), 1e-6f) << "block " << blockSize << " sample " << i;
            EXPECT_GT (std::abs (y[(size_t) c][(size_t) latency]), 0.01f);
        }
    }
}

TEST (EffectsRack, DrivePathIsAlignedWithTheDryPath)
{
    Rack probe;
    const auto& r = probe.handle.getRack();
    EXPECT_LE (r.getOversamplingLatency(), (float) latency);
    EXPECT_EQ (r.getLatencyCompensation() + (int) std::lround (r.getOversamplingLatency()), latency);

    // Overdrive at 0 dB is tanh, nearly linear for a quiet sine: the drive path
    // alone must reproduce the input 128 samples late.
    EffectSettings s;
    s.driveEnabled = true;
    s.driveDb = 0.0f;
    Rack rack (s);
    const int length = 9600;
    const auto input = sine (length, 1000.0, 0.01f);
    const auto output = run (rack.handle, input, 512);

    auto relativeError = [&] (int delay) {
        double err = 0.0, ref = 0.0;
        for (int i = 4800; i < length; ++i)
        {
            const double want = input[0][(size_t) (i - delay)];
            err += std::pow (output[0][(size_t) i] - want, 2.0);
            ref += want * want;
        }
        return std::sqrt (err / ref);
    };
    EXPECT_LT (relativeError (latency), 0.03);
    EXPECT_GT (relativeError (latency - 1), 0.1);
    EXPECT_GT (relativeError (latency + 1), 0.1);

    rack.handle.reset();
    const auto click = run (rack.handle, impulse (2048, 0.01f), 512);
    EXPECT_EQ (peakIndex (click[0]), latency);
}

TEST (EffectsRack, DriveCurves)
{
    const int length = 48000;
    auto peakOf = [&] (int type, float amplitude) {
        EffectSettings s;
        s.driveEnabled = true;
        s.driveType = type;
        s.driveDb = 0.0f;
        Rack rack (s);
        const auto y = run (rack.handle, sine (length / 4, 1000.0, amplitude), 512)[0];
        float peak = 0.0f;
        for (int i = 2000; i < length / 4; ++i)
            peak = std::max (peak, std::abs (y[(size_t) i]));
        return peak;
    };

    // At 0 dB Overdrive is tanh and Distortion a hard clip at +-1 (with the
    // oversampling filters' ringing on the clipped edges).
    EXPECT_NEAR (peakOf (0, 0.5f), std::tanh (0.5f), 0.01f);
    EXPECT_NEAR (peakOf (1, 0.5f), 0.5f, 0.01f);
    EXPECT_GT (peakOf (1, 3.0f), 0.95f);
    EXPECT_LT (peakOf (1, 3.0f), 1.2f);
    EXPECT_NEAR (peakOf (0, 3.0f), std::tanh (3.0f), 0.1f);

    // Fuzz is asymmetric; its offset is blocked before the mix.
    EffectSettings fuzz;
    fuzz.driveEnabled = true;
    fuzz.driveType = 2;
    Rack fuzzRack (fuzz);
    const auto fuzzed = run (fuzzRack.handle, sine (length, 100.0, 0.5f), 512);
    double mean = 0.0;
    for (int i = length / 2; i < length; ++i)
        mean += fuzzed[0][(size_t) i];
    EXPECT_LT (std::abs (mean / (length / 2)), 1e-3);
}

struct ImpulseCase
{
    const char* name;
    std::function<void (EffectSettings&)> configure;
    int expectedIndex;
};

class ImpulseLandsAt : public ::testing::TestWithParam<ImpulseCase> {};

TEST_P (ImpulseLandsAt, TheExpectedSampleAndNowhereElse)
{
    EffectSettings s;
    GetParam().configure (s);
    Rack rack (s);
    const auto output = run (rack.handle, impulse (8192), 512);

    for (int c = 0; c < 2; ++c)
    {
        const auto& y = output[(size_t) c];
        EXPECT_EQ (peakIndex (y), GetParam().expectedIndex) << "channel " << c;
        EXPECT_NEAR (y[(size_t) GetParam().expectedIndex], 1.0f, 1e-4f);
        EXPECT_LT (largestAwayFrom (y, GetParam().expectedIndex, 0), 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Sections, ImpulseLandsAt,
    ::testing::Values (
        ImpulseCase { "ChorusAtDepth0",
                      [] (EffectSettings& s) { s.modEnabled = true; s.modType = 0; s.modDepth = 0.0f; s.modMix = 1.0f; },
                      latency + 960 },
        ImpulseCase { "FlangerAtDepth0",
                      [] (EffectSettings& s) { s.modEnabled = true; s.modType = 1; s.modDepth = 0.0f; s.modMix = 1.0f; },
                      latency + 96 },
        ImpulseCase { "Echo100ms",
                      [] (EffectSettings& s) { s.delayEnabled = true; s.delayMs = 100.0f; s.delayFeedback = 0.0f; s.delayMix = 1.0f; },
                      latency + 4800 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (EffectsRack, PhaserIsAnAllPassChain)
{
    // At depth 0 the six stages sit still at 500 * sqrt 6 Hz and there is no
    // feedback: the response keeps the click's energy but not its shape.
    EffectSettings s = {};
    s.modEnabled = true;
    s.modType = 2;
    s.modDepth = 0.0f;
    s.modMix = 1.0f;
    Rack rack (s);
    const auto y = run (rack.handle, impulse (8192), 512)[0];

    double energy = 0.0;
    for (float v : y)
        energy += (double) v * v;
    EXPECT_NEAR (energy, 1.0, 1e-3);

    const double t = std::tan (units::pi * 500.0 * std::sqrt (6.0) / rate);
    const double a = (1.0 - t) / (1.0 + t);
    EXPECT_NEAR (y[(size_t) latency], std::pow (a, 6.0), 1e-5); // each stage passes -a at once, six times
    EXPECT_EQ (y[(size_t) latency - 1], 0.0f);
}

TEST (EffectsRack, PrepareTakesAClampedRate)
{
    const struct { double asked, used; } cases[] = {
        { 44100.0, 44100.0 }, { 1000.0, 8000.0 }, { 1.0e6, 384000.0 },
        { std::numeric_limits<double>::quiet_NaN(), 48000.0 }, { std::numeric_limits<double>::infinity(), 48000.0 },
    };
    for (const auto& c : cases)
    {
        Rack rack ({}, 0, c.asked);
        EXPECT_EQ (rack.handle.getRack().getSampleRate(), c.used) << c.asked;
        EXPECT_EQ (rack.handle.getRack().getMaxBlockSize(), 1);
        const auto y = run (rack.handle, impulse (300), 7)[0];
        EXPECT_EQ (peakIndex (y), latency);
        EXPECT_EQ (y[(size_t) latency], 1.0f);
    }
}

TEST (EffectsRack, EchoFeedbackIsDamped)
{
    EffectSettings s;
    s.delayEnabled = true;
    s.delayMs = 100.0f;
    s.delayFeedback = 0.5f;
    s.delayMix = 1.0f;
    Rack rack (s);
    const auto y = run (rack.handle, impulse (16384), 512)[0];
    EXPECT_NEAR (y[(size_t) latency + 4800], 1.0f, 1e-4f);
    EXPECT_GT (y[(size_t) latency + 9600], 0.05f);
    EXPECT_LT (y[(size_t) latency + 9600], 0.5f);
}

TEST (EffectsRack, TremoloLfoOfChannel1IsAQuarterCycleAhead)
{
    EffectSettings s;
    s.modEnabled = true;
    s.modType = 3;
    s.modDepth = 1.0f;
    s.modMix = 1.0f;
    Rack rack (s);
    const auto y = run (rack.handle, makeSignal (2, 1024, [] (int, int) { return 1.0f; }), 512);
    EXPECT_NEAR (y[0][latency], 0.5f, 0.02f);
    EXPECT_NEAR (y[1][latency], 0.0f, 0.02f);
}

TEST (EffectsRack, NonFiniteSettingsBehaveAsDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    float EffectSettings::* const floats[] = {
        &EffectSettings::driveDb,     &EffectSettings::driveMix,      &EffectSettings::modRate,
        &EffectSettings::modDepth,    &EffectSettings::modMix,        &EffectSettings::delayMs,
        &EffectSettings::delayFeedback, &EffectSettings::delayMix,    &EffectSettings::reverbSize,
        &EffectSettings::reverbDamping, &EffectSettings::reverbMix,   &EffectSettings::cabMix,
        &EffectSettings::cabLowCut,   &EffectSettings::cabHighCut,
    };

    juce::Random random (3);
    const auto input = makeSignal (2, 6000, [&] (int, int) { return random.nextFloat() - 0.5f; });
    Rack reference (everythingOn());
    const auto expected = run (reference.handle, input, 256);

    for (const float bad : { nan, inf, -inf })
    {
        auto s = everythingOn();
        for (auto f : floats)
            s.*f = bad;
        Rack rack (s);
        for (auto f : floats)
            EXPECT_EQ (rack.handle.getRack().getSettings().*f, EffectSettings().*f);
        EXPECT_EQ (run (rack.handle, input, 256), expected) << bad;
    }
}

TEST (EffectsRack, NonFiniteInputIsTreatedAsZero)
{
    juce::Random random (5);
    auto clean = makeSignal (2, 4000, [&] (int, int) { return random.nextFloat() - 0.5f; });
    auto dirty = clean;
    const float nonFinite[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity() };
    for (int k = 0; k < 30; ++k)
    {
        const auto i = (size_t) (100 + 97 * k);
        dirty[(size_t) (k % 2)][i] = nonFinite[k % 3];
        clean[(size_t) (k % 2)][i] = 0.0f;
    }

    Rack a (everythingOn()), b (everythingOn());
    const auto fromDirty = run (a.handle, dirty, 512);
    EXPECT_EQ (fromDirty, run (b.handle, clean, 512));
    for (const auto& channel : fromDirty)
        for (float x : channel)
            ASSERT_TRUE (std::isfinite (x));
}

struct SwitchCase
{
    const char* name;
    EffectSettings before, after;
    float amplitude;
    double hz;
};

EffectSettings modulation (int type)
{
    EffectSettings s;
    s.modEnabled = true;
    s.modType = type;
    s.modMix = 1.0f;
    s.modDepth = 1.0f;
    return s;
}

EffectSettings drive (int type)
{
    EffectSettings s;
    s.driveEnabled = true;
    s.driveType = type;
    return s;
}

class TypeSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P (TypeSwitch, CrossfadesWithoutAJump)
{
    // A slow sine has small steps between samples; an instant change of
    // curve or effect would step far beyond them. At 225 Hz the chorus and
    // flanger outputs are far out of phase with the input; the drive cases use
    // a slower sine, since the oversampling filters spread a step in the curve.
    const int length = 24000, switchAt = 64 * 188; // a block boundary
    const auto input = sine (length, GetParam().hz, GetParam().amplitude);

    auto largestStep = [] (const std::vector<float>& y, int from, int to) {
        float m = 0.0f;
        for (int i = from + 1; i < to; ++i)
            m = std::max (m, std::abs (y[(size_t) i] - y[(size_t) i - 1]));
        return m;
    };

    Rack rack (GetParam().before);
    const auto y = run (rack.handle, input, 64, [&] (int start) {
        if (start == switchAt)
            rack.set (GetParam().after);
    })[0];

    Rack steadyAfter (GetParam().after);
    const auto yAfter = run (steadyAfter.handle, input, 64)[0];
    const float steady = std::max (largestStep (y, 4000, switchAt), largestStep (yAfter, 4000, length));
    EXPECT_LT (largestStep (y, switchAt - 1, length), 1.25f * steady);

    // Once the fade is over the output is the new type's alone (the drive's
    // DC blocker forgets the old curve within a fraction of a second).
    float lateDifference = 0.0f;
    for (int i = switchAt + 6000; i < length; ++i)
        lateDifference = std::max (lateDifference, std::abs (y[(size_t) i] - yAfter[(size_t) i]));
    EXPECT_LT (lateDifference, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P (Types, TypeSwitch,
                          ::testing::Values (SwitchCase { "ChorusToTremolo", modulation (0), modulation (3), 0.5f, 225.0 },
                                             SwitchCase { "PhaserToFlanger", modulation (2), modulation (1), 0.5f, 225.0 },
                                             SwitchCase { "OverdriveToFuzz", drive (0), drive (2), 0.05f, 50.0 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (EffectsRack, ChannelHandling)
{
    EffectsRackHandle unprepared;
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.applyGain (0.0f);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, 64);
    unprepared.process (buffer);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);

    // Mono in: both rack channels read channel 0 and only channel 0 is written.
    Rack mono;
    const auto monoOut = run (mono.handle, makeSignal (1, 400, [] (int, int i) { return i == 0 ? 1.0f : 0.0f; }), 128);
    EXPECT_EQ (monoOut[0][latency], 1.0f);

    // Channels past the second are cleared.
    Rack wide;
    const auto wideOut = run (wide.handle, makeSignal (3, 400, [] (int, int) { return 0.25f; }), 128);
    EXPECT_EQ (wideOut[1][latency], 0.25f);
    for (float x : wideOut[2])
        ASSERT_EQ (x, 0.0f);

    // A buffer with no channels is left alone.
    juce::AudioBuffer<float> empty (0, 32);
    wide.handle.process (empty);
}

//==============================================================================
EffectSettings cabinetOnly()
{
    EffectSettings s;
    s.cabEnabled = true;
    s.cabLowCut = 10.0f;
    s.cabHighCut = 20000.0f;
    return s;
}

// Loads a response and prepares, then waits for JUCE's loader thread to build
// it and prepares again, so the response plays from the first sample with no
// crossfade from the one before.
void prepareWithResponse (EffectsRackHandle& handle, const juce::MemoryBlock& bytes, int frames, double fileRate,
                          double sampleRate, int blockSize)
{
    ASSERT_TRUE (handle.loadImpulseResponse (bytes.getData(), bytes.getSize()).wasOk());
    handle.prepare (sampleRate, blockSize);
    const int expected = juce::roundToInt (frames * sampleRate / fileRate);
    test::waitUntil ([&handle, expected] { return handle.getRack().getCabinetResponseLength() == expected; });
    ASSERT_EQ (handle.getRack().getCabinetResponseLength(), expected);
    handle.prepare (sampleRate, blockSize);
}

juce::MemoryBlock delayedClick (int delay, double sampleRate = rate)
{
    test::WavRecipe w;
    w.sampleRate = sampleRate;
    w.frames = delay + 16;
    w.sample = [delay] (int, int f) { return f == delay ? 0.5f : 0.0f; };
    return test::makeWav (w);
}

Signal runWithResponses (std::initializer_list<const juce::MemoryBlock*> responses)
{
    EffectsRackHandle handle;
    for (auto* r : responses)
    {
        const bool isWav = std::memcmp (r->getData(), "RIFF", 4) == 0;
        EXPECT_EQ (handle.loadImpulseResponse (r->getData(), r->getSize()).wasOk(), isWav);
    }
    handle.setSettings (cabinetOnly());
    handle.prepare (rate, 512);
    return run (handle, impulse (2048), 512);
}

TEST (ImpulseResponseHandOver, OnlyTheLastLoadBeforePrepareReachesTheConvolution)
{
    const auto first = delayedClick (10), second = delayedClick (300);
    const juce::MemoryBlock garbage (1000, true);

    const auto reference = runWithResponses ({ &first })[0];
    EXPECT_EQ (peakIndex (reference), latency + 10);
    const float clickPeak = reference[(size_t) latency + 10];
    EXPECT_GT (clickPeak, 0.05f); // normalised by the convolution, softened by the cut filters
    EXPECT_LT (clickPeak, 0.13f);

    // The second load replaces the first in the pending slot; a failed load
    // after it leaves the slot alone.
    const auto y = runWithResponses ({ &first, &second, &garbage })[0];
    EXPECT_EQ (peakIndex (y), latency + 300);
    EXPECT_NEAR (y[(size_t) latency + 300], clickPeak, 1e-4f);
    EXPECT_LT (std::abs (y[(size_t) latency + 10]), 1e-4f);
}

TEST (ImpulseResponseHandOver, CabinetPathGainIsTheNormalisedResponse)
{
    // JUCE's normalisation scales a single click to 0.125; with the cuts wide
    // open a 1 kHz sine passes at that gain.
    EffectsRackHandle handle;
    const auto click = delayedClick (0);
    ASSERT_TRUE (handle.loadImpulseResponse (click.getData(), click.getSize()).wasOk());
    handle.setSettings (cabinetOnly());
    handle.prepare (rate, 512);
    const auto y = run (handle, sine (24000, 1000.0, 0.4f), 512)[0];

    double sum = 0.0;
    for (int i = 12000; i < 24000; ++i)
        sum += (double) y[(size_t) i] * y[(size_t) i];
    EXPECT_NEAR (std::sqrt (sum / 12000.0), 0.125 * 0.4 / std::sqrt (2.0), 0.02 * 0.125 * 0.4);
}

TEST (ImpulseResponseHandOver, ResetsAndNewPreparesKeepTheLoadedResponse)
{
    EffectsRackHandle handle;
    const auto click = delayedClick (300);
    ASSERT_TRUE (handle.loadImpulseResponse (click.getData(), click.getSize()).wasOk());
    handle.setSettings (cabinetOnly());
    handle.prepare (rate, 512);
    const auto before = run (handle, impulse (2048), 512)[0];

    handle.reset();
    EXPECT_EQ (run (handle, impulse (2048), 512)[0], before);

    handle.prepare (rate, 256);
    const auto afterPrepare = run (handle, impulse (2048), 256)[0];
    EXPECT_EQ (peakIndex (afterPrepare), latency + 300);
}

TEST (ImpulseResponseHandOver, AiffIsAccepted)
{
    juce::MemoryBlock bytes;
    {
        juce::AiffAudioFormat aiff;
        auto* stream = new juce::MemoryOutputStream (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (aiff.createWriterFor (stream, 44100.0, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> samples (2, 500);
        samples.clear();
        samples.setSample (0, 3, 0.5f);
        samples.setSample (1, 7, -0.25f);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, 500));
    }

    ImpulseResponseNodePtr node;
    ASSERT_TRUE (decodeImpulseResponse (bytes.getData(), bytes.getSize(), node).wasOk());
    EXPECT_EQ (node->buffer.getNumChannels(), 2);
    EXPECT_EQ (node->buffer.getNumSamples(), 500);
    EXPECT_EQ (node->sampleRate, 44100.0);
    EXPECT_NEAR (node->buffer.getSample (0, 3), 0.5f, 1e-6f);
    EXPECT_NEAR (node->buffer.getSample (1, 7), -0.25f, 1e-6f);

    // Cut short, the AIFF reader also fills with zeros; the stream check catches it.
    juce::MemoryBlock cut (bytes.getData(), bytes.getSize() - 90);
    EXPECT_EQ (decodeImpulseResponse (cut.getData(), cut.getSize(), node).getErrorMessage(),
               "The impulse response audio is incomplete.");
}

TEST (ImpulseResponseHandOver, AudioThreadAllocatesNothingWhileARackRunsAndTakesANewResponse)
{
    EffectsRackHandle handle;
    handle.setSettings (everythingOn());
    handle.prepare (rate, 512);
    juce::AudioBuffer<float> buffer (2, 512);

    auto block = [&] (float click) {
        buffer.clear();
        buffer.setSample (0, 0, click);
        buffer.setSample (1, 0, click);
        handle.process (buffer);
    };
    block (1.0f); // the first block after preparing settles JUCE's own lazy state

    const auto ir = delayedClick (200);
    ASSERT_TRUE (handle.loadImpulseResponse (ir.getData(), ir.getSize()).wasOk());

    std::size_t allocations = 0;
    bool installed = false;
    {
        const test::ScopedAllocationCount counter;
        // Until the loader thread has built the new engine and the audio side
        // has installed it, then long enough for the fade over.
        int blocks = 0;
        const auto run = [&]
        {
            if (++blocks == 100)
                handle.reset(); // the performance reset runs on the audio thread too
            block (blocks % 20 == 1 ? 1.0f : 0.0f);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        };
        const int newLength = 200 + 16; // the new response's frames
        installed = test::waitUntil ([&] { return handle.getRack().getCabinetResponseLength() == newLength; }, run);
        for (const int last = blocks + 200; blocks < last;)
            run();
        allocations = counter.count();
    }
    EXPECT_TRUE (installed);
    EXPECT_EQ (allocations, 0u);

    // The new response was installed and faded in during the counted blocks:
    // a click now comes back through it alone.
    handle.setSettings (cabinetOnly());
    handle.reset();
    block (1.0f);
    const std::vector<float> y (buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    EXPECT_EQ (peakIndex (y), latency + 200);
    handle.getRack().releaseRetiredImpulseResponses();
}

// Finite input can still overflow inside the rack (an echo feeding back samples
// near the float limit). Nothing non-finite leaves it, and the state that made
// it is cleared, so the rack plays normally afterwards.
TEST (EffectsRack, NonFiniteResultsAreSilencedAndTheRackRecovers)
{
    EffectSettings s;
    s.delayEnabled = true;
    s.delayMs = 1.0f;
    s.delayFeedback = 0.92f;
    s.delayMix = 0.5f;
    Rack r (s, 256);

    const auto huge = makeSignal (2, 4096, [] (int, int) { return 3.0e38f; });
    const auto y = run (r.handle, huge, 256);
    for (const auto& channel : y)
        for (float v : channel)
            ASSERT_TRUE (std::isfinite (v));

    const auto after = run (r.handle, impulse (2048), 256);
    EXPECT_EQ (peakIndex (after[0]), latency);
    EXPECT_NEAR (after[0][(size_t) latency], 0.5f, 1e-6f); // dry half of the echo mix
    EXPECT_NEAR (after[0][(size_t) latency + 48], 0.5f, 1e-3f); // the first echo, 1 ms later
}

//==============================================================================
// The cabinet runs in fixed blocks behind a FIFO: how the host sizes and splits
// its blocks must not change a single output sample.
TEST (EffectsRack, BlockSizeDoesNotChangeTheOutput)
{
    test::WavRecipe w;
    w.channels = 2;
    w.frames = 12000; // longer than the convolution's first partition
    w.sample = [] (int c, int f) { return (float) std::sin (0.37 * f + c) * std::exp (-(float) f / 2500.0f); };
    const auto response = test::makeWav (w);
    const auto input = makeSignal (2, 30000, [] (int c, int i) {
        return 0.3f * (float) std::sin (units::twoPi * (110.0 + 55.0 * c) * i / rate) * (i % 9000 < 4000 ? 1.0f : 0.2f);
    });

    auto render = [&] (int preparedBlock, int callBlock)
    {
        EffectsRackHandle handle;
        handle.setSettings (everythingOn());
        prepareWithResponse (handle, response, w.frames, w.sampleRate, rate, preparedBlock);
        return run (handle, input, callBlock);
    };

    const auto reference = render (512, 512);
    struct Case { int prepared, call; };
    for (const auto c : { Case { 8192, 32 }, Case { 32, 32 }, Case { 512, 1 }, Case { 512, 7 }, Case { 64, 1000 },
                          Case { 8192, 8192 } })
    {
        const auto y = render (c.prepared, c.call);
        for (int ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < y[0].size(); ++i)
                ASSERT_EQ (y[(size_t) ch][i], reference[(size_t) ch][i])
                    << "prepared " << c.prepared << ", called with " << c.call << ", channel " << ch << ", sample " << i;
    }
}

// Responses that pass every check but sit at the edges of float range must sound
// as the same shape at a sane level does: the convolution's own single-precision
// resampling and normalisation once made them NaN (3e38 at 44.1, 96 and
// 192 kHz) or silent (3e38 at 48 kHz, 1e20, 1e-40).
TEST (ImpulseResponseHandOver, ExtremeButFiniteResponsesSoundAsASaneOne)
{
    test::WavRecipe w;
    w.floatSamples = true;
    w.frames = 48;
    auto render = [&w] (float peak, double sampleRate)
    {
        w.sample = [peak] (int, int f) { return peak * (f % 2 == 0 ? 1.0f : -0.5f) * std::exp (-(float) f / 24.0f); };
        EffectsRackHandle handle;
        handle.setSettings (cabinetOnly());
        prepareWithResponse (handle, test::makeWav (w), w.frames, w.sampleRate, sampleRate, 512);
        return run (handle, makeSignal (2, 4096, [] (int c, int i) { return 0.5f * (float) std::sin (0.05 * i * (c + 1)); }),
                    512)[0];
    };

    for (double sampleRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const auto sane = render (0.5f, sampleRate);
        float saneLevel = 0.0f;
        for (float v : sane)
            saneLevel = std::max (saneLevel, std::abs (v));
        ASSERT_GT (saneLevel, 0.01f) << sampleRate;

        for (float peak : { 3.0e38f, 1.0e20f, 1.0e18f, 1.0e-40f })
        {
            const auto y = render (peak, sampleRate);
            float worst = 0.0f;
            for (size_t i = 0; i < y.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (y[i])) << sampleRate << " Hz, peak " << peak << ", sample " << i;
                worst = std::max (worst, std::abs (y[i] - sane[i]));
            }
            // The scaled response matches the sane one to the last bit or two (1e-40
            // is subnormal and keeps about four digits); the float cut filters turn
            // such differences into a few parts in 10,000 of the output, as they do
            // for two sane files of the same shape at different levels.
            EXPECT_LT (worst, 1e-2f * saneLevel) << sampleRate << " Hz, peak " << peak;
        }
    }
}

// An all-zero response passes the load checks (every sample is finite): it is
// accepted and the cabinet path is silent, so at half mix the output is half the
// dry signal (and not a block silenced by the rack's last guard).
TEST (ImpulseResponseHandOver, AnAllZeroResponseSilencesTheCabinetPath)
{
    test::WavRecipe w;
    w.frames = 256;
    w.sample = [] (int, int) { return 0.0f; };
    auto settings = cabinetOnly();
    settings.cabMix = 0.5f;
    for (double sampleRate : { 44100.0, 96000.0 })
    {
        EffectsRackHandle handle;
        handle.setSettings (settings);
        prepareWithResponse (handle, test::makeWav (w), w.frames, w.sampleRate, sampleRate, 512);
        const auto x = sine (4096, 200.0, 0.5f);
        const auto y = run (handle, x, 512);
        for (size_t i = latency; i < x[0].size(); ++i)
            ASSERT_EQ (y[0][i], 0.5f * x[0][i - latency]) << sampleRate << " Hz, sample " << i;
    }
}

} // namespace
} // namespace pg
