// How the rack's sections sound, through its public operations, against their
// laws written out here: the modulation effects and the echo sample by sample
// (depths, feedbacks, echo damping, clamps and ramp lengths), the drive curves
// and their level, and the reverb's room mapping and mix law.
#include "engine/common/EffectSettings.h"
#include "engine/fx/BiquadFilter.h"
#include "engine/fx/EffectsRack.h"
#include "engine/fx/RoomReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace pg
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int latency = EffectsRack::latencySamples;

using Signal = std::vector<std::vector<float>>; // [channel][sample]

// A tone with noise on it, different on the two channels.
Signal testSignal (int length, double rate)
{
    Signal s (2, std::vector<float> ((size_t) length));
    // The seed is fixed, so each call with the same length and rate gives the same signal. Both
    // channels draw in turn from this one generator, which is why their noise differs.
    std::uint32_t r = 12345u;
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c)
        {
            r = r * 1664525u + 1013904223u;
            // The top 24 bits divided by 2^24 lie in 0 up to 1, so the noise stays within -0.1 ..
            // 0.1 and the whole signal within about 0.5.
            const double noise = ((double) (r >> 8) / 16777216.0 - 0.5) * 0.2;
            s[(size_t) c][(size_t) i] = (float) (0.4 * std::sin (2.0 * pi * (220.0 + 110.0 * c) * i / rate) + noise);
        }
    return s;
}

// Runs the signal through a rack prepared with `first`, in blocks of 256;
// `second` (when given) replaces the settings from sample `changeAt` on.
Signal runRack (const Signal& input, double rate, const EffectSettings& first, const EffectSettings* second = nullptr,
                int changeAt = -1)
{
    // The settings go in before prepare. The laws below start settled on `first`, so the rack has
    // to start there too and not glide in from its defaults.
    EffectsRackHandle rack;
    rack.setSettings (first);
    rack.prepare (rate, 256);
    const int length = (int) input[0].size();
    Signal out (2, std::vector<float> ((size_t) length));
    juce::AudioBuffer<float> buffer (2, 256);
    for (int start = 0; start < length; start += 256)
    {
        // Only block starts are compared, so `changeAt` must be a multiple of 256. Any other value
        // would never match, and `second` would silently not be applied.
        if (second != nullptr && start == changeAt)
            rack.setSettings (*second);
        // The last block is shorter when the length is no multiple of 256: 12000 samples make 46
        // full blocks and one of 224.
        const int n = std::min (256, length - start);
        // The buffer takes the size of the block, so the rack sees exactly n samples. The last
        // argument lets it keep its memory when it shrinks.
        buffer.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input[(size_t) c].data() + start, n);
        rack.process (buffer);
        for (int c = 0; c < 2; ++c)
            std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + n, out[(size_t) c].begin() + start);
    }
    return out;
}

float clampSetting (float v, float lo, float hi, float fallback)
{
    // NaN needs the test for finiteness, because its comparisons are all false and it would pass
    // through min and max unchanged. Infinities take the fallback as well, not the nearer bound.
    return std::isfinite (v) ? std::min (std::max (v, lo), hi) : fallback;
}

// The delay line's law: a fractional read behind the write position.
struct Line
{
    std::vector<float> data[2];
    // `write` is the slot to be filled next. Callers read before they write, so a delay of 1 means
    // the sample stored last.
    int write = 0, length = 4;

    void size (int n)
    {
        length = std::max (n, 4);
        data[0].assign ((size_t) length, 0.0f);
        data[1].assign ((size_t) length, 0.0f);
    }
    float read (int c, double d) const
    {
        // The lower bound of 1 keeps the read off the slot not yet written; the upper bound keeps
        // it from wrapping round past the oldest samples.
        const double p = write - std::min (std::max (d, 1.0), length - 2.0);
        const double i = std::floor (p);
        // The remainder of a negative number is negative in C++, so the length is added before the
        // second one. With write 0, length 4 and d 1.5, p is -1.5, its floor -2 and k 2, and the
        // result lies halfway between slots 2 and 3.
        const int k = (((int) i % length) + length) % length;
        const float a = data[c][(size_t) k], b = data[c][(size_t) ((k + 1) % length)];
        return a + (b - a) * (float) (p - i);
    }
};

