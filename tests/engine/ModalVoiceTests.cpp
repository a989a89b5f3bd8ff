/*
 * Checks how a plucked string is built as a set of decaying modes: the rotation and damping of a
 * mode, the pluck shape, fret contact, muting, random values and pick noise. Some tests call the
 * damping and rotation steps on a bare set of modes; the others play a note on an engine and
 * inspect the voice before any audio is rendered. Damping gives two decay factors per mode, one
 * for each polarisation, and rotation combines them with the frequency. Mode arrays count from 0,
 * so index 49 is mode 50. Many expected values are exact or pinned numbers, so a change in the
 * order of random draws shows up here.
 */
#include "EngineTestSupport.h"
#include "engine/common/RandomHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace pg;
using namespace pg::test;

namespace
{
using units::ln1000;

// Turns a per-sample decay factor into the seconds a mode needs to fall to a thousandth. For
// example 0.999631649 at 48 kHz loses 17.68 per second, and 6.908 / 17.68 gives 0.39 s. The factor
// must be below 1, since a factor of 1 has no finite time.
double t60 (double decay, double rate) { return ln1000 / (-std::log (decay) * rate); }

// Skips slots that are not sounding, because a silent slot may still hold the type of an earlier
// noise.
int countTransients (const StringEngine& e, int type)
{
    int n = 0;
    for (int i = 0; i < StringEngine::numTransients; ++i)
        if (e.getTransient (i).sounding() && e.getTransient (i).type == type)
            ++n;
    return n;
}

// Falls back to voice 0 when nothing sounds, so a reference is returned in either case. It refers
// to the engine's own voice: keep the engine alive, and copy values out before changing its state.
const StringVoice& firstVoice (const StringEngine& e)
{
    for (int s = 0; s < StringEngine::maxVoices; ++s)
        if (e.getVoice (s).state.active)
            return e.getVoice (s);
    return e.getVoice (0);
}
} // namespace

// The anti-alias gain is 1 up to 0.39 of the sample rate and 0 from 0.465; 0.4275 lies halfway and
// gives one half.
TEST (ModeRotation, AntiAliasTaperAndSteps)
{
    auto e = makeEngine (EngineParameters {});
    auto modes = std::make_unique<StringModes>();
    modes->resetAll();
    // Two different decay factors, so that a mix-up of the polarisations would show in the radii
    // below.
    modes->decayA[0] = 0.999;
    modes->decayB[0] = 0.998;
    modes->harmonicRatio[0] = 2.0;
    modes->tensionShare[0] = 0.5;
    struct Case { double fraction; double gain; };
    for (const Case c : { Case { 0.2, 1.0 }, Case { 0.39, 1.0 }, Case { 0.4275, 0.5 }, Case { 0.465, 0.0 }, Case { 0.47, 0.0 } })
    {
        modes->frequency[0] = c.fraction * 48000.0;
        internals (*e).updateModeRotation (*modes, 0, 1.0001, 0.0);
        EXPECT_NEAR (modes->antiAliasGain[0], c.gain, 1e-12) << c.fraction;
    }
    modes->frequency[0] = 1000.0;
    internals (*e).updateModeRotation (*modes, 0, 1.0001, 0.0);
    // The rotation is cosine and sine scaled by the decay, so its length gives the decay back
    // whatever the angle.
    EXPECT_NEAR (std::hypot (modes->rotationACos[0], modes->rotationASin[0]), 0.999, 1e-15);
    EXPECT_NEAR (std::hypot (modes->rotationBCos[0], modes->rotationBSin[0]), 0.998, 1e-15);
    EXPECT_DOUBLE_EQ (modes->inverseRatioSquared[0], 0.25);
    // Phase advance per sample at 1000 Hz, about 0.131 radians. The tension step is this times the
    // mode's tension share of 0.5.
    const double w = 1000.0 * 2.0 * units::pi / 48000.0;
    EXPECT_NEAR (modes->tensionPhaseStep[0], w * 0.5, 1e-15);
    // An octave bend doubles the step.
    internals (*e).updateModeRotation (*modes, 0, 1.0001, 12.0);
    // The angle is read back from the step; at about 0.262 radians it is far from the point where
    // atan2 wraps.
    EXPECT_NEAR (std::atan2 (modes->stepSin[0], modes->stepCos[0]), 2.0 * w, 1e-12);
}

