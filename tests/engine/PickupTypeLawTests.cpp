// Each pickup type's electrical values and coil window, and the tension
// modulation strength, against their laws written out here.
#include "EngineTestSupport.h"
#include "engine/slappop/GuitarElectronics.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pg;
using namespace pg::test;

namespace
{
constexpr double pi = 3.14159265358979323846;

// The electrical values feed the resonance filter test; aperture, offsetSpan and twin are metres
// along the string and feed the coil window test. Rows are filled by position, so the field order
// must match the initialisers.
struct TypeRow
{
    double resistance, inductance, capacitance, load, aperture, offsetSpan, twin;
};

// Coil resistance, inductance, capacitance, load, aperture width, the coil's
// shift across the strings and the twin-coil spacing of types 0 .. 5.
const TypeRow typeRows[] = {
    { 6000.0, 2.3, 5.7e-10, 110000.0, 0.0075, 0.0, 0.0 },
    { 7200.0, 3.1, 6.0e-10, 115000.0, 0.0075, 0.006, 0.0 },
    { 8200.0, 4.4, 6.5e-10, 155000.0, 0.0065, 0.0, 0.009 },
    { 10500.0, 5.2, 6.8e-10, 130000.0, 0.01, 0.0, 0.0 },
    { 7600.0, 2.9, 6.2e-10, 115000.0, 0.007, 0.0, 0.0 },
    { 4300.0, 2.0, 5.5e-10, 150000.0, 0.0085, 0.0, 0.012 },
};

// Takes the limit 1 near zero, where the division would be 0 / 0.
double sinc (double x) { return std::abs (x) < 1e-9 ? 1.0 : std::sin (x) / x; }
} // namespace

// The coil in its load gives H(s) = RL / (g s^2 + (R RL C + L) s + R + RL). The bilinear
// substitution s = K (1 - 1/z) / (1 + 1/z), with K = 2 rate, turns that into five coefficients
// divided by a0. Type 0 at 44100 Hz has an a0 of about 1.474e6, hence b0 of about 0.0746 and a1 of
// about -1.365.
TEST (PickupTypeLaw, ResonanceFilterOfEachType)
{
    for (const double rate : { 44100.0, 96000.0 })
        for (int type = 0; type < 6; ++type)
        {
            SCOPED_TRACE (testing::Message() << "type " << type << " at " << rate);
            const auto& row = typeRows[type];
            PickupFilter f;
            f.design (type, rate);
            const double K = 2.0 * rate, R = row.resistance, RL = row.load;
            const double g = RL * row.inductance * row.capacitance;
            const double e = (R * RL * row.capacitance + row.inductance) * K;
            const double a0 = e + K * K * g + (R + RL);
            EXPECT_NEAR (f.targetB0, RL / a0, 1e-15);
            EXPECT_NEAR (f.targetB1, 2.0 * RL / a0, 1e-15);
            EXPECT_NEAR (f.targetB2, RL / a0, 1e-15);
            EXPECT_NEAR (f.targetA1, (2.0 * (R + RL) - 2.0 * g * K * K) / a0, 1e-13);
            EXPECT_NEAR (f.targetA2, (K * K * g - e + (R + RL)) / a0, 1e-13);
        }
}

TEST (PickupTypeLaw, ModeGainOfEachTypesCoilWindow)
{
    auto e = makeEngine (EngineParameters {});
    for (int string : { 0, 2, 5 })
        for (int type = 0; type < 6; ++type)
        {
            SCOPED_TRACE (testing::Message() << "type " << type << " string " << string);
            const auto& row = typeRows[type];
            const auto p = e->computeStringPhysics (string, 3.0);
            const double position = 0.17, L = p.vibratingLength, S = 25.5 * 0.0254;
            // The shift falls in a straight line from the full span at string 0 to nothing at
            // string 5: 6 mm gives 3.6 mm at string 2. Type 3 instead steps from -6 mm to 6 mm
            // between strings 2 and 3, so the strings tried lie on both sides of the step.
            double offset = row.offsetSpan * (1.0 - string / 5.0);
            if (type == 3)
                offset = string < 3 ? -0.006 : 0.006;
            const double x0 = position * S + offset;
            for (const int k : { 1, 2, 5, 9, 23 })
            {
                const double fk = k * p.fundamental * std::sqrt ((p.inharmonicity * k * k + 1.0) / (p.inharmonicity + 1.0));
                const double z = k * pi * row.aperture / (2.0 * L);
                auto response = [&] (double x)
                {
                    if (x <= 0.0 || x >= L)
                        return 0.0;
                    // Mean of the mode shape over a Hamming window as wide as the aperture: the
                    // sinc (z - pi) and sinc (z + pi) terms come from its cosine part, 0.46 / 2
                    // over the 0.54 mean. For a narrow aperture z nears 0 and the bracket nears 1,
                    // leaving the bare mode shape.
                    return std::sin (k * pi * x / L) * (sinc (z) + 0.23 / 0.54 * (sinc (z - pi) + sinc (z + pi)));
                };
                // Each coil of a pair sits a full twin from the centre, so 0.009 puts them 18 mm
                // apart; the pair reads the mean of both places.
                const double window = row.twin > 0.0 ? (response (x0 - row.twin) + response (x0 + row.twin)) / 2.0
                                                     : response (x0);
                const double want = 0.73 * window * fk / p.fundamental;
                EXPECT_NEAR (e->pickupModeGain (k, fk, p, string, type, position), want, 1e-12 * std::max (1.0, std::abs (want)))
                    << "mode " << k;
            }
        }
}

