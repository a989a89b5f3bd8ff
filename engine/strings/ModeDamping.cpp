#include "engine/common/RandomHelpers.h"
#include "engine/strings/StringEngine.h"

#include <algorithm>
#include <cmath>

namespace pg
{
using namespace physics;

namespace
{
using units::ln1000;

// Vintage strings: loss constants of flat, dull strings with a plain T60 for the
// frequency-independent part.
void vintageDamping (const EngineParameters& e, StringModes& m, int k, const StringPhysics& p, double rate)
{
    const double x = m.targetFrequency[k] / 1000.0;
    const bool fretted = (double) e.scaleLength * metresPerInch * 0.999999 > p.vibratingLength;
    const double r = fretted ? 2.0 * 0.2 * std::sqrt (x) : 0.0;
    const double a = ((14.0 * std::pow (x, 1.2) + 0.15) * 0.3 + 12.0 * std::pow (x, 1.4) + r)
                      * std::pow (4.0, 0.45 - (double) e.brightness);
    m.decayA[k] = m.decayB[k] = std::exp (-(a + ln1000 / (double) e.decay) / rate);
}

// Bright strings: base loss, material, boundary, fret and bending losses.
void brightDamping (const StringEngine& engine, StringModes& m, int k, const StringPhysics& p, int n, int s,
                    std::uint32_t& random)
{
    const auto& e = engine.getParameters();
    const double rate = engine.getSampleRate();
    const double fk = m.targetFrequency[k];
    const double dn = (double) n;
    const double scale = (double) e.scaleLength * metresPerInch;
    const double length = p.vibratingLength;
    const bool bass = e.guitarRange == GuitarRange::bass;

    // The loss follows the pitch the fret alone would give a free voice, not a tension-raised pitch.
    double fl = fk;
    if (e.allocationMode == AllocationMode::freeVoices)
    {
        const double open = midiNoteFrequency ((double) engine.openNote (s));
        const double q = scale * open / (length * p.fundamental);
        if (std::abs (q - 1.0) > 1e-6)
            fl = q * fk;
    }
    const double x = fl / 1000.0;
    // Wound strings lose more; brightness lowers the material loss.
    const double winding = engine.isWound (s) ? 1.12 : 0.94;
    const double d = 1.0 - (double) e.brightness;
    // Guitar and bass differ in how the base loss weighs the low modes (baseWeight),
    // how strongly the material loss follows the brightness (materialLevel) and
    // its curve over frequency (materialCurve).
    double baseWeight, materialLevel, materialCurve;
    if (bass)
    {
        const double t = (dn - 1.0) / 0.7;
        baseWeight = 0.7 + 0.48 * std::exp (-t * t);
        materialLevel = 1.1 * d + 0.45;
        const double x4 = x * x * x * x;
        materialCurve = 0.3 * x * x + 1.8 * x4 / (x4 + 0.32);
    }
    else
    {
        baseWeight = 1.0;
        materialLevel = 1.5 * d + 0.26;
        materialCurve = 0.4 * x * x + 0.06 * std::sqrt (x);
    }
    // Extra loss of a string pressed on a fret, and of a fretless neck.
    const double fretLoss = length < 0.6 ? 0.04 + 0.018 * std::sqrt (dn) : 0.0;
    const double fretlessLoss = e.fretless ? 0.055 + 0.055 * std::sqrt (fk / 1000.0) : 0.0;
    // Pitch weight: low strings ring longer than the same decay setting on high ones.
    const double w = std::clamp (std::pow (164.81 / p.fundamental, 0.1), 0.64, 1.35);
    // Base loss with a small random spread per mode.
    random = xorshift32 (random);
    const double u = unitFromBits (random);
    const double base = (1.0 + (2.0 * u - 1.0) * (double) e.variation * 0.035) * ln1000 / ((double) e.decay * w);
    // Nut weight: 1 on the open string, 0 from half a semitone up.
    const double semitoneDown = std::pow (2.0, -1.0 / 24.0);
    const double nut = std::clamp ((length / scale - semitoneDown) / (1.0 - semitoneDown), 0.0, 1.0);
    // Boundary loss through the two resonances of the string's terminations.
    auto resonance = [fk] (double hz, double q, double mobility)
    {
        const double r = fk / (hz * q);
        const double y = 1.0 - (fk / hz) * (fk / hz);
        return mobility * r * r / (r * r + y * y);
    };
    const double boundary = (resonance ((double) e.terminationHz1, (double) e.terminationQ1, (double) e.terminationMobility1)
                             + resonance ((double) e.terminationHz2, (double) e.terminationQ2, (double) e.terminationMobility2))
                            * (1.0 - (double) e.terminationNutOnly * (1.0 - nut)) * p.tension / std::max (length, 1e-6);
    // Material loss: a direct curve, or the character's curve scaled to its anchor decay.
    const double blend = (double) e.directLossBlend;
    const double material = blend * ((double) e.directLossSquare * x * x + (double) e.directLossSqrt * std::sqrt (x))
                            + (1.0 - blend) * materialCurve * materialLevel * winding * ln1000 / ((double) e.materialLossAnchor * w);
    // Bending loss of a stiff string, larger on thicker wound strings (gauge relative to 0.046 in).
    const double ratio = p.outerDiameter / 0.0011684;
    const double gaugeSquared = std::clamp (ratio * ratio, 0.2, 2.5);
    const double bending = engine.isWound (s) ? (double) e.bendingLossWound * (1.0 + (gaugeSquared - 1.0) * (double) e.bendingGaugeScale)
                                              : (double) e.bendingLossPlain;
    const double bn2 = p.inharmonicity * dn * dn;
    double v = fk * pi * bending * (bn2 / (bn2 + 1.0)) + material;
    // Guitar strings lose less in the presence region above the fundamental.
    if (! bass)
        v *= 1.0 - 0.4 * (1.0 - 1.0 / (dn * dn)) * (x * x / (x * x + 0.16)) * (16.0 / (x * x + 16.0));
    // Per-sample decays of the two polarisations; the second loses less at the boundary.
    m.decayA[k] = std::exp (-((baseWeight + fretLoss + fretlessLoss) * base + v + boundary) / rate);
    const double baseWeightB = bass ? 0.86 * baseWeight : 0.72;
    m.decayB[k] = std::exp (-((baseWeightB + fretLoss + fretlessLoss) * base + 1.1 * v + 0.35 * boundary) / rate);
}
} // namespace

void computeModeDamping (const StringEngine& engine, StringModes& m, int k, const StringPhysics& p, int n, int s,
                         std::uint32_t& random)
{
    const double dn = (double) n;
    m.tensionShare[k] = 1.0 / (p.inharmonicity * dn * dn + 1.0);
    if (engine.getParameters().stringCharacter == StringCharacter::vintage)
        vintageDamping (engine.getParameters(), m, k, p, engine.getSampleRate());
    else
        brightDamping (engine, m, k, p, n, s, random);
}

} // namespace pg