TEST (ModeDamping, VintageLawHasNoRandomness)
{
    EngineParameters p;
    p.stringCharacter = 1;
    // This brightness is the neutral point of the Vintage law, where its brightness factor is 1.
    p.brightness = 0.45f;
    auto e = makeEngine (p);
    auto modes = std::make_unique<StringModes>();
    modes->resetAll();
    modes->targetFrequency[0] = 1000.0;
    std::uint32_t random = 12345;
    computeModeDamping (*e, *modes, 0, e->computeStringPhysics (0, 0.0), 1, 0, random);
    EXPECT_EQ (random, 12345u);
    // At 1 kHz the open string loses 14.15 * 0.3 + 12 = 16.245 per second, plus ln1000 / 4.8 =
    // 1.439. The sum 17.684, divided by 48000, is the exponent of this factor.
    EXPECT_NEAR (modes->decayA[0], 0.999631649, 1e-9);
    EXPECT_DOUBLE_EQ (modes->decayA[0], modes->decayB[0]);
    EXPECT_NEAR (t60 (modes->decayA[0], 48000.0), 0.3906, 1e-4);
    // A fretted string loses a little more.
    computeModeDamping (*e, *modes, 0, e->computeStringPhysics (0, 5.0), 1, 0, random);
    // Fretting adds 0.4 per second at 1 kHz, which lowers the factor to about 0.999623.
    EXPECT_LT (modes->decayA[0], 0.999631649);
}

// With the other loss terms switched off, what remains is the base decay time and its pitch
// weight, which can be checked by hand.
TEST (ModeDamping, BrightLawInAPureCalibrationSetup)
{
    EngineParameters p;
    // Full blend removes the material curve, and the two direct terms that take its place are then
    // set to zero.
    p.directLossBlend = 1.0f;
    p.directLossSqrt = p.directLossSquare = 0.0f;
    p.bendingLossPlain = p.bendingLossWound = 0.0f;
    p.terminationMobility1 = p.terminationMobility2 = 0.0f;
    p.variation = 0.0f;
    auto e = makeEngine (p);
    auto modes = std::make_unique<StringModes>();
    modes->resetAll();
    const auto d = e->computeStringPhysics (2, 0.0);
    modes->targetFrequency[0] = d.fundamental;
    std::uint32_t random = 777;
    computeModeDamping (*e, *modes, 0, d, 1, 2, random);
    // One random value is drawn even though variation is 0, so changing the variation does not
    // shift the values of later modes.
    EXPECT_EQ (random, xorshift32 (777));
    // Lower strings ring longer: this string, tuned below 164.81 Hz, gets about 1.2 percent more
    // decay time.
    const double w = std::pow (164.81 / d.fundamental, 0.1);
    EXPECT_NEAR (w, 1.011617, 1e-6);
    // The float 4.8f is widened to double as the parameter is; a double 4.8 would miss the 1e-15
    // tolerance.
    EXPECT_NEAR (modes->decayA[0], std::exp (-ln1000 / ((double) 4.8f * w * 48000.0)), 1e-15);
    EXPECT_NEAR (modes->decayA[0], 0.999970363, 1e-9);
    // The second polarisation takes 0.72 of the base loss: 2.9637e-5 * 0.72 = 2.1339e-5 per
    // sample.
    EXPECT_NEAR (modes->decayB[0], 0.999978661, 1e-9);
    EXPECT_NEAR (modes->tensionShare[0], 1.0 / (d.inharmonicity + 1.0), 1e-15);

    // Each calibration row moves the loss the way it is meant to.
    struct Row { float EngineParameters::* field; float value; bool moreLoss; };
    const Row rows[] = {
        { &EngineParameters::directLossSquare, 2.0f, true },
        { &EngineParameters::directLossSqrt, 2.0f, true },
        { &EngineParameters::bendingLossWound, 0.02f, true },
        { &EngineParameters::terminationMobility1, 0.01f, true },
        { &EngineParameters::terminationMobility2, 0.01f, true },
        { &EngineParameters::decay, 9.0f, false },
    };
    for (const auto& row : rows)
    {
        // Starts again from the pure set-up, so just one field differs from the reference in a
        // row.
        EngineParameters q = p;
        q.*row.field = row.value;
        auto f = makeEngine (q);
        // The same seed and the same string physics are used again, which leaves the changed field
        // as the cause of a difference.
        std::uint32_t r = 777;
        computeModeDamping (*f, *modes, 0, d, 1, 2, r);
        // The reference factor is rounded to nine decimals, so a change has to exceed that
        // rounding to count.
        if (row.moreLoss)
            EXPECT_LT (modes->decayA[0], 0.999970363 - 1e-9);
        else
            EXPECT_GT (modes->decayA[0], 0.999970363 + 1e-9);
    }

    // With the nut-only termination the boundary loss vanishes from half a semitone up.
    p.terminationMobility1 = 0.01f;
    p.terminationNutOnly = 1.0f;
    auto g = makeEngine (p);
    auto noBoundary = makeEngine ([&] { auto q = p; q.terminationMobility1 = 0.0f; return q; }());
    // Half a semitone is the edge itself: the length ratio is 2^(-1/24), exactly where the nut's
    // weight reaches zero.
    const auto fretted = g->computeStringPhysics (2, 0.5);
    modes->targetFrequency[0] = fretted.fundamental;
    // Equal seeds give both engines the same random fraction, so the results can be compared
    // directly.
    std::uint32_t r1 = 1, r2 = 1;
    computeModeDamping (*g, *modes, 0, fretted, 1, 2, r1);
    const double withNut = modes->decayA[0];
    computeModeDamping (*noBoundary, *modes, 0, fretted, 1, 2, r2);
    EXPECT_DOUBLE_EQ (withNut, modes->decayA[0]);
}