// Modulation and echo by their definition, with the rack's ramps.
struct ModulationAndEchoLaw
{
    using Ramp = juce::SmoothedValue<float>;
    double rate;
    Ramp mix, depth, speed, weights[4], echoMix, echoTime, feedback;
    Line chorus, flanger, echo;
    float phaser[2][6] {}, phaserOut[2] {}, echoLow[2] {};
    double phase = 0.0;
    float damping;

    ModulationAndEchoLaw (double r, const EffectSettings& s) : rate (r)
    {
        // Mixes, feedback and type weights glide over 20 ms; depth, speed and echo time take 50
        // ms. At 48 kHz that is 960 and 2400 samples.
        const int fast = (int) std::floor (0.02 * r), slow = (int) std::floor (0.05 * r);
        for (auto* p : { &mix, &echoMix, &feedback, &weights[0], &weights[1], &weights[2], &weights[3] })
            p->reset (fast);
        for (auto* p : { &depth, &speed, &echoTime })
            p->reset (slow);
        // Each line outlasts the longest delay asked of it: 27 ms for the chorus, 3.5 ms for the
        // flanger, 2000 ms for the echo. The 4 spare samples keep the clamp in Line::read from
        // shortening a full two-second echo.
        chorus.size ((int) std::ceil (0.06 * r) + 4);
        flanger.size ((int) std::ceil (0.012 * r) + 4);
        echo.size ((int) std::ceil (2.0 * r) + 4);
        // One-pole low-pass coefficient for a 6 kHz corner, about 0.456 at 48 kHz.
        damping = (float) std::exp (-2.0 * pi * 6000.0 / r);
        // The ramp lengths must be set before this call. The loop after it then jumps each ramp to
        // its target, so the first sample already plays the full settings.
        retarget (s);
        for (auto* p : { &mix, &echoMix, &feedback, &weights[0], &weights[1], &weights[2], &weights[3], &depth, &speed,
                         &echoTime })
            p->setCurrentAndTargetValue (p->getTargetValue());
    }

    void retarget (const EffectSettings& s)
    {
        // A section that is off only has its mix sent to 0. Its delay lines and filters keep
        // running, so switching is a fade and not a restart.
        mix.setTargetValue (s.modEnabled ? clampSetting (s.modMix, 0.0f, 1.0f, 0.35f) : 0.0f);
        depth.setTargetValue (clampSetting (s.modDepth, 0.0f, 1.0f, 0.5f));
        speed.setTargetValue (clampSetting (s.modRate, 0.05f, 10.0f, 0.8f));
        // An out-of-range type goes to the nearest end: 9 becomes 3, the tremolo.
        const int type = std::min (std::max (s.modType, 0), 3);
        // The old type's weight falls while the new one's rises over the same ramp, so a settled
        // change crossfades with weights that sum to 1.
        for (int k = 0; k < 4; ++k)
            weights[k].setTargetValue (k == type ? 1.0f : 0.0f);
        echoMix.setTargetValue (s.delayEnabled ? clampSetting (s.delayMix, 0.0f, 1.0f, 0.2f) : 0.0f);
        // The echo time glides in samples, not milliseconds: 15 ms at 96 kHz is 1440.
        echoTime.setTargetValue ((float) (rate * clampSetting (s.delayMs, 1.0f, 2000.0f, 320.0f) * 0.001));
        // The cap of 0.92 keeps the loop's gain below 1, so the repeats die away.
        feedback.setTargetValue (clampSetting (s.delayFeedback, 0.0f, 0.92f, 0.3f));
    }

