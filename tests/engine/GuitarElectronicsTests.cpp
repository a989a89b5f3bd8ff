/*
 * Checks a pickup circuit simulation at two levels. The first tests build a PickupNetwork straight
 * from a config and drive it sample by sample with bridge and neck voltages, comparing its output
 * with divider values, measured sine gains and the matrix it was inverted from. The later tests go
 * through a whole string model, where setPickups changes settings and then pickupOutput or tick
 * must run to carry the change through. A network keeps state between samples, so the order and
 * number of calls matter, and expected levels hold only after enough samples for settling.
 */
#include "SlapPopTestSupport.h"
#include "engine/common/Units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

using namespace pg;

namespace
{
using units::pi;

// Fields not set here keep their SlapPopConfig defaults, so the divider values expected below also
// depend on those defaults. Blend 0 is the bridge alone, 1 the neck alone, and 0.5 has both at
// full level.
SlapPopConfig circuit (double blend, int bridgeType = 0, int neckType = 0)
{
    SlapPopConfig c;
    c.pickupBlend = blend;
    c.pickupTypeBridge = bridgeType;
    c.pickupTypeNeck = neckType;
    return c;
}

PickupNetwork built (const SlapPopConfig& c, double rate = 48000.0)
{
    PickupNetwork n;
    SlapPopStringModel::buildPickupNetwork (n, rate, c, true);
    return n;
}

// Advances the caller's network and returns only its last output, so the network stays charged
// afterwards. The default 0.2 s is 9600 steps at 48 kHz.
double settle (PickupNetwork& n, double eb, double en, double seconds = 0.2)
{
    double y = 0.0;
    for (int i = 0; i < (int) (seconds * n.sampleRate); ++i)
        y = SlapPopStringModel::processPickupNetwork (n, eb, en);
    return y;
}

// Steady-state gain of the circuit for a sine on the bridge input.
double sineGain (const SlapPopConfig& c, double hz, double rate = 48000.0)
{
    PickupNetwork n = built (c, rate);
    // The first 0.1 s is run but not summed, so the start-up transient does not leak into the
    // gain. The measured 0.1 s holds whole cycles for the frequencies used here, for example 245
    // at 2450 Hz; a fractional cycle would bias the sums.
    const int settleSamples = (int) (0.1 * rate), measured = (int) (0.1 * rate);
    double re = 0.0, im = 0.0;
    for (int i = 0; i < settleSamples + measured; ++i)
    {
        const double phase = 2.0 * pi * hz * (double) i / rate;
        const double y = SlapPopStringModel::processPickupNetwork (n, std::sin (phase), 0.0);
        if (i >= settleSamples)
        {
            re += y * std::sin (phase);
            im += y * std::cos (phase);
        }
    }
    // For an output A sin(phase + p), the sums come to A cos(p) and A sin(p), each times half the
    // sample count. Their root sum of squares, doubled and divided by the count, gives A whatever
    // the phase shift.
    return 2.0 * std::sqrt (re * re + im * im) / (double) measured;
}
} // namespace

// Capacitors carry no steady current and coils no steady voltage, so a
// constant EMF settles to the resistive divider (worked out by a DC nodal solve).
TEST (PickupNetwork, ConstantEmfSettlesToTheResistiveDivider)
{
    struct Case
    {
        // The tolerance is set per case because the shorted outputs are near 3.7e-6, where a 1e-6
        // margin would be over a quarter of the value.
        double blend, eb, en, expected, tolerance;
    };
    const Case cases[] = {
        { 0.0, 1.0, 0.0, 0.9276314278, 1e-6 },  // bridge alone at full level
        { 0.0, 0.0, 1.0, 3.7105257e-6, 1e-9 },  // neck shorted by its 1-ohm shunt
        { 0.5, 1.0, 0.0, 0.4812283967, 1e-6 },  // both at full level, loading each other
        { 0.5, 0.0, 1.0, 0.4812283967, 1e-6 },
        { 1.0, 0.0, 1.0, 0.9276314278, 1e-6 },  // mirror of blend 0
        { 1.0, 1.0, 0.0, 3.7105257e-6, 1e-9 },
    };
    for (const auto& c : cases)
    {
        PickupNetwork n = built (circuit (c.blend));
        EXPECT_NEAR (settle (n, c.eb, c.en), c.expected, c.tolerance) << "blend " << c.blend << " eb " << c.eb;
    }
}

TEST (PickupNetwork, CoilAndCableResonanceShapesTheTop)
{
    // A single coil with the cable rises above its DC gain near 2.4 kHz and
    // falls steeply above; the heavier humbucker coil is darker.
    const SlapPopConfig single = circuit (0.0, 0, 0), humbucker = circuit (0.0, 2, 0);
    const double dc = 0.9276314278;
    EXPECT_GT (sineGain (single, 2450.0), 1.03 * dc);
    EXPECT_LT (sineGain (single, 15000.0), 0.1);
    EXPECT_LT (sineGain (humbucker, 5000.0), 0.6 * sineGain (single, 5000.0));
    EXPECT_NEAR (sineGain (single, 1000.0), dc, 0.01);
}

