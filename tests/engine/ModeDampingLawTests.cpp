// The two damping laws of a mode against their definition written out here:
// material curves, winding, fret and fretless losses, the boundary and its nut
// weight, bending with its gauge clamp, the pitch weight and the free-voice
// pitch correction, for guitar and bass set-ups.
#include "EngineTestSupport.h"
#include "engine/common/RandomHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

using namespace pg;
using namespace pg::test;

namespace
{
constexpr double pi = 3.14159265358979323846;
// The loss in natural-log units that a 60 dB decay stands for; dividing it by a time in seconds
// gives a loss per second.
const double ln1000 = std::log (1000.0);

// Per-sample decay factors of the two polarisations and the mode's share of the tension change.
struct Decays
{
    double a, b, share;
};

// The loss law of one mode, by its definition; `draw` is the mode's random
// fraction (Bright law only).
Decays dampingLaw (const EngineParameters& e, const StringPhysics& p, int n, double fk, bool wound, int openNote,
                   double F, double draw)
{
    // The length is in metres, and the scale length is converted from inches to match.
    const double B = p.inharmonicity, dn = n, length = p.vibratingLength;
    const double scale = (double) e.scaleLength * 0.0254;
    // Stiffness takes over as the mode number grows, so the tension share falls from nearly 1
    // towards 0.
    const double share = 1.0 / (B * dn * dn + 1.0);
    auto f = [] (float v) { return (double) v; };
    if (e.stringCharacter == 1)
    {
        const double x = fk / 1000.0;
        // The friction of a fretted string. The factor just under 1 keeps rounding from making an
        // open string count as fretted.
        const double r = scale * 0.999999 > length ? 2.0 * 0.2 * std::sqrt (x) : 0.0;
        const double a = ((14.0 * std::pow (x, 1.2) + 0.15) * 0.3 + 12.0 * std::pow (x, 1.4) + r)
                         * std::pow (4.0, 0.45 - f (e.brightness));
        // Losses are summed per second and divided by the sample rate once, in the exponent. Both
        // polarisations get the same factor in this law.
        const double d = std::exp (-(a + ln1000 / f (e.decay)) / F);
        return { d, d, share };
    }
    double fl = fk;
    if (e.allocationMode == 2)
    {
        // Compares length times pitch with that of the open string. If the pitch follows the fret,
        // q is 1; a voice raised by 1.004 gives about 0.996, which brings the mode back to its
        // unraised frequency for the material curves.
        const double q = scale * 440.0 * std::pow (2.0, (openNote - 69) / 12.0) / (length * p.fundamental);
        if (std::abs (q - 1.0) > 1e-6)
            fl = q * fk;
    }
    const double x = fl / 1000.0;
    const double winding = wound ? 1.12 : 0.94;
    const double d = 1.0 - f (e.brightness);
    const bool bass = e.guitarRange == 2;
    // On a bass the base loss is highest for the fundamental: 1.18 for mode 1, about 0.76 for mode
    // 2, and 0.7 far up.
    const double m = bass ? 0.7 + 0.48 * std::exp (-std::pow ((dn - 1.0) / 0.7, 2.0)) : 1.0;
    const double l = bass ? 1.1 * d + 0.45 : 1.5 * d + 0.26;
    const double o = bass ? 0.3 * x * x + 1.8 * std::pow (x, 4.0) / (std::pow (x, 4.0) + 0.32)
                          : 0.4 * x * x + 0.06 * std::sqrt (x);
    // The fret loss depends on the sounding length, below 0.6 m, and not on a fret number.
    const double rf = length < 0.6 ? 0.04 + 0.018 * std::sqrt (dn) : 0.0;
    const double rl = e.fretless ? 0.055 + 0.055 * std::sqrt (fk / 1000.0) : 0.0;
    const double w = std::min (1.35, std::max (0.64, std::pow (164.81 / p.fundamental, 0.1)));
    // The draw from 0 to 1 is centred, so 0.5 changes nothing. With variation 0.6 the base loss
    // moves by at most 2.1 percent either way.
    const double P = (1.0 + (2.0 * draw - 1.0) * f (e.variation) * 0.035) * ln1000 / (f (e.decay) * w);
    const double semitone = std::pow (2.0, -1.0 / 24.0);
    // The nut's weight is 1 for the open string and 0 from half a semitone up. The case at fret
    // 0.2 gives about 0.6, inside the slope.
    const double N = std::min (1.0, std::max (0.0, (length / scale - semitone) / (1.0 - semitone)));
    // A resonance whose peak equals the mobility M: at fk = H the second part of the denominator
    // vanishes and the fraction is 1.
    auto term = [fk] (double H, double Q, double M)
    {
        const double r = fk / (H * Q);
        return M * r * r / (r * r + std::pow (1.0 - (fk / H) * (fk / H), 2.0));
    };
    const double R = (term (f (e.terminationHz1), f (e.terminationQ1), f (e.terminationMobility1))
                      + term (f (e.terminationHz2), f (e.terminationQ2), f (e.terminationMobility2)))
                     * (1.0 - f (e.terminationNutOnly) * (1.0 - N)) * p.tension / std::max (length, 1e-6);
    // Crossfades from the material curve to the directly given loss; the set-up below uses 0.3, so
    // both sides count.
    const double A = f (e.directLossBlend) * (f (e.directLossSquare) * x * x + f (e.directLossSqrt) * std::sqrt (x))
                     + (1.0 - f (e.directLossBlend)) * o * l * winding * ln1000 / (f (e.materialLossAnchor) * w);
    // The squared diameter relative to 1.1684 mm, limited to 0.2 and 2.5. It acts on wound strings
    // alone; at the reference diameter s is 1 and the gauge scale has no effect.
    const double s = std::min (2.5, std::max (0.2, std::pow (p.outerDiameter / 0.0011684, 2.0)));
    const double U = wound ? f (e.bendingLossWound) * (1.0 + (s - 1.0) * f (e.bendingGaugeScale)) : f (e.bendingLossPlain);
    // Bending loss grows with frequency and with the part of the stiffness that the tension share
    // leaves over.
    double V = fk * pi * U * (B * dn * dn / (B * dn * dn + 1.0)) + A;
    // Guitar only, and without effect on mode 1. For a high mode near 1 kHz it takes off about a
    // third.
    if (! bass)
        V *= 1.0 - 0.4 * (1.0 - 1.0 / (dn * dn)) * (x * x / (x * x + 0.16)) * (16.0 / (x * x + 16.0));
    // The second polarisation weighs the three groups differently: less base loss, 1.1 of the
    // material and bending loss, 0.35 of the boundary.
    const double mB = bass ? 0.86 * m : 0.72;
    return { std::exp (-((m + rf + rl) * P + V + R) / F), std::exp (-((mB + rf + rl) * P + 1.1 * V + 0.35 * R) / F),
             share };
}

// Defaults with every loss term switched on.
EngineParameters everyLoss()
{
    // Non-zero values throughout, since a term at zero would hide an error in its formula.
    EngineParameters p;
    p.variation = 0.6f;
    p.brightness = 0.55f;
    p.decay = 3.5f;
    p.materialLossAnchor = 6.0f;
    p.directLossBlend = 0.3f;
    p.directLossSqrt = 0.8f;
    p.directLossSquare = 1.7f;
    p.bendingLossPlain = 0.006f;
    p.bendingLossWound = 0.02f;
    p.bendingGaugeScale = 0.7f;
    p.terminationHz1 = 180.0f;
    p.terminationQ1 = 6.0f;
    p.terminationMobility1 = 0.03f;
    p.terminationHz2 = 420.0f;
    p.terminationQ2 = 3.0f;
    p.terminationMobility2 = 0.015f;
    p.terminationNutOnly = 0.6f;
    return p;
}

struct DampingCase
{
    const char* name;
    // Applied on top of everyLoss(), so a case states just what differs from it.
    std::function<void (EngineParameters&)> setUp;
    int string;
    double fret;            // semitones above the open string
    double fundamentalRise; // a free voice's pitch above the fret's own (tension rise)
    double rate;
};
} // namespace