// Plays a real note, so the full set of losses acts. Mode 1 rings for about 5 s, mode 50 for about
// 0.15 s and mode 128 for about 11 ms.
TEST (ModeDamping, BrightHighModesDieFarFasterThanTheFundamental)
{
    auto e = makeEngine (quietParameters());
    e->noteOn (40, 0.7f, 1, 0, false, 10);
    const auto& v = firstVoice (*e);
    ASSERT_EQ (v.modeCount, 128);
    const double first = t60 (v.modes.decayA[0], 48000.0);
    EXPECT_GT (first, 4.9);
    EXPECT_LT (first, 5.2);
    EXPECT_GT (t60 (v.modes.decayB[0], 48000.0), first);
    EXPECT_NEAR (t60 (v.modes.decayA[127], 48000.0), 0.011, 0.003);
    EXPECT_NEAR (t60 (v.modes.decayA[49], 48000.0), 0.15, 0.03);
}

TEST (ModalVoice, PluckShapeAndPolarisations)
{
    auto p = quietParameters();
    // Equal limits pin the pluck position to 0.2 of the string, leaving no room for a random
    // choice.
    p.pluckMin = p.pluckMax = 0.2f;
    p.variation = 0.0f;
    auto e = makeEngine (p);
    e->noteOn (40, 0.5f, 1, 0, false, 10);
    const auto& v = firstVoice (*e);
    const auto& m = v.modes;
    // A pluck at a fifth of the length leaves modes 5, 10 and 15 unexcited.
    for (int n : { 5, 10, 15 })
        EXPECT_LT (std::abs (m.heldA[n - 1]), 1e-6 * std::abs (m.heldA[3])) << n;
    // Mode 6 lies next to the silent mode 5 and is clearly excited, so the tiny values above come
    // from the pluck position and not from a general fall-off.
    EXPECT_GT (std::abs (m.heldA[5]), 0.1 * std::abs (m.heldA[3]));
    EXPECT_EQ (v.excitation.detuneCents, 0.0);
    EXPECT_GE (v.excitation.polarisationRatio, 1.000044);
    EXPECT_LE (v.excitation.polarisationRatio, 1.000066);
    // The second polarisation's share of the pluck is one ratio for the whole voice. Modes 3 and 8
    // must show the same value as mode 1, in both the starting and the held shape.
    const double beta = m.bx[0] / m.ax[0];
    EXPECT_GE (beta, 0.13);
    EXPECT_LE (beta, 0.18);
    EXPECT_NEAR (m.by[2] / m.ay[2], beta, 1e-12);
    EXPECT_NEAR (m.heldB[7] / m.heldA[7], beta, 1e-12);
    // Gains start at their targets; the bridge pickup at 0.1 hides mode 10.
    EXPECT_EQ (m.bridgeGain[3], m.bridgeGainTarget[3]);
    // With the pickup at a tenth of the length, mode 10 has a node there: sin (10 * pi * 0.1) is
    // zero.
    EXPECT_LT (std::abs (m.bridgeGainTarget[9]), 1e-6);
}