TEST (PickupNetwork, PickupsOffGiveNothingAndTypesAreClamped)
{
    PickupNetwork off = built (circuit (0.5, 6, 6));
    // Type 9 must act as the highest type, 6, which is silent, so both networks have to return
    // exactly zero on each sample.
    PickupNetwork clamped = built (circuit (0.5, 9, 9));
    for (int i = 0; i < 2000; ++i)
    {
        const double eb = std::sin (0.01 * i), en = std::cos (0.037 * i);
        const double y = SlapPopStringModel::processPickupNetwork (off, eb, en);
        EXPECT_EQ (y, 0.0);
        EXPECT_EQ (SlapPopStringModel::processPickupNetwork (clamped, eb, en), y);
    }
}

TEST (PickupNetwork, StoredInverseInvertsTheCircuitMatrix)
{
    double worst = 0.0;
    for (double rate : { 8000.0, 48000.0, 384000.0 })
        for (double blend : { 0.0, 0.25, 0.5, 1.0 })
            for (int b = 0; b <= 6; ++b)
                for (int nk = 0; nk <= 6; ++nk)
                {
                    const SlapPopConfig c = circuit (blend, b, nk);
                    double a[7][7];
                    SlapPopStringModel::pickupNetworkMatrix (a, rate, c);
                    const PickupNetwork n = built (c, rate);
                    for (int r = 0; r < 7; ++r)
                        for (int col = 0; col < 7; ++col)
                        {
                            double s = 0.0;
                            for (int k = 0; k < 7; ++k)
                                s += n.inverse[r][k] * a[k][col];
                            // Keeps the largest deviation from the identity matrix over all 588
                            // circuits: 3 rates, 4 blends and 49 type pairs.
                            worst = std::max (worst, std::abs (s - (r == col ? 1.0 : 0.0)));
                        }
                }
    EXPECT_LT (worst, 1e-7);
}

TEST (PickupNetwork, UnsolvableCircuitIsRefusedAndLeavesTheNetworkAlone)
{
    PickupNetwork n = built (circuit (0.0));
    // Gives the network nonzero state, so the byte comparison below would also catch a refused
    // build that had merely reset it.
    settle (n, 1.0, 0.0, 0.01);
    const PickupNetwork before = n;

    SlapPopConfig bad = circuit (0.0);
    bad.cableFarads = std::nan ("");
    EXPECT_FALSE (SlapPopStringModel::tryBuildPickupNetwork (n, 48000.0, bad, false));
    bad = circuit (std::nan (""));
    EXPECT_FALSE (SlapPopStringModel::tryBuildPickupNetwork (n, 48000.0, bad, false));
    EXPECT_EQ (std::memcmp (&n, &before, sizeof (n)), 0);
    try
    {
        // The config still carries the NaN blend. This variant reports the same refusal by
        // throwing instead of returning false.
        SlapPopStringModel::buildPickupNetwork (n, 48000.0, bad, false);
        FAIL() << "expected an error";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "singular pickup network");
    }
}

TEST (PickupNetwork, FadeLengthFollowsTheSampleRate)
{
    const SlapPopConfig c = test::bassStringConfig();
    // The fade lasts 12 ms, in whole samples: 44100 * 0.012 = 529.2 gives 529.
    for (auto [rate, expected] : { std::pair { 8000.0, 96 }, { 44100.0, 529 }, { 192000.0, 2304 } })
    {
        auto m = test::makeModel (c, SlapPopStroke::slap, 1.0, rate);
        // The blend has to differ from the stored one for a fade to start. The counter is read
        // before any output is drawn, while it still holds the full length.
        m->setPickups (c.bridgePickupPosition, c.neckPickupPosition, 0.5, 0, 0);
        EXPECT_EQ (m->networkFadeSamples, expected) << rate;
    }
}