    void process (float (&x)[2])
    {
        // Ramps advance once per frame, ahead of the channel loop, so both channels use the same
        // values. Taking them inside the loop would run each glide at double speed.
        const float m = mix.getNextValue(), dp = depth.getNextValue(), sp = speed.getNextValue();
        float q[4];
        for (int k = 0; k < 4; ++k)
            q[k] = weights[k].getNextValue();
        const float dm = echoMix.getNextValue(), dt = echoTime.getNextValue(), fb = feedback.getNextValue();
        for (int c = 0; c < 2; ++c)
        {
            // The second channel's oscillator leads by a quarter cycle: at phase 0 the channels
            // see 0 and 1.
            const double l = std::sin (2.0 * pi * (phase + 0.25 * c));
            // At full depth the chorus delay swings between 13 and 27 ms. The read comes before
            // the store, as Line expects.
            const float ch = chorus.read (c, (0.02 + 0.007 * dp * l) * rate);
            chorus.data[c][(size_t) chorus.write] = x[c];
            const float fl = flanger.read (c, (0.002 + 0.0015 * dp * l) * rate);
            // The flanger feeds its own output back, by 0.35 at full depth, while the chorus
            // stores only the input.
            flanger.data[c][(size_t) flanger.write] = x[c] + 0.35f * dp * fl;
            // The sweep is even in octaves. At full depth it runs from 500 to 3000 Hz; at depth 0
            // it rests at their geometric mean, about 1225 Hz.
            const double f = std::min (500.0 * std::pow (6.0, 0.5 * dp * l + 0.5), 0.4 * rate);
            const double t = std::tan (pi * f / rate);
            const float a = (float) ((1.0 - t) / (1.0 + t));
            // The phaser's feedback is its output from the previous frame, so phaserOut may only
            // be replaced after the six stages have run.
            float u = x[c] + 0.25f * dp * phaserOut[c];
            // Six first-order all-pass stages in series share one coefficient. Each turns the
            // phase and leaves the level alone; the notches appear only when the mix adds the dry
            // signal.
            for (float& s : phaser[c])
            {
                const float o = s - u * a;
                s = o * a + u;
                u = o;
            }
            phaserOut[c] = u;
            // All four effects are computed from the unmodulated x, which is overwritten only
            // here. The tremolo is a gain between 1 and 1 - depth, so a depth of 0.9 dips to 0.1.
            if (m != 0.0f)
                x[c] = x[c] + ((1.0f - (0.5f + 0.5f * (float) l) * dp) * x[c] * q[3] + fl * q[1] + ch * q[0] + u * q[2] - x[c]) * m;
            // From here x holds the modulated signal, so the echo repeats the modulation too.
            const float r = echo.read (c, dt);
            echoLow[c] = damping * echoLow[c] + (1.0f - damping) * r;
            // Damping sits only in the feedback path. The first repeat is heard as it was stored,
            // and each later one has passed the low-pass once more.
            echo.data[c][(size_t) echo.write] = echoLow[c] * fb + x[c];
            if (dm != 0.0f)
                x[c] = x[c] + (r - x[c]) * dm;
        }
        // Both channels share one write position, so it may move only after both have stored their
        // sample.
        for (auto* line : { &chorus, &flanger, &echo })
            line->write = (line->write + 1) % line->length;
        // The phase is accumulated, so a speed change bends the sweep without a jump. At 10 Hz or
        // less a step is far below 1, and one subtraction is enough to wrap it.
        phase += sp / rate;
        if (phase >= 1.0)
            phase -= 1.0;
    }
};

EffectSettings modulation (int type, float rateHz, float depth, float mix)
{
    EffectSettings s;
    s.modEnabled = true;
    s.modType = type;
    s.modRate = rateHz;
    s.modDepth = depth;
    s.modMix = mix;
    return s;
}

EffectSettings echoOnly (float ms, float feedback, float mix)
{
    EffectSettings s;
    s.delayEnabled = true;
    s.delayMs = ms;
    s.delayFeedback = feedback;
    s.delayMix = mix;
    return s;
}

struct SectionCase
{
    const char* name;
    EffectSettings first;
    // `second` is used only when this is set.
    bool changes;
    EffectSettings second;
    double rate;
};
} // namespace

