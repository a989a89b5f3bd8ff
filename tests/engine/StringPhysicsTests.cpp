/*
 * Checks the numbers behind the string model: length, tension, core diameter and inharmonicity B
 * of each string, and then the mode frequencies, pickup gains and pickup filters built from them.
 * computeStringPhysics works from a string and a fret offset, physicsForPitch adds the rule for
 * voices that own no string, and physicsForVoice puts the bass table on top, so later tests use
 * the earlier layers as their reference. Expected values are worked out from closed formulas or
 * fixed numbers, with tolerances that allow for rounding and float parameters.
 */
#include "EngineTestSupport.h"
#include "engine/common/RandomHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

using namespace pg;
using namespace pg::test;

namespace
{
using units::pi;

// With one string and both gauge ends equal, string 0 has exactly the gauge asked for. Bit 0 of
// woundMask is that string.
EngineParameters singleString (float gauge, bool wound)
{
    EngineParameters p;
    p.stringCount = 1;
    p.gaugeLow = p.gaugeHigh = gauge;
    p.woundMask = wound ? 1u : 0u;
    return p;
}
} // namespace

TEST (StringPhysics, DefaultStringsFromGauges)
{
    auto e = makeEngine (EngineParameters {});
    const auto low = e->computeStringPhysics (0, 0.0);
    // 25.5 in x 0.0254 = 0.6477 m, the open length used throughout these tests.
    EXPECT_NEAR (low.vibratingLength, 0.6477, 1e-12);
    EXPECT_NEAR (low.outerDiameter, 0.046 * 0.0254, 1e-9);
    EXPECT_NEAR (low.coreDiameter, 0.018 * 0.0254, 1e-9);
    // The 0.046 in reference string (16.9 lbf at E2) is reproduced.
    EXPECT_NEAR (low.tension, 75.1749, 75.1749 * 2e-6);
    EXPECT_NEAR (low.fundamental, 82.4069, 1e-4);
    EXPECT_NEAR (low.inharmonicity, 1.3398e-4, 0.0005e-4);

    // Plain top string: steel density times the cross-section.
    const auto high = e->computeStringPhysics (5, 0.0);
    const double d = (double) e->stringGauge (5) * 0.0254;
    // A plain string obeys T = mu (2 L f)^2. With d = 0.010 in, mu is about 0.398 g/m and 2 L f is
    // 427 m/s, which gives the 72.524 N below.
    const double mu = 7850.0 * pi * d * d / 4.0;
    const double f = 440.0 * std::pow (2.0, (64.0 - 69.0) / 12.0);
    EXPECT_NEAR (high.tension, mu * std::pow (2.0 * 0.6477 * f, 2.0), 1e-9);
    EXPECT_NEAR (high.tension, 72.524, 0.01);
    EXPECT_DOUBLE_EQ (high.coreDiameter, high.outerDiameter);

    // Fretting shortens the string and keeps its tension; B grows with 1/L^2.
    const auto fret24 = e->computeStringPhysics (5, 24.0);
    EXPECT_NEAR (fret24.vibratingLength, 0.6477 / 4.0, 1e-12);
    EXPECT_DOUBLE_EQ (fret24.tension, high.tension);
    EXPECT_NEAR (fret24.inharmonicity / high.inharmonicity, 16.0, 1e-9);
    EXPECT_NEAR (fret24.fundamental, 1318.51, 0.01);
}

TEST (StringPhysics, WoundCoreDiameters)
{
    struct Case { float gauge; double core; double tolerance; };
    // The cases cover the reference at 0.046 in, the range below it, the branch above it and the
    // cap: 0.85 x 0.006 = 0.0051. From 0.046 to 0.13 in the gauge grows 2.8 times, but the core
    // only about 1.5 times.
    const Case cases[] = {
        { 0.046f, 0.018, 1e-7 },
        { 0.020f, 0.0102, 1e-7 },
        { 0.13f, 0.02683, 2e-5 },  // exponential branch above 0.046 in
        { 0.006f, 0.0051, 1e-7 },  // capped at 0.85 of the gauge
    };
    for (const auto& c : cases)
    {
        auto e = makeEngine (singleString (c.gauge, true));
        EXPECT_NEAR (e->computeStringPhysics (0, 0.0).coreDiameter / 0.0254, c.core, c.tolerance) << c.gauge;
    }
    auto big = makeEngine (singleString (0.13f, true));
    EXPECT_LT (big->computeStringPhysics (0, 0.0).coreDiameter / 0.0254, 0.0275);
}