TEST (PickupNetwork, BlendChangeCrossfadesWithoutAStep)
{
    const SlapPopConfig c = test::bassStringConfig();
    auto m = test::makeModel (c, SlapPopStroke::pop);
    double last = 0.0;
    for (int i = 0; i < 9600; ++i)
        last = m->pickupOutput (1.0, 0.0);
    ASSERT_NEAR (last, 0.9276314278, 1e-6);

    // To the neck, which shorts the bridge pickup; the old circuit's weight starts at 1.
    PickupNetwork old = m->currentNetwork;
    m->setPickups (c.bridgePickupPosition, c.neckPickupPosition, 1.0, 0, 0);
    // Copied now because the counter runs down to zero as samples are drawn.
    const int N = m->networkFadeSamples;
    ASSERT_EQ (N, 576);
    double y = m->pickupOutput (1.0, 0.0);
    EXPECT_DOUBLE_EQ (y, SlapPopStringModel::processPickupNetwork (old, 1.0, 0.0));
    double worstStep = std::abs (y - last);
    for (int i = 1; i < 4 * N; ++i)
    {
        const double next = m->pickupOutput (1.0, 0.0);
        worstStep = std::max (worstStep, std::abs (next - y));
        y = next;
    }
    EXPECT_EQ (m->networkFadeSamples, 0);
    // A linear fade from about 0.93 to almost zero moves 0.93 / 576, or 0.0016, per sample. The
    // bound allows three times that for the circuits' own settling, yet an abrupt switch would
    // exceed it by far.
    EXPECT_LT (worstStep, 3.0 * 0.93 / N);
    // The new circuit settles to its own divider, with the bridge pickup shorted
    // (around it the trapezoidal rule leaves a faint alternation from the
    // switch, which the mean of two samples cancels).
    for (int i = 0; i < 9600; ++i)
        y = m->pickupOutput (1.0, 0.0);
    EXPECT_NEAR (0.5 * (y + m->pickupOutput (1.0, 0.0)), 3.7105257e-6, 1e-7);
}

TEST (PickupNetwork, PositionChangeRampsSensitivitiesWithoutAFade)
{
    const SlapPopConfig c = test::bassStringConfig();
    auto m = test::makeModel (c, SlapPopStroke::pop);
    m->setPickups (0.09, 0.2, c.pickupBlend, c.pickupTypeBridge, c.pickupTypeNeck);
    EXPECT_EQ (m->networkFadeSamples, 0);
    ASSERT_EQ (m->sensitivityRampSamples, 576);

    const int k = 2;
    const double start = m->modes[k].bridgeSensitivity, target = m->modes[k].bridgeTarget;
    // Without a real distance to cover, the halfway and end checks would pass even if nothing
    // moved.
    ASSERT_GT (std::abs (target - start), 1e-3);
    for (int i = 1; i <= 576; ++i)
    {
        m->tick (1.0);
        // The ramp is linear, so 288 of 576 ticks must land on the midpoint.
        if (i == 288)
            EXPECT_NEAR (m->modes[k].bridgeSensitivity, 0.5 * (start + target), 1e-12);
    }
    EXPECT_NEAR (m->modes[k].bridgeSensitivity, target, 1e-14);
    EXPECT_EQ (m->sensitivityRampSamples, 0);

    // With one sample left the targets are reached in that sample.
    m->setPickups (0.05, 0.2, c.pickupBlend, c.pickupTypeBridge, c.pickupTypeNeck);
    // Cuts the ramp short by hand. A step fixed at 1/576 of the distance would stop far from the
    // target here, so the step must depend on the samples remaining.
    m->sensitivityRampSamples = 1;
    m->tick (1.0);
    EXPECT_EQ (m->modes[k].bridgeSensitivity, m->modes[k].bridgeTarget);
}

TEST (PickupNetwork, NonFiniteSettingsKeepTheStoredOnes)
{
    auto m = test::makeModel (test::bassStringConfig(), SlapPopStroke::pop);
    const double nan = std::nan ("");
    m->setPickups (nan, std::numeric_limits<double>::infinity(), nan, 0, 0);
    EXPECT_EQ (m->networkFadeSamples, 0);
    // The stored values, blend 0 and bridge position 0.07, must survive, and no fade may start.
    EXPECT_EQ (m->config.pickupBlend, 0.0);
    EXPECT_EQ (m->config.bridgePickupPosition, 0.07);
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE (std::isfinite (m->tick (1.0)));
}

TEST (PickupNetwork, TypeOnlyChangeRebuildsTheCircuit)
{
    const SlapPopConfig c = test::bassStringConfig();
    for (bool neck : { false, true })
    {
        SCOPED_TRACE (neck ? "neck" : "bridge");
        auto m = test::makeModel (c, SlapPopStroke::pop);
        SlapPopConfig changed = c;
        (neck ? changed.pickupTypeNeck : changed.pickupTypeBridge) = 2;
        m->setPickups (c.bridgePickupPosition, c.neckPickupPosition, c.pickupBlend, changed.pickupTypeBridge,
                       changed.pickupTypeNeck);
        // The blend is unchanged, so the type alone must start a full fade. The neck case matters
        // because at blend 0 that pickup is shorted and hardly heard, yet its circuit must still
        // be rebuilt.
        EXPECT_EQ (m->networkFadeSamples, m->networkFadeLength());
        const PickupNetwork expected = built (changed);
        // A bitwise match needs the same rate on both sides, and built defaults to 48 kHz. Only
        // the inverse and the changed coil are compared, not the running state.
        EXPECT_EQ (std::memcmp (m->currentNetwork.inverse, expected.inverse, sizeof (expected.inverse)), 0);
        EXPECT_EQ (m->currentNetwork.coilInductance[neck ? 1 : 0], expected.coilInductance[neck ? 1 : 0]);
    }
}