TEST (ModeDampingLaw, BothLawsMatchTheirDefinitionAcrossSetUps)
{
    // In woundMask one bit stands for one string: 63 winds six strings, 31 five and 15 four.
    const DampingCase cases[] = {
        { "guitar open wound", [] (EngineParameters&) {}, 0, 0.0, 1.0, 48000.0 },
        { "guitar one fret up", [] (EngineParameters&) {}, 1, 1.0, 1.0, 48000.0 },
        { "guitar fretted wound", [] (EngineParameters&) {}, 2, 7.0, 1.0, 44100.0 },
        { "guitar fretted plain", [] (EngineParameters&) {}, 4, 3.0, 1.0, 48000.0 },
        { "thick plain gauge", [] (EngineParameters& p) { p.woundMask = 0; }, 0, 0.0, 1.0, 48000.0 },
        { "thin wound gauge", [] (EngineParameters& p) { p.woundMask = 63; }, 5, 5.0, 1.0, 48000.0 },
        { "fretless guitar", [] (EngineParameters& p) { p.fretless = true; }, 3, 4.5, 1.0, 48000.0 },
        { "nut only boundary", [] (EngineParameters& p) { p.terminationNutOnly = 1.0f; }, 0, 0.2, 1.0, 48000.0 },
        { "vintage open", [] (EngineParameters& p) { p.stringCharacter = 1; }, 0, 0.0, 1.0, 48000.0 },
        { "vintage fretted", [] (EngineParameters& p) { p.stringCharacter = 1; p.brightness = 0.2f; }, 3, 5.0, 1.0, 96000.0 },
        { "bass profile 0",
          [] (EngineParameters& p) { p.guitarRange = 2; p.stringCount = 4; p.woundMask = 15; p.applyProfileCalibration (0); },
          0, 0.0, 1.0, 48000.0 },
        { "bass split coil fretted",
          [] (EngineParameters& p) { p.guitarRange = 2; p.stringCount = 5; p.woundMask = 31; p.applyProfileCalibration (3); },
          3, 5.0, 1.0, 48000.0 },
        { "free voice raised",
          [] (EngineParameters& p) { p.allocationMode = 2; }, 1, 2.0, 1.004, 48000.0 },
        { "free voice bass",
          [] (EngineParameters& p) { p.allocationMode = 2; p.guitarRange = 2; p.stringCount = 4; p.woundMask = 15; },
          2, 0.0, 1.01, 48000.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineParameters params = everyLoss();
        c.setUp (params);
        auto e = makeEngine (params, c.rate);
        // The reference reads the parameters back from the engine, so both sides work from the
        // values actually in use.
        const EngineParameters& used = e->getParameters();
        StringPhysics p = e->computeStringPhysics (c.string, c.fret);
        // Raised after the physics are computed, so the length stays that of the fret while the
        // pitch moves. This is what drives the free-voice correction.
        p.fundamental *= c.fundamentalRise;
        const bool wound = c.string < used.stringCount && ((used.woundMask >> c.string) & 1u) != 0;
        auto modes = std::make_unique<StringModes>();
        modes->resetAll();
        // One generator state runs through the modes of a case, so each Bright mode gets its own
        // fraction.
        std::uint32_t random = 0x9e3779b9u;
        for (const int n : { 1, 2, 3, 6, 17, 45 })
        {
            // Stretched partials, scaled so that mode 1 falls exactly on the fundamental.
            const double fk = n * p.fundamental * std::sqrt ((p.inharmonicity * n * n + 1.0) / (p.inharmonicity + 1.0));
            // Modes from 0.465 of the sample rate up are left out, about 20.5 kHz at 44.1 kHz.
            if (fk >= 0.465 * c.rate)
                continue;
            const int k = n - 1;
            modes->targetFrequency[k] = fk;
            const std::uint32_t before = random;
            computeModeDamping (*e, *modes, k, p, n, c.string, random);
            const bool bright = used.stringCharacter == 0;
            // The Bright law takes one step per mode and Vintage takes none. The reference then
            // uses the state after that step, which is the value the engine drew.
            EXPECT_EQ (random, bright ? xorshift32 (before) : before) << "mode " << n;
            const Decays want = dampingLaw (used, p, n, fk, wound, e->openNote (c.string), c.rate,
                                            bright ? unitFromBits (random) : 0.0);
            // Compare the per-second losses, where a wrong term shows at its own size.
            auto loss = [&] (double decay) { return -std::log (decay) * c.rate; };
            // Decay factors lie so close to 1 that comparing them directly would hide a small
            // term. The tolerance is relative to the loss itself.
            EXPECT_NEAR (loss (modes->decayA[k]), loss (want.a), 1e-9 * loss (want.a)) << "mode " << n;
            EXPECT_NEAR (loss (modes->decayB[k]), loss (want.b), 1e-9 * loss (want.b)) << "mode " << n;
            EXPECT_NEAR (modes->tensionShare[k], want.share, 1e-15) << "mode " << n;
        }
    }
}