// Runs each case through the rack and through ModulationAndEchoLaw, and compares the two at every
// output sample, start-up and ramps included.
TEST (EffectsSectionLaw, ModulationAndEchoFollowTheirLawSampleBySample)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EffectSettings both = modulation (1, 0.7f, 0.6f, 0.5f);
    both.delayEnabled = true;
    both.delayMs = 9.0f;
    both.delayFeedback = 0.7f;
    both.delayMix = 0.4f;
    // Each value but the NaN lies outside its range. The law holds them to type 3, 10 Hz, depth 1,
    // mix 1, 1 ms and feedback 0.92; the NaN echo mix becomes the fallback of 0.2.
    EffectSettings clamped = modulation (9, 40.0f, 3.0f, 2.0f);
    clamped.delayEnabled = true;
    clamped.delayMs = 0.1f;
    clamped.delayFeedback = 1.7f;
    clamped.delayMix = nan;
    // Coming from chorusFirst, the echo grows from 480 to 1200 samples over a glide of 2400, so
    // the read position moves at 0.7 of normal speed meanwhile.
    EffectSettings phaserLater = modulation (2, 3.0f, 0.9f, 0.8f);
    phaserLater.delayEnabled = true;
    phaserLater.delayMs = 25.0f;
    phaserLater.delayFeedback = 0.5f;
    phaserLater.delayMix = 0.6f;
    EffectSettings chorusFirst = modulation (0, 1.0f, 0.4f, 0.3f);
    chorusFirst.delayEnabled = true;
    chorusFirst.delayMs = 10.0f;
    chorusFirst.delayFeedback = 0.2f;
    chorusFirst.delayMix = 0.3f;

    const SectionCase cases[] = {
        { "chorus", modulation (0, 1.3f, 0.8f, 0.6f), false, {}, 48000.0 },
        { "flanger", modulation (1, 0.4f, 1.0f, 0.5f), false, {}, 48000.0 },
        { "phaser", modulation (2, 2.0f, 0.7f, 1.0f), false, {}, 44100.0 },
        { "tremolo", modulation (3, 5.0f, 0.9f, 1.0f), false, {}, 48000.0 },
        { "echo", echoOnly (15.0f, 0.6f, 0.5f), false, {}, 96000.0 },
        { "flanger into echo", both, false, {}, 48000.0 },
        { "clamped settings", clamped, false, {}, 48000.0 },
        { "type, time and mix ramps", chorusFirst, true, phaserLater, 48000.0 },
        { "switched off", both, true, EffectSettings {}, 48000.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int length = (int) (0.25 * c.rate);
        // Rounded to a block start, as runRack needs: at 48 kHz, 4800 samples become 19 blocks, or
        // 4864.
        const int changeAt = 256 * (int) std::lround (0.1 * c.rate / 256.0);
        const Signal input = testSignal (length, c.rate);
        const Signal out = runRack (input, c.rate, c.first, c.changes ? &c.second : nullptr, changeAt);

        ModulationAndEchoLaw law (c.rate, c.first);
        double worst = 0.0, peak = 0.0;
        for (int i = 0; i < length; ++i)
        {
            // The glides start at output sample `changeAt`, although the audio there entered
            // `latency` samples earlier.
            if (c.changes && i == changeAt)
                law.retarget (c.second);
            float x[2];
            for (int ch = 0; ch < 2; ++ch)
                x[ch] = i >= latency ? input[(size_t) ch][(size_t) (i - latency)] : 0.0f;
            law.process (x);
            for (int ch = 0; ch < 2; ++ch)
            {
                worst = std::max (worst, (double) std::abs (out[(size_t) ch][(size_t) i] - x[ch]));
                peak = std::max (peak, (double) std::abs (x[ch]));
            }
        }
        // Guards against an empty pass, since two silent outputs would agree perfectly.
        EXPECT_GT (peak, 0.1);
        EXPECT_LT (worst, 2e-5);
    }
}

// A slow tone passes the oversampler unchanged, so the drive's output is its
// curve over the square root of its gain, through a 15 Hz DC blocker, 128
// samples late; the mix blends it with the equally late dry signal.
TEST (EffectsSectionLaw, DriveCurvesLevelAndMix)
{
    struct Case
    {
        int type;
        float db, mix;
        double tolerance;
    };
    // The tolerances hold the oversampler's pass-band ripple and the clipped
    // tones' harmonics it removes near half the rate.
    const Case cases[] = {
        { 0, 0.0f, 1.0f, 2.5e-4 }, { 0, 24.0f, 1.0f, 1.5e-4 }, { 1, 0.0f, 1.0f, 3e-4 }, { 1, 12.0f, 0.6f, 2e-3 },
        { 2, 6.0f, 1.0f, 3e-4 }, { 2, 30.0f, 0.3f, 1e-3 }, { 2, 50.0f, 1.0f, 1e-2 }, // 50 dB is held to 36
    };
    const double rate = 48000.0;
    const int length = 24000;
    Signal input (2, std::vector<float> ((size_t) length));
    // At 0 dB the peaks of 0.6 and 0.4 stay below the hard clip's limit, so that case checks the
    // straight part of the curve.
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c)
            input[(size_t) c][(size_t) i] = (float) ((0.6 - 0.2 * c) * std::sin (2.0 * pi * 60.0 * i / rate));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "type " << c.type << " at " << c.db << " dB");
        EffectSettings s;
        s.driveEnabled = true;
        s.driveType = c.type;
        s.driveDb = c.db;
        s.driveMix = c.mix;
        const Signal out = runRack (input, rate, s);
        // Decibels to amplitude: 24 dB gives about 15.85, and 50 dB is held to 36, about 63.1.
        const double g = std::pow (10.0, 0.05 * std::min (36.0, (double) c.db));
        const double blocker = std::exp (-2.0 * pi * 15.0 / rate);
        double worst = 0.0;
        for (int ch = 0; ch < 2; ++ch)
        {
            double previousIn = 0.0, previousOut = 0.0;
            for (int i = latency; i < length; ++i)
            {
                const double x = input[(size_t) ch][(size_t) (i - latency)];
                const double v = g * x;
                // Types 0, 1 and 2 are a soft curve, a hard clip and a lopsided fuzz. Subtracting
                // tanh(0.32) makes silence give 0, yet the fuzz still saturates unevenly, near
                // +0.55 and -1.05. The offset this creates is why the DC blocker belongs to the
                // law.
                const double curve = c.type == 0 ? std::tanh (v)
                                   : c.type == 1 ? std::min (1.0, std::max (-1.0, v))
                                                 : 0.8 * (std::tanh (2.2 * v + 0.32) - std::tanh (0.32));
                const double driven = curve / std::sqrt (g);
                const double blocked = blocker * previousOut + (driven - previousIn);
                previousIn = driven;
                previousOut = blocked;
                const double want = x + (blocked - x) * c.mix;
                // The first samples are not judged, but the loop still runs through them because
                // the blocker depends on its whole history.
                if (i > 2000)
                    worst = std::max (worst, std::abs (out[(size_t) ch][(size_t) i] - want));
            }
        }
        EXPECT_LT (worst, c.tolerance) << "worst " << worst;
    }
}