TEST (ModalVoice, HardnessOpensTheContactWindow)
{
    struct Case { float velocity; bool fretless; int window; bool compliant; };
    // Velocity 0.82 still counts as not hard. Full velocity makes the contact compliant with or
    // without frets, but the window opens only on the fretted string. Its 2329.9 samples are cut
    // to 2329.
    const Case cases[] = {
        { 0.8f, false, 0, false },
        { 0.82f, false, 0, false },
        { 1.0f, false, 2329, true },  // min (4 / 82.4069 s, 0.1 s) at 48 kHz
        { 1.0f, true, 0, true },
    };
    for (const auto& c : cases)
    {
        auto p = quietParameters();
        p.fretless = c.fretless;
        auto e = makeEngine (p);
        e->noteOn (40, c.velocity, 1, 0, false, 10);
        const auto& v = firstVoice (*e);
        EXPECT_EQ (v.contact.contactWindow, c.window) << c.velocity;
        EXPECT_EQ (v.contact.compliantContact, c.compliant) << c.velocity;
        EXPECT_EQ (v.contact.hardness, c.velocity >= 1.0f ? 1.0 : 0.0);
        EXPECT_EQ (v.contact.contactEventLimit, 64);
        // The norm is never taken below 1, so a small norm cannot raise the stiffness. The base
        // value (8000 / 82.407) squared is about 9424.
        const double nc = std::max (v.contact.contactNorm, 1.0);
        EXPECT_NEAR (v.contact.contactStiffness, std::pow (8000.0 / 82.40689, 2.0) / nc,
                     1e-6 * v.contact.contactStiffness);
    }
}

TEST (ModalVoice, MuteTechniquesDecayPerMode)
{
    struct Case { int technique; double mode1; };
    // Extra factors per sample for mode 1. Taken alone they mean a 60 dB decay of about 0.79 s,
    // 0.26 s and 0.09 s at 48 kHz; the normal pick adds none.
    const Case cases[] = { { lightMute, 0.99981710 }, { mediumMute, 0.99944125 }, { heavyMute, 0.99845345 }, { normalPick, 1.0 } };
    for (const auto& c : cases)
    {
        auto e = makeEngine (quietParameters());
        e->noteOn (40, 0.6f, 1, 0, false, c.technique);
        EXPECT_NEAR (firstVoice (*e).modes.techniqueDecay[0], c.mode1, 1e-8) << c.technique;
    }
}

TEST (ModalVoice, RandomChainsAreSeedLocked)
{
    auto e = makeEngine (EngineParameters {});
    // Pinned generator states for the default seed. Every value drawn from them depends on these,
    // so a change here alters how notes come out.
    EXPECT_EQ (e->getRandomA(), 4246862287u);
    EXPECT_EQ (e->getRandomB(), 3192798923u);
    EXPECT_EQ (internals (*e).nextRandom (40, 1.0f, 0, 374761393u), 2444767576u);
    EXPECT_EQ (e->getRandomA(), 4246862287u); // the hash leaves the running generator alone

    const std::uint32_t before = e->getRandomB();
    e->noteOn (40, 0.7f, 1, 0, false, 10);
    // A note moves this generator by exactly one step; the voice's own values then come from
    // elsewhere.
    EXPECT_EQ (e->getRandomB(), xorshift32 (before));
    const auto& v = firstVoice (*e);
    EXPECT_NEAR (v.excitation.pluckPosition, 0.1206393, 1e-6);
    // Copied before the reset, because v refers to the voice inside the engine and would show the
    // new note.
    const double detune = v.excitation.detuneCents, ratio = v.excitation.polarisationRatio, a3 = v.modes.heldA[3];
    const std::uint32_t voiceRandom = v.random;

    // The same note after a reset is the same note.
    e->reset();
    e->noteOn (40, 0.7f, 1, 0, false, 10);
    const auto& w = firstVoice (*e);
    // Compared for exact equality: repeating the note must give the same bits, not just a similar
    // sound.
    EXPECT_EQ (w.excitation.detuneCents, detune);
    EXPECT_EQ (w.excitation.polarisationRatio, ratio);
    EXPECT_EQ (w.modes.heldA[3], a3);
    EXPECT_EQ (w.random, voiceRandom);

    // A new seed reseeds both generators at once.
    auto q = EngineParameters {};
    q.seed = 99;
    e->setParameters (q);
    // One seed feeds both generators through different constants, so they start in different
    // states.
    EXPECT_EQ (e->getRandomA(), lowbias32 (99u ^ 0x9e3779b9u));
    EXPECT_EQ (e->getRandomB(), lowbias32 (99u ^ 0x735a2d97u));

    // Without the lock the running generator supplies the values and advances.
    auto p = EngineParameters {};
    p.seedLock = false;
    auto f = makeEngine (p);
    const std::uint32_t a = internals (*f).nextRandom (40, 1.0f, 0, 1);
    EXPECT_EQ (a, xorshift32 (4246862287u));
    // The same arguments now give a new value, the next step of the running generator. With the
    // lock on, the arguments decide the result.
    EXPECT_EQ (internals (*f).nextRandom (40, 1.0f, 0, 1), xorshift32 (a));
}

