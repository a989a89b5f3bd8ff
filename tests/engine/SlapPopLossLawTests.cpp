// The slap and pop model's own losses and gains against their law written out
// here, and the engine's damping and muted-slap decay handed to its modes.
#include "EngineTestSupport.h"
#include "SlapPopTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pg;
using namespace pg::test;

namespace
{
constexpr double pi = 3.14159265358979323846;
// A decay time is the time to fall by 60 dB, a factor of 1000, so dividing this by it gives a loss
// per second: 12 s gives about 0.576.
const double ln1000 = std::log (1000.0);

// One row of inputs for the law. The losses add up per second, highLoss being the part reached at
// 1 kHz, and the gains are in dB.
struct LossCase
{
    const char* name;
    int technique;
    double fret, decayTime, highLoss, highLossExponent, brightnessLoss, frettedLoss;
    double highFretGainDb, popGainDb, slapGainDb, lowBandHz, rate;
};
} // namespace

TEST (SlapPopLossLaw, ModeLossesGainsAndDynamicsCoefficients)
{
    const LossCase cases[] = {
        { "open slap, defaults", SlapPopStroke::slap, 0.0, 12.0, 12.0, 1.4, 0.3, 0.2, -6.0, -6.0, -6.0, 450.0, 48000.0 },
        { "fretted pop", SlapPopStroke::pop, 5.0, 6.0, 20.0, 1.1, 0.6, 0.5, -9.0, -3.0, -8.0, 300.0, 44100.0 },
        { "high fret slap", SlapPopStroke::slap, 15.0, 30.0, 4.0, 2.0, 0.1, 0.9, -4.0, -2.0, -11.0, 700.0, 96000.0 },
        { "past the last fret", SlapPopStroke::pop, 30.0, 2.0, 50.0, 1.6, 1.0, 0.0, -12.0, 0.0, -1.0, 450.0, 48000.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SlapPopConfig config = bassStringConfig();
        config.fretPosition = c.fret;
        // The length stops shrinking at fret 24, while the fundamental below keeps rising: fret 30
        // keeps a quarter of the open length but sounds at about 233 Hz.
        config.vibratingLength = 0.8636 * std::pow (2.0, -std::min (c.fret, 24.0) / 12.0);
        config.fundamental = 41.2034 * std::pow (2.0, c.fret / 12.0);
        config.decayTime = c.decayTime;
        config.highLoss = c.highLoss;
        config.highLossExponent = c.highLossExponent;
        config.brightnessLoss = c.brightnessLoss;
        config.frettedLoss = c.frettedLoss;
        config.highFretGainDb = c.highFretGainDb;
        config.popGainDb = c.popGainDb;
        config.slapGainDb = c.slapGainDb;
        config.dynamicsLowPassHz = c.lowBandHz;
        config.contactPosition = 0.1;
        auto m = makeModel (config, c.technique, 0.8, c.rate);
        const double F = c.rate, f0 = config.fundamental, B = config.inharmonicity;
        int count = 0;
        for (int n = 1; n <= config.modeCount; ++n)
        {
            // Stiffness stretches the upper modes; dividing by 1 + B keeps mode 1 exactly at f0.
            const double fn = n * f0 * std::sqrt ((1.0 + B * n * n) / (1.0 + B));
            // Modes from 0.48 of the sample rate up (23040 Hz at 48 kHz) are left out. As fn rises
            // with n, the first one too high ends the count.
            if (fn >= 0.48 * F)
                break;
            const int k = n - 1;
            count = n;
            // Fretted loss counts only above fret 0. For the first case a mode at 1 kHz would lose
            // 0 + 12 + 0.576 + 14.15 x 0.3, about 16.8 per second.
            const double sigma = (c.fret > 0.0 ? 2.0 * c.frettedLoss * std::sqrt (fn / 1000.0) : 0.0)
                                 + std::pow (fn / 1000.0, c.highLossExponent) * c.highLoss + ln1000 / c.decayTime
                                 + (std::pow (fn / 1000.0, 1.2) * 14.0 + 0.15) * c.brightnessLoss;
            EXPECT_NEAR (m->modes[k].initialDecay, sigma, 1e-12 * sigma) << "mode " << n;
            // The decay in use starts out equal to the model's own law.
            EXPECT_NEAR (m->modes[k].decay, sigma, 1e-12 * sigma) << "mode " << n;
            EXPECT_NEAR (m->modes[k].decayStep, std::exp (-sigma / F), 1e-15) << "mode " << n;
            EXPECT_NEAR (m->modes[k].baseOmega, 2.0 * pi * fn, 1e-9 * fn) << "mode " << n;
        }
        EXPECT_EQ (m->modeCount, count);
        // The gain in dB grows with the square of the fret, clamped to 0..24: fret 15 at -4 dB
        // gives 0.39 x -4, about -1.56 dB, and fret 30 gets the full -12 dB.
        const double r = std::min (std::max (c.fret, 0.0), 24.0) / 24.0;
        EXPECT_NEAR (m->outputGain, std::pow (10.0, r * r * c.highFretGainDb / 20.0), 1e-14);
        EXPECT_NEAR (m->lowPassCoefficient, 1.0 - std::exp (-2.0 * pi * c.lowBandHz / F), 1e-15);
        // This is a factor kept per sample (40 ms time constant), whereas the attack and release
        // coefficients are the share of the remaining distance covered per sample.
        EXPECT_NEAR (m->levelRelease, std::exp (-1.0 / (0.04 * F)), 1e-15);
        EXPECT_NEAR (m->attackCoefficient, 1.0 - std::exp (-1.0 / (0.00015 * F)), 1e-15);
        EXPECT_NEAR (m->releaseCoefficient, 1.0 - std::exp (-1.0 / (0.005 * F)), 1e-15);
        const double techniqueDb = c.technique == SlapPopStroke::pop ? c.popGainDb : c.slapGainDb;
        EXPECT_NEAR (m->techniqueGain, std::pow (10.0, techniqueDb / 20.0), 1e-15);
    }
}

// The engine gives each slap or pop mode the loss its own damping law gives a
// mode of that frequency, and a muted slap a palm decay per mode; with the
// longest decay the lowest modes lose less than 1 per second.
TEST (SlapPopLossLaw, EngineDampingAndMutedSlapDecayReachTheModes)
{
    for (const float decay : { 4.8f, 30.0f })
    for (const int articulation : { slap, mutedSlap, pop })
    {
        SCOPED_TRACE (testing::Message() << "articulation " << articulation << " decay " << decay);
        EngineParameters params;
        params.decay = decay;
        params.guitarRange = 2;
        params.stringCount = 4;
        params.woundMask = 15;
        auto e = makeEngine (params, 44100.0);
        e->noteOn (35, 0.9f, 1, 0, false, articulation);
        StringVoice* v = firstActiveVoice (*e);
        ASSERT_NE (v, nullptr);
        ASSERT_TRUE (v->usesSlapPop);
        const auto& model = v->slapPop;
        const StringPhysics p = e->physicsForVoice (*v, v->identity.pitch);
        auto work = std::make_unique<StringModes>();
        work->resetAll();
        // A copy, so that the damping calls below leave the voice's own random state alone.
        std::uint32_t random = v->random;
        ASSERT_GT (model.modeCount, 20);
        for (int k = 0; k < model.modeCount; ++k)
        {
            const int n = k + 1;
            // The damping is worked out at the model's own mode frequency, in Hz, so this must be
            // set before the call.
            work->targetFrequency[k] = model.modes[k].baseOmega / (2.0 * pi);
            computeModeDamping (*e, *work, k, p, n, 0, random);
            // decayA is an amplitude factor per sample; the logarithm times the engine's rate
            // turns it into a loss per second, so 0.9999 would be about 4.41.
            const double loss = -std::log (work->decayA[k]) * 44100.0;
            EXPECT_NEAR (model.modes[k].targetDecay, loss, 1e-9 * loss) << "mode " << n;
            // The palm damps a mode by its squared shape at 43 % of the length plus a floor of
            // 0.55. Mode 1 has z^2 of about 0.952 and falls 60 dB in 25 / 1.6, about 15.6 ms; a
            // mode with a node there takes about 45 ms. Other articulations keep a factor of
            // exactly 1.
            const double z = std::sin (0.43 * n * pi);
            const double mute = articulation == mutedSlap ? std::exp (-ln1000 * (1.1 * z * z + 0.55) / (0.025 * 44100.0))
                                                          : 1.0;
            EXPECT_NEAR (model.modes[k].muteFactor, mute, 1e-15) << "mode " << n;
        }
    }
}