// The mix is linear up to its end: at 1 the cabinet (which takes the drive's
// mix a block early) plays the driven signal alone, as close to a mix of
// 0.999 as the step of 0.001 between them.
TEST (EffectsSectionLaw, FullDriveMixReachesTheCabinet)
{
    const double rate = 48000.0;
    const int length = 9600;
    Signal input (2, std::vector<float> ((size_t) length));
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c)
            input[(size_t) c][(size_t) i] = (float) (0.5 * std::sin (2.0 * pi * (110.0 + 20.0 * c) * i / rate));
    auto run = [&] (float mix)
    {
        EffectSettings s;
        s.driveEnabled = true;
        s.driveType = 1;
        s.driveDb = 24.0f;
        s.driveMix = mix;
        s.cabEnabled = true;
        return runRack (input, rate, s);
    };
    const Signal full = run (1.0f), almost = run (0.999f), dry = run (0.0f);
    double step = 0.0, span = 0.0;
    // The first 4800 samples, 100 ms, are left out so that start-up does not count.
    for (int c = 0; c < 2; ++c)
        for (int i = 4800; i < length; ++i)
        {
            step = std::max (step, (double) std::abs (full[(size_t) c][(size_t) i] - almost[(size_t) c][(size_t) i]));
            span = std::max (span, (double) std::abs (full[(size_t) c][(size_t) i] - dry[(size_t) c][(size_t) i]));
        }
    ASSERT_GT (span, 0.01);
    // With a linear mix the step is about 0.001 of the span between dry and full. The bound allows
    // twice that, so a jump at the very end of the range fails.
    EXPECT_LT (step, 0.002 * span);
}