TEST (ModalVoice, PickStartsAClickAndAPulse)
{
    auto e = makeEngine (EngineParameters {});
    e->noteOn (40, 0.9f, 1, 0, false, normalPick);
    // Both noises share one type and are told apart by their pulse flag.
    ASSERT_EQ (countTransients (*e, NoiseTransient::pickAttack), 2);
    bool sawClick = false, sawPulse = false;
    for (int i = 0; i < StringEngine::numTransients; ++i)
    {
        const auto& t = e->getTransient (i);
        if (! t.sounding())
            continue;
        if (t.pulse)
        {
            sawPulse = true;
            // 1536 samples are 32 ms and the click's 168 are 3.5 ms. No audio has been rendered
            // yet, so the pulse's random state is still the seed its sign was drawn from.
            EXPECT_EQ (t.length, 1536);
            // The sign is drawn from the pulse's own seed: negative for the lower half.
            EXPECT_EQ (t.sign, xorshift32 (t.random) < 0x80000000u ? -1.0 : 1.0);
        }
        else
        {
            sawClick = true;
            EXPECT_EQ (t.length, 168);
        }
    }
    EXPECT_TRUE (sawClick && sawPulse);

    // A slide-in starts with the pick already off the string, silently.
    auto f = makeEngine (EngineParameters {});
    f->noteOn (45, 0.9f, 1, 0, false, slideIn);
    EXPECT_EQ (countTransients (*f, NoiseTransient::pickAttack), 0);
    const auto& v = firstVoice (*f);
    // An elapsed time equal to the full length means the release is over before the first sample.
    EXPECT_EQ (v.pickRelease.pickReleaseElapsed, v.pickRelease.pickReleaseLength);
    // 4320 samples are a glide of 90 ms.
    EXPECT_EQ (v.glide.glideLength, 4320);
}

TEST (ModalVoice, ModeRecordsRoundTripAndRest)
{
    auto modes = std::make_unique<StringModes>();
    StringMode busy;
    // Reads the record as a plain row of doubles. This needs ax to be the first member and the
    // record to hold nothing but doubles; the assertion below notices when the number of fields
    // changes.
    double* fields = &busy.ax;
    constexpr int count = (int) (sizeof (StringMode) / sizeof (double));
    static_assert (count == 33);
    // The values 2 to 34 are all different and none is 0 or 1, so neither a swapped field nor one
    // left over after the reset can pass unnoticed.
    for (int i = 0; i < count; ++i)
        fields[i] = 2.0 + i;
    modes->set (7, busy);
    const StringMode back = modes->get (7);
    EXPECT_EQ (std::memcmp (&back, &busy, sizeof (StringMode)), 0);
    // A record is spread over separate arrays, one per field, at the mode's index.
    EXPECT_EQ (modes->stepSin[7], busy.stepSin);

    modes->resetMode (7);
    const StringMode rest = modes->get (7);
    const double* r = &rest.ax;
    int ones = 0, zeros = 0;
    for (int i = 0; i < count; ++i)
    {
        ones += r[i] == 1.0 ? 1 : 0;
        zeros += r[i] == 0.0 ? 1 : 0;
    }
    // 12 ones and 21 zeros make up the 33 fields, so no field rests at another value. A new field
    // changes one of these counts.
    EXPECT_EQ (ones, 12); // both decays, tension share, four release multipliers, anti-alias, ratio, technique, stepCos, 1/ratio^2
    EXPECT_EQ (zeros, 21);
    EXPECT_EQ (rest.decayA, 1.0);
    EXPECT_EQ (rest.inverseRatioSquared, 1.0);
    EXPECT_EQ (rest.stepSin, 0.0);

    // A fresh voice that has not played. Its contact event limit is 8, where the notes played
    // above set 64, and its modes are already at rest.
    StringVoice v;
    EXPECT_EQ (v.contact.contactEventLimit, 8);
    EXPECT_EQ (v.identity.assignedString, -1);
    EXPECT_EQ (v.random, 1u);
    EXPECT_EQ (v.identity.articulation, normalPick);
    EXPECT_EQ (v.modes.get (100).harmonicRatio, 1.0);
}