// The pitch rise's strength from the string's stiffness, tension and length,
// with the larger displacement scale of a bass.
TEST (PickupTypeLaw, TensionModulationStrength)
{
    for (const int range : { 0, 2 })
        for (const double fret : { 0.0, 7.0 })
        {
            SCOPED_TRACE (testing::Message() << "range " << range << " fret " << fret);
            EngineParameters params;
            params.guitarRange = range;
            params.stringCount = range == 2 ? 4 : 6;
            params.scaleLength = range == 2 ? 34.0f : 25.5f;
            auto e = makeEngine (params, 44100.0);
            auto v = std::make_unique<StringVoice>();
            v->identity.string = v->identity.assignedString = 1;
            const auto p = e->computeStringPhysics (1, fret);
            internals (*e).setTensionModulation (*v, p);
            const double S = (double) params.scaleLength * 0.0254;
            // The vibrating length cancels in K, which divides by its square, so a fret changes K
            // only through the tension and core diameter while the 1e-12 floor is not reached.
            const double a = p.vibratingLength * (range == 2 ? 0.011 : 0.008) / S;
            const double K = (2e11 * pi * p.coreDiameter * p.coreDiameter / 4.0) * pi * pi * a * a
                             / std::max (8.0 * p.tension * p.vibratingLength * p.vibratingLength, 1e-12);
            EXPECT_NEAR (v->tension.tensionModulation, K, 1e-12 * K);
            EXPECT_NEAR (v->tension.tensionSmoothing, 1.0 - std::exp (-1.0 / (0.0015 * 44100.0)), 1e-15);
            // The rise sums k^2 times each mode's four squared states.
            v->modeCount = 3;
            double energy = 0.0;
            for (int k = 0; k < 3; ++k)
            {
                v->modes.ax[k] = 1e-4 * (k + 1);
                v->modes.ay[k] = -2e-4;
                v->modes.bx[k] = 3e-5;
                v->modes.by[k] = 5e-5 * k;
                // Modes count from 0 here, so the weight is (k + 1)^2. The three modes give
                // 5.09e-8, 4 * 8.34e-8 and 9 * 1.409e-7, about 1.653e-6 in all.
                energy += (k + 1) * (k + 1)
                          * (std::pow (v->modes.ax[k], 2.0) + std::pow (v->modes.ay[k], 2.0) + std::pow (v->modes.bx[k], 2.0)
                             + std::pow (v->modes.by[k], 2.0));
            }
            // The cap holds the rise to 3 percent, as sqrt (1.0609) is 1.03.
            const double product = std::min (energy * K, 0.0609);
            EXPECT_NEAR (e->computeTensionModulation (*v), std::sqrt (1.0 + product) - 1.0, 1e-15);
        }
}

// The slap and pop model's coils by type: resistance, inductance and capacitance.
TEST (PickupTypeLaw, SlapPopCoilsOfEachType)
{
    struct Row { double resistance, inductance, capacitance; };
    // These differ from typeRows in every capacitance and in type 0's inductance, so one table
    // cannot serve both tests. Type 6 repeats type 0's coil.
    const Row rows[] = { { 6000.0, 2.5, 150e-12 }, { 7200.0, 3.1, 180e-12 }, { 8200.0, 4.4, 230e-12 },
                         { 10500.0, 5.2, 260e-12 }, { 7600.0, 2.9, 200e-12 }, { 4300.0, 2.0, 130e-12 },
                         { 6000.0, 2.5, 150e-12 } };
    for (int type = 0; type <= 6; ++type)
    {
        const auto& coil = pickupCoil (type);
        EXPECT_EQ (coil.resistance, rows[type].resistance) << type;
        EXPECT_EQ (coil.inductance, rows[type].inductance) << type;
        EXPECT_EQ (coil.capacitance, rows[type].capacitance) << type;
    }
}

// A new design glides: every coefficient moves by the glide share of its
// distance to the target each sample, then the filter runs on them.
TEST (PickupTypeLaw, FilterCoefficientsGlideToANewDesign)
{
    PickupFilter f;
    f.design (0, 48000.0);
    f.resetToTargets();
    // Running coefficients in the order b0, b1, b2, a1, a2, so c[3] and c[4] are the feedback
    // pair. They are copied before the second design, as the start the glide departs from.
    double c[5] = { f.b0, f.b1, f.b2, f.a1, f.a2 };
    f.design (2, 48000.0);
    const double t[5] = { f.targetB0, f.targetB1, f.targetB2, f.targetA1, f.targetA2 };
    const double glide = 0.01;
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < 600; ++i)
    {
        for (int k = 0; k < 5; ++k)
            c[k] += (t[k] - c[k]) * glide;
        const double x = i % 7 == 0 ? 1.0 : -0.25;
        const double y = c[0] * x + s1;
        // Transposed direct form II: s1 takes the previous s2, so the two state updates cannot
        // swap.
        s1 = c[1] * x - c[3] * y + s2;
        s2 = c[2] * x - c[4] * y;
        ASSERT_NEAR (f.process (x, glide), y, 1e-12) << i;
    }
    // After 600 samples 0.99^600, about 0.24 percent, of the distance is left, so the check is
    // against the glided copy and not the target.
    EXPECT_NEAR (f.b1, c[1], 1e-15);
    EXPECT_NEAR (f.a2, c[4], 1e-15);
}