// The reverb runs wet only with the room size mapped onto 0.05 .. 0.95; the
// rack blends it with the signal before it by the mix.
TEST (EffectsSectionLaw, ReverbRoomMappingAndMixLaw)
{
    struct Case
    {
        float size, damping, mix;
        double rate;
    };
    const Case cases[] = {
        { 0.0f, 0.2f, 1.0f, 48000.0 }, { 1.0f, 0.8f, 0.5f, 48000.0 }, { 0.3f, 0.0f, 0.25f, 44100.0 },
        { 2.0f, 1.5f, 0.7f, 48000.0 }, // held to 1 and 1
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "size " << c.size << " mix " << c.mix);
        const int length = (int) (0.3 * c.rate);
        const Signal input = testSignal (length, c.rate);
        EffectSettings s;
        s.reverbEnabled = true;
        s.reverbSize = c.size;
        s.reverbDamping = c.damping;
        s.reverbMix = c.mix;
        const Signal out = runRack (input, c.rate, s);

        RoomReverb room;
        RoomReverb::Parameters p;
        // Size 0 gives 0.05, 0.3 gives 0.32, and 2 is held to 1 and gives 0.95.
        p.roomSize = 0.05f + 0.9f * std::min (c.size, 1.0f);
        p.damping = std::min (c.damping, 1.0f);
        p.wetLevel = 1.0f;
        p.dryLevel = 0.0f;
        p.width = 1.0f;
        p.freezeMode = 0.0f;
        room.setParameters (p);
        room.setSampleRate (c.rate);
        std::vector<float> dry[2], wet[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            dry[ch].assign ((size_t) length, 0.0f);
            for (int i = latency; i < length; ++i)
                dry[ch][(size_t) i] = input[(size_t) ch][(size_t) (i - latency)];
            // The reverb works in place, so it gets a copy; the dry signal is still needed for the
            // mix.
            wet[ch] = dry[ch];
        }
        for (int start = 0; start < length; start += 256)
            room.processStereo (wet[0].data() + start, wet[1].data() + start, std::min (256, length - start));
        double worst = 0.0, wetPeak = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
            {
                const float d = dry[ch][(size_t) i], w = wet[ch][(size_t) i];
                worst = std::max (worst, (double) std::abs (out[(size_t) ch][(size_t) i] - (d + (w - d) * c.mix)));
                wetPeak = std::max (wetPeak, (double) std::abs (w));
            }
        EXPECT_GT (wetPeak, 0.01);
        EXPECT_LT (worst, 1e-6);
    }
}

} // namespace pg

namespace pg
{
// The cabinet's cut filters: second-order Butterworth sections (Q = 1/sqrt 2)
// with their corner held to 5 Hz .. 0.45 of the rate.
TEST (EffectsSectionLaw, CutFiltersAreButterworthSections)
{
    struct Case
    {
        double rate, cutoff;
        bool highPass;
        double corner;
    };
    // The corners show the limits: 2 Hz rises to 5, 30000 Hz at 44.1 kHz drops to 19845, and 5000
    // Hz at 8 kHz drops to 3600.
    const Case cases[] = {
        { 48000.0, 30.0, true, 30.0 },     { 48000.0, 12000.0, false, 12000.0 }, { 44100.0, 2.0, true, 5.0 },
        { 44100.0, 30000.0, false, 19845.0 }, { 96000.0, 700.0, false, 700.0 },  { 8000.0, 5000.0, true, 3600.0 },
    };
    // Before any design a filter passes the signal unchanged.
    BiquadFilter plain;
    for (const float x : { 1.0f, -0.5f, 0.25f, 0.0f, 0.75f })
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ (plain.processSample (channel, x), x);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.cutoff << " Hz at " << c.rate << (c.highPass ? " high-pass" : " low-pass"));
        BiquadFilter f;
        // Nonzero values in both channels and both state variables make it visible if a design
        // wipes the state or a reset misses part of it.
        f.s1[0] = f.s2[1] = 0.5f;
        f.s1[1] = f.s2[0] = -0.25f;
        f.setButterworth (c.rate, c.cutoff, c.highPass);
        const double w = 2.0 * pi * c.corner / c.rate;
        // With Q = 1/sqrt 2, sin(w) / 2Q becomes sin(w) / sqrt 2, and n scales the leading
        // denominator coefficient to 1. For 12000 Hz at 48 kHz, w is pi/2, alpha 0.707, n 0.586,
        // b0 0.293 and a2 0.172.
        const double alpha = std::sin (w) / std::sqrt (2.0), n = 1.0 / (1.0 + alpha);
        const double b0 = (c.highPass ? 1.0 + std::cos (w) : 1.0 - std::cos (w)) / 2.0 * n;
        EXPECT_FLOAT_EQ (f.b0, (float) b0);
        EXPECT_FLOAT_EQ (f.b1, (float) (c.highPass ? -2.0 * b0 : 2.0 * b0));
        EXPECT_FLOAT_EQ (f.b2, (float) b0);
        EXPECT_FLOAT_EQ (f.a1, (float) (-2.0 * std::cos (w) * n));
        EXPECT_FLOAT_EQ (f.a2, (float) ((1.0 - alpha) * n));
        // A new design keeps the signal's state; reset clears it.
        EXPECT_EQ (f.s1[0], 0.5f);
        f.reset();
        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_EQ (f.s1[channel], 0.0f) << channel;
            EXPECT_EQ (f.s2[channel], 0.0f) << channel;
        }
    }
}
} // namespace pg