TEST (StringPhysics, WoundDensityUsesEndWeightsOutsideTheReferences)
{
    // Below 0.026 in and above 0.046 in the weight stays at the end reference:
    // tension / g^2 is constant there.
    for (const auto& [thin, thick] : { std::pair { 0.020f, 0.024f }, std::pair { 0.047f, 0.06f } })
    {
        SCOPED_TRACE (thin);
        auto a = makeEngine (singleString (thin, true));
        auto b = makeEngine (singleString (thick, true));
        // Both strings have the same length and open note, so the tension is proportional to mass
        // per length. Dividing by the gauge squared leaves the density, which has to be equal for
        // the two gauges.
        const double ta = a->computeStringPhysics (0, 0.0).tension / std::pow ((double) thin, 2.0);
        const double tb = b->computeStringPhysics (0, 0.0).tension / std::pow ((double) thick, 2.0);
        EXPECT_NEAR (ta / tb, 1.0, 1e-12);
    }
}

TEST (StringPhysics, OffsetLimits)
{
    auto e = makeEngine (EngineParameters {});
    // Offsets stop at 96 semitones, where 2^(96 / 12) = 256 divides the length. NaN is taken as
    // offset 0, the open string.
    const auto far = e->computeStringPhysics (0, 200.0);
    const auto top = e->computeStringPhysics (0, 96.0);
    EXPECT_DOUBLE_EQ (far.vibratingLength, top.vibratingLength);
    EXPECT_NEAR (top.vibratingLength, 0.6477 / 256.0, 1e-12);
    const auto nan = e->computeStringPhysics (0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ (nan.vibratingLength, 0.6477);
    EXPECT_DOUBLE_EQ (nan.fundamental, e->computeStringPhysics (0, 0.0).fundamental);
}

TEST (StringPhysics, FreeVoiceRaisesTensionBeyondFret24)
{
    EngineParameters p;
    p.allocationMode = 2;
    auto e = makeEngine (p);
    StringVoice v;
    v.identity.string = 0;
    // -1 makes this a free voice, which has string 0's physics but occupies no string.
    v.identity.assignedString = -1;
    const auto atFret24 = e->computeStringPhysics (0, 24.0);
    // 27 semitones lie 3 beyond fret 24. The length stays at fret 24 and the pitch is reached by
    // tension instead: frequency x 2^(3 / 12) needs tension x 2^(6 / 12) = sqrt (2). B goes with 1
    // / T and falls by the same factor.
    const auto beyond = e->physicsForPitch (v, 40.0 + 27.0);
    EXPECT_DOUBLE_EQ (beyond.vibratingLength, atFret24.vibratingLength);
    EXPECT_NEAR (beyond.tension / atFret24.tension, std::sqrt (2.0), 1e-12);
    EXPECT_NEAR (atFret24.inharmonicity / beyond.inharmonicity, std::sqrt (2.0), 1e-12);
    EXPECT_NEAR (beyond.fundamental, 440.0 * std::pow (2.0, (67.0 - 69.0) / 12.0), 1e-9);

    // An owned string is never re-tensioned.
    v.identity.assignedString = 0;
    EXPECT_DOUBLE_EQ (e->physicsForPitch (v, 67.0).tension, e->computeStringPhysics (0, 27.0).tension);
}

TEST (StringPhysics, BassTableReplacesWoundStrings)
{
    EngineParameters p;
    p.guitarRange = 2;
    p.stringCount = 4;
    p.scaleLength = 34.0f;
    p.gaugeLow = 0.105f;
    p.gaugeHigh = 0.045f;
    p.woundMask = 15;
    auto e = makeEngine (p);
    StringVoice v;
    v.identity.string = v.identity.assignedString = 0;
    const double open = (double) e->openNote (0);
    ASSERT_EQ (open, 28.0);
    // Open note 28 with a 0.105 in gauge and a 34 in scale is the table's own entry, so both h and
    // the length ratio are 1 and the tension is the bare 180 N. The 0.12 in the next check stands
    // where the law below has the stiffness.
    const auto bass = e->physicsForVoice (v, open);
    EXPECT_NEAR (bass.tension, 180.0, 180.0 * 1e-6); // float gauges and scale
    EXPECT_NEAR (bass.inharmonicity, 1e-4 * (0.12 * 2.9 + 0.65) / 0.94, 1e-10);
    // Lengths and pitch stay as the string physics gave them.
    EXPECT_DOUBLE_EQ (bass.vibratingLength, e->physicsForPitch (v, open).vibratingLength);
    // Along the neck L x f is constant, so the tension is too.
    EXPECT_NEAR (e->physicsForVoice (v, open + 7.0).tension, bass.tension, 1e-9);
}

// Every wound bass string of 4 to 8 strings, gauges and scales away from the
// table's: with c the open note, segment k the first whose upper note is at
// or above c, G = G_k (G_k+1 / G_k)^clamp ((c - N_k) / 5, 0, 1) and h = gauge
// / G: tension 180 h^2 (2 L f / (1.7272 f_c))^2, B = h^2 1e-4 (0.8636 / L)^2
// (2.9 stiffness + 0.65) / 0.94; a plain string keeps its physics.
TEST (StringPhysics, BassTableLawForEveryString)
{
    // Entry k of gauges belongs to entry k of notes, and the notes are 5 semitones apart, which is
    // why the interpolation below divides by 5.
    const double notes[8] = { 23, 28, 33, 38, 43, 48, 53, 58 };
    const double gauges[8] = { 0.13, 0.105, 0.085, 0.065, 0.045, 0.032, 0.024, 0.018 };
    struct Case
    {
        int strings;
        float low, high, scale, stiffness;
        std::uint32_t wound;
        double fret;
    };
    const Case cases[] = {
        { 4, 0.11f, 0.05f, 34.0f, 0.12f, 15u, 0.0 },
        { 5, 0.135f, 0.045f, 35.0f, 0.5f, 31u, 5.0 },
        { 6, 0.13f, 0.03f, 30.0f, 0.0f, 63u, 12.0 },
        { 8, 0.14f, 0.016f, 34.0f, 1.0f, 0x7fu, 3.0 }, // the top string plain
    };
    for (const auto& c : cases)
    {
        EngineParameters p;
        p.guitarRange = 2;
        p.stringCount = c.strings;
        p.gaugeLow = c.low;
        p.gaugeHigh = c.high;
        p.scaleLength = c.scale;
        p.stiffness = c.stiffness;
        p.woundMask = c.wound;
        auto e = makeEngine (p);
        for (int s = 0; s < c.strings; ++s)
        {
            SCOPED_TRACE (testing::Message() << c.strings << " strings, string " << s);
            StringVoice v;
            v.identity.string = v.identity.assignedString = s;
            const double open = (double) e->openNote (s);
            // physicsForPitch gives the physics without the bass table. Length and fundamental
            // must come through the table unchanged; for a wound string, tension and B are
            // replaced.
            const auto plain = e->physicsForPitch (v, open + c.fret);
            const auto bass = e->physicsForVoice (v, open + c.fret);
            EXPECT_EQ (bass.vibratingLength, plain.vibratingLength);
            EXPECT_EQ (bass.fundamental, plain.fundamental);
            // Bit s of the mask tells whether string s is wound. In the last case 0x7f leaves bit
            // 7 clear, so string 7 of the eight must keep its plain physics.
            if (((c.wound >> s) & 1u) == 0)
            {
                EXPECT_EQ (bass.tension, plain.tension);
                EXPECT_EQ (bass.inharmonicity, plain.inharmonicity);
                continue;
            }
            int k = 0;
            // k stops at 6 so that k + 1 stays inside the tables. An open note of 28 stays in
            // segment 0 with u = (28 - 23) / 5 = 1, which is exactly the gauge 0.105; the clamp
            // holds notes outside the table at its end gauges.
            while (k < 6 && notes[k + 1] < open)
                ++k;
            const double u = std::clamp ((open - notes[k]) / 5.0, 0.0, 1.0);
            const double h = e->stringGauge (s) / (gauges[k] * std::pow (gauges[k + 1] / gauges[k], u));
            const double fc = 440.0 * std::pow (2.0, (open - 69.0) / 12.0);
            // 1.7272 is twice the 34 in scale in metres, so this is 1 for an open string of that
            // scale, and the tension is then set by h alone.
            const double ratio = 2.0 * plain.vibratingLength * plain.fundamental / (1.7272 * fc);
            const double tension = 180.0 * h * h * ratio * ratio;
            const double B = h * h * 1e-4 * std::pow (0.8636 / plain.vibratingLength, 2.0)
                             * ((double) c.stiffness * 2.9 + 0.65) / 0.94;
            EXPECT_NEAR (bass.tension, tension, 1e-12 * tension);
            EXPECT_NEAR (bass.inharmonicity, B, 1e-12 * B);
        }
    }
}

TEST (StringPhysics, StiffStringModeLawAndCounts)
{
    auto e = makeEngine (EngineParameters {});
    const auto low = e->computeStringPhysics (0, 0.0);
    // The law is n f1 sqrt ((1 + B n^2) / (1 + B)), so mode 1 stays exactly on the fundamental.
    // Without the division mode 10 would lie at 829.571 Hz, outside the tolerance.
    const double f10 = modeFrequency (10, low.fundamental, low.inharmonicity, 1.0);
    EXPECT_NEAR (f10, 829.515, 0.01);
    EXPECT_NEAR (cents (f10, 10.0 * low.fundamental), 11.40, 0.01);

    struct Case { int string; double offset; double rate; int modes; };
    // The low string ends at the cap of 128 modes, the last one near 18.9 kHz. The top string is
    // limited by the sample rate instead: at fret 24, 16 modes reach at least 21.1 kHz, and a 17th
    // would lie above 22.4 kHz.
    const Case cases[] = {
        { 0, 0.0, 48000.0, 128 }, { 5, 0.0, 48000.0, 65 }, { 5, 24.0, 48000.0, 16 }
    };
    for (const auto& c : cases)
    {
        const auto p = e->computeStringPhysics (c.string, c.offset);
        EXPECT_EQ (countModes (p.fundamental, p.inharmonicity, 1.0, c.rate), c.modes) << c.string << " " << c.offset;
    }
}

TEST (StringPhysics, PickupGainNodesAndTypes)
{
    auto e = makeEngine (EngineParameters {});
    const auto p = e->computeStringPhysics (0, 0.0);
    auto gain = [&] (int n, int type, double position, int string = 0)
    { return e->pickupModeGain (n, modeFrequency (n, p.fundamental, p.inharmonicity, 1.0), p, string, type, position); };

    // The gain follows sin (n pi x / L) times the frequency ratio to the fundamental. From mode 1
    // to mode 2 that is 0.5878 / 0.3090 x 2 = 3.80, which matches 0.8582 / 0.2256.
    EXPECT_NEAR (gain (1, 0, 0.1), 0.225576, 1e-6);
    EXPECT_NEAR (gain (2, 0, 0.1), 0.858248, 1e-6);
    // Mode 10 has a node on a single coil at a tenth of the length.
    EXPECT_LT (std::abs (gain (10, 0, 0.1)), 1e-12);
    // The split coil sits 6 mm off on the low strings, so the node moves away.
    EXPECT_NEAR (gain (10, 3, 0.1), 2.0985, 1e-3);
    // Humbuckers average two coils 9 mm either side.
    const double x0 = 0.1 * 0.6477;
    const double w = 0.0065;
    const double expected = 0.73
                            * (StringEngine::pickupApertureResponse (3, x0 - 0.009, p.vibratingLength, w)
                               + StringEngine::pickupApertureResponse (3, x0 + 0.009, p.vibratingLength, w))
                            / 2.0 * modeFrequency (3, p.fundamental, p.inharmonicity, 1.0) / p.fundamental;
    EXPECT_DOUBLE_EQ (gain (3, 2, 0.1), expected);
    // Beyond the vibrating length nothing is picked up.
    const auto short24 = e->computeStringPhysics (0, 24.0);
    EXPECT_EQ (e->pickupModeGain (1, short24.fundamental, short24, 0, 0, 0.5), 0.0);
    for (int n = 1; n <= 128; ++n)
        ASSERT_EQ (gain (n, 6, 0.1), 0.0);
}

// One coil offset serves the modal strings, the slap and pop model and the fretboard drawing.
TEST (StringPhysics, CoilOffsetsOfSlantedAndSplitPickups)
{
    struct Case { int type, string, count; double offset; };
    // A slanted coil goes linearly from 6 mm at string 0 to 0 at the last string: string 2 of 5
    // gives 6 x (1 - 2 / 4) = 3 mm. Positive offsets point towards the neck.
    const Case cases[] = {
        { PickupType::slantedSingleCoil, 0, 6, 0.006 },  // leans towards the neck under the thickest string
        { PickupType::slantedSingleCoil, 5, 6, 0.0 },
        { PickupType::slantedSingleCoil, 2, 5, 0.003 },
        { PickupType::slantedSingleCoil, 0, 1, 0.003 },  // one string: half way
        { PickupType::splitCoil, 2, 6, -0.006 },         // thicker half towards the bridge
        { PickupType::splitCoil, 3, 6, 0.006 },
        { PickupType::splitCoil, 2, 5, -0.006 },         // (5 + 1) / 2 = 3 strings in the first half
        { PickupType::splitCoil, 3, 5, 0.006 },
        { PickupType::splitCoil, 0, 1, -0.006 },
        { PickupType::humbucker, 0, 6, 0.0 },
        { PickupType::off, 0, 6, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (pickupCoilOffset (c.type, c.string, c.count), c.offset, 1e-15)
            << c.type << " " << c.string << "/" << c.count;
    EXPECT_EQ (twinCoilOffset (PickupType::humbucker), 0.009);
    EXPECT_EQ (twinCoilOffset (PickupType::bassHumbucker), 0.012);
    EXPECT_EQ (twinCoilOffset (PickupType::splitCoil), 0.0);
}

TEST (StringPhysics, PickupFilterDesign)
{
    PickupFilter f;
    f.design (0, 48000.0);
    EXPECT_NEAR (f.targetB0, 0.0646315728, 1e-9);
    // The numerator b0 (1 + 2 z^-1 + z^-2) has a double zero at half the sample rate, so this
    // relation must hold for a low-pass of this form.
    EXPECT_DOUBLE_EQ (f.targetB1, 2.0 * f.targetB0);
    EXPECT_DOUBLE_EQ (f.targetB2, f.targetB0);
    EXPECT_NEAR (f.targetA1, -1.4254662122, 1e-9);
    EXPECT_NEAR (f.targetA2, 0.6980939374, 1e-9);
    // With z = 1 the gain is the sum of the b terms over the sum of the a terms: 0.25853 / 0.27263
    // = 0.94828.
    const double dc = (f.targetB0 + f.targetB1 + f.targetB2) / (1.0 + f.targetA1 + f.targetA2);
    EXPECT_NEAR (dc, 110000.0 / 116000.0, 1e-9);
    // A design writes only targets until reset.
    EXPECT_EQ (f.b0, 0.0);
    f.resetToTargets();
    double y = 0.0;
    // A constant input has to settle at the DC gain. The poles have a radius of sqrt (0.698) =
    // 0.84, so the transient has died out long before 20000 samples.
    for (int i = 0; i < 20000; ++i)
        y = f.process (1.0, 0.0);
    EXPECT_NEAR (y, dc, 1e-9);

    // With all three b targets at zero, a pickup that is off passes no input on, whatever its
    // feedback terms are.
    PickupFilter off;
    off.design (6, 48000.0);
    EXPECT_EQ (off.targetB0, 0.0);
    EXPECT_EQ (off.targetB1, 0.0);
    EXPECT_EQ (off.targetB2, 0.0);
}

TEST (StringPhysics, TensionModulationIsCapped)
{
    auto e = makeEngine (EngineParameters {});
    StringVoice v;
    v.identity.string = v.identity.assignedString = 0;
    // The coefficient and the smoothing must be set before the modulation is computed. The
    // smoothing is a time constant of 1.5 ms, 72 samples at 48 kHz.
    internals (*e).setTensionModulation (v, e->computeStringPhysics (0, 0.0));
    EXPECT_GT (v.tension.tensionModulation, 0.0);
    EXPECT_NEAR (v.tension.tensionSmoothing, 1.0 - std::exp (-1.0 / (0.0015 * 48000.0)), 1e-15);
    v.modeCount = 128;
    // Amplitudes this large drive the result far past its limit. sqrt (1.0609) is 1.03, so the cap
    // is 0.03, and a voice without modes gives exactly 0.
    for (int k = 0; k < 128; ++k)
        v.modes.ax[k] = v.modes.ay[k] = v.modes.bx[k] = v.modes.by[k] = 10.0;
    EXPECT_NEAR (e->computeTensionModulation (v), std::sqrt (1.0609) - 1.0, 1e-15);
    v.modeCount = 0;
    EXPECT_EQ (e->computeTensionModulation (v), 0.0);
}