namespace pg
{
// Drive gain, type and mix changes glide linearly over 20 ms (the gain and
// type at the oversampled rate, where they run). The glide starts where the
// oversampler's filters put it, so the law is fitted over that start.
TEST (EffectsSectionLaw, DriveChangesGlideOverTwentyMilliseconds)
{
    struct Case
    {
        int type0, type1;
        float db0, db1, mix0, mix1;
    };
    const Case cases[] = {
        { 0, 0, 0.0f, 24.0f, 1.0f, 1.0f }, // gain
        { 0, 2, 12.0f, 12.0f, 1.0f, 1.0f }, // overdrive into fuzz
        { 1, 1, 18.0f, 18.0f, 0.1f, 0.9f }, // mix
    };
    const double rate = 48000.0;
    // The change falls on block 16, as runRack requires, and 960 samples are 20 ms at this rate.
    const int length = 9000, changeAt = 4096, glide = 960;
    Signal input (2, std::vector<float> ((size_t) length));
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c)
            input[(size_t) c][(size_t) i] = (float) (0.5 * std::sin (2.0 * pi * (50.0 + 20.0 * c) * i / rate));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.type0 << ">" << c.type1 << " " << c.db0 << ">" << c.db1 << " " << c.mix0
                                         << ">" << c.mix1);
        EffectSettings first, second;
        first.driveEnabled = second.driveEnabled = true;
        first.driveType = c.type0;
        second.driveType = c.type1;
        first.driveDb = c.db0;
        second.driveDb = c.db1;
        first.driveMix = c.mix0;
        second.driveMix = c.mix1;
        const Signal out = runRack (input, rate, first, &second, changeAt);

        // Gives the largest error over both channels if the gain and type glide began `start`
        // samples after the change. One start therefore has to fit both channels.
        auto predictedError = [&] (int start)
        {
            const double blocker = std::exp (-2.0 * pi * 15.0 / rate);
            double worst = 0.0;
            for (int ch = 0; ch < 2; ++ch)
            {
                double previousIn = 0.0, previousOut = 0.0;
                for (int n = latency; n < length; ++n)
                {
                    // Progress of the gain and type glide, held to 0 before it and 1 after it.
                    // With start 60, it reaches 0.5 at sample 4096 + 60 + 480 = 4636.
                    const double r = std::min (1.0, std::max (0.0, (double) (n - changeAt - start) / glide));
                    // The mix runs at the base rate, so its glide begins exactly at the change and
                    // is not fitted.
                    const double rm = std::min (1.0, std::max (0.0, (double) (n - changeAt) / glide));
                    // The glide is linear in amplitude, not in decibels: halfway from 0 to 24 dB
                    // the gain is about 8.4, or 18.5 dB.
                    const double g = std::pow (10.0, 0.05 * c.db0) + (std::pow (10.0, 0.05 * c.db1) - std::pow (10.0, 0.05 * c.db0)) * r;
                    double w[3] = { 0.0, 0.0, 0.0 };
                    // Both lines add instead of assigning, so when the type stays the same its two
                    // shares sum to 1.
                    w[c.type0] += 1.0 - r;
                    w[c.type1] += r;
                    const double x = input[(size_t) ch][(size_t) (n - latency)], v = g * x;
                    const double driven = (w[0] * std::tanh (v) + w[1] * std::min (1.0, std::max (-1.0, v))
                                           + w[2] * 0.8 * (std::tanh (2.2 * v + 0.32) - std::tanh (0.32)))
                                          / std::sqrt (g);
                    const double blocked = blocker * previousOut + (driven - previousIn);
                    previousIn = driven;
                    previousOut = blocked;
                    const double m = c.mix0 + (c.mix1 - c.mix0) * rm;
                    // Judging starts 500 samples before the change, so the steady sound, the glide
                    // and the settled end must all fit the same prediction.
                    if (n > changeAt - 500)
                        worst = std::max (worst, std::abs (out[(size_t) ch][(size_t) n] - (x + (blocked - x) * m)));
                }
            }
            return worst;
        };
        double best = 1e9;
        // Tries starts from 0 to 160 samples, a range that includes the rack's latency, and keeps
        // the best fit. The shape and length of the glide stay fixed, so a wrong curve cannot be
        // hidden by shifting it.
        for (int start = 0; start <= 160; start += 2)
            best = std::min (best, predictedError (start));
        EXPECT_LT (best, 2e-3) << best;
    }
}
} // namespace pg
