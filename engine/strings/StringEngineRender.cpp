#include "engine/common/RandomHelpers.h"
#include "engine/strings/StringEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The mode kernel passes 256-bit vectors between inlined helpers only.
#pragma GCC diagnostic ignored "-Wpsabi"

// The kernels are cloned for AVX2 machines and picked by an ifunc resolver at
// load time. Sanitizer runtimes are not up yet then, so sanitizer builds use
// the plain kernel.
#if PG_SANITIZE
 #define PG_KERNEL_CLONES
#else
 #define PG_KERNEL_CLONES __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#endif

namespace pg
{
using namespace physics;

namespace
{
using V4 = double __attribute__ ((vector_size (32)));

inline V4 load (const double* p) noexcept
{
    V4 v;
    std::memcpy (&v, p, sizeof (V4));
    return v;
}
inline void store (double* p, V4 v) noexcept { std::memcpy (p, &v, sizeof (V4)); }
inline V4 splat (double x) noexcept { return V4 { x, x, x, x }; }
using I4 = long long __attribute__ ((vector_size (32)));
// |v| by clearing the sign bits (one AND, where a compare-and-select takes three).
inline V4 absolute (V4 v) noexcept
{
    constexpr long long magnitude = 0x7fffffffffffffffLL;
    return (V4) ((I4) v & I4 { magnitude, magnitude, magnitude, magnitude });
}
inline double horizontal (V4 v) noexcept { return (v[0] + v[1]) + (v[2] + v[3]); }

struct ModeSums
{
    double bridge, neck, level;
};

// The per-sample update of all modes of a voice outside contact, four modes
// at a time with four partial sums per output; modes beyond the voice's count
// hold zero state and add nothing. The gain and release glides, the pick's
// hold and the choke, release and mute multipliers are compiled in only while
// they act (a multiplier of exactly 1 and a hold of exactly 0 change nothing).
// Compiled for AVX2 where the processor has it.
template <bool glideGains, bool glideRelease, bool scaled, bool held, bool withLevel>
__attribute__ ((always_inline)) inline ModeSums updateModes (StringModes& m, int count, double h, double rise, double choke, double gainStep,
                             double releaseStep)
{
    V4 bridge = splat (0.0), neck = splat (0.0), level = splat (0.0);
    const V4 hv = splat (h), rv = splat (rise), cv = splat (choke), half = splat (0.5), one = splat (1.0),
             share = splat (0.38), gs = splat (gainStep), rs = splat (releaseStep);
    for (int k = 0; k < count; k += 4)
    {
        V4 bridgeGain = load (m.bridgeGain + k), neckGain = load (m.neckGain + k);
        if constexpr (glideGains)
        {
            bridgeGain += (load (m.bridgeGainTarget + k) - bridgeGain) * gs;
            neckGain += (load (m.neckGainTarget + k) - neckGain) * gs;
            store (m.bridgeGain + k, bridgeGain);
            store (m.neckGain + k, neckGain);
        }
        V4 releaseA = load (m.releaseDecayA + k), releaseB = load (m.releaseDecayB + k);
        if constexpr (glideRelease)
        {
            releaseA += (load (m.releaseDecayATarget + k) - releaseA) * rs;
            releaseB += (load (m.releaseDecayBTarget + k) - releaseB) * rs;
            store (m.releaseDecayA + k, releaseA);
            store (m.releaseDecayB + k, releaseB);
        }
        const V4 ax = load (m.ax + k), ay = load (m.ay + k), bx = load (m.bx + k), by = load (m.by + k);
        const V4 aa = load (m.antiAliasGain + k);
        const V4 pick = (ay + share * by) * aa;
        bridge -= pick * bridgeGain;
        neck -= pick * neckGain;

        V4 ma = one, mb = one;
        if constexpr (scaled)
        {
            const V4 tech = load (m.techniqueDecay + k);
            ma = cv * releaseA * tech;
            mb = cv * releaseB * tech;
        }
        // Tension rotation by the rational (Cayley) form of the small extra phase:
        // D = (1 - u) / (1 + u), S = p / (1 + u) with u = (p / 2)^2. The rise is
        // capped at 3 % and the phase step below 0.465 x 2 pi, so u < 0.002 and
        // the series of 1 / (1 + u) to u^5 is exact to within a rounding step.
        const V4 p = rv * load (m.tensionPhaseStep + k);
        const V4 t = p * half;
        const V4 u = t * t;
        const V4 inv = one + u * (-one + u * (one + u * (-one + u * (one - u))));
        const V4 D = inv + inv - one; // (1 - u) / (1 + u) = 2 / (1 + u) - 1
        const V4 S = p * inv;

        V4 heldA = splat (0.0), heldB = splat (0.0), xa = ax, xb = bx;
        if constexpr (held)
        {
            heldA = hv * load (m.heldA + k);
            heldB = hv * load (m.heldB + k);
            xa = ax - heldA;
            xb = bx - heldB;
        }
        const V4 ca = load (m.rotationACos + k), sa = load (m.rotationASin + k);
        const V4 xa1 = xa * ca - ay * sa, ya1 = xa * sa + ay * ca;
        V4 nax = xa1 * D - ya1 * S, nay = xa1 * S + ya1 * D;
        const V4 cb = load (m.rotationBCos + k), sb = load (m.rotationBSin + k);
        const V4 xb1 = xb * cb - by * sb, yb1 = xb * sb + by * cb;
        V4 nbx = xb1 * D - yb1 * S, nby = xb1 * S + yb1 * D;
        if constexpr (scaled)
        {
            nax *= ma;
            nay *= ma;
            nbx *= mb;
            nby *= mb;
        }
        if constexpr (held)
        {
            nax += heldA;
            nbx += heldB;
        }

        store (m.ax + k, nax);
        store (m.ay + k, nay);
        store (m.bx + k, nbx);
        store (m.by + k, nby);
        if constexpr (withLevel)
            level += absolute (nax) + absolute (nay) + absolute (nbx) + absolute (nby);
    }
    return { horizontal (bridge), horizontal (neck), horizontal (level) };
}

template <bool glideGains, bool glideRelease, bool scaled>
__attribute__ ((always_inline)) inline ModeSums updateModesHeld (StringModes& m, int count, double h, double rise,
                                                                 double choke, double gainStep, double releaseStep,
                                                                 bool withLevel)
{
    if (h != 0.0)
        return updateModes<glideGains, glideRelease, scaled, true, true> (m, count, h, rise, choke, gainStep, releaseStep);
    if (withLevel)
        return updateModes<glideGains, glideRelease, scaled, false, true> (m, count, h, rise, choke, gainStep, releaseStep);
    return updateModes<glideGains, glideRelease, scaled, false, false> (m, count, h, rise, choke, gainStep, releaseStep);
}

template <bool glideGains, bool glideRelease>
__attribute__ ((always_inline)) inline ModeSums updateModesScaled (StringModes& m, int count, double h, double rise,
                                                                   double choke, double gainStep, double releaseStep,
                                                                   bool scaled, bool withLevel)
{
    return scaled ? updateModesHeld<glideGains, glideRelease, true> (m, count, h, rise, choke, gainStep, releaseStep, withLevel)
                  : updateModesHeld<glideGains, glideRelease, false> (m, count, h, rise, choke, gainStep, releaseStep, withLevel);
}

PG_KERNEL_CLONES
ModeSums updateModesVector (StringModes& m, int count, double h, double rise, double choke, double gainStep,
                            double releaseStep, bool scaled, bool withLevel)
{
    if (gainStep != 0.0)
        return releaseStep != 0.0
                   ? updateModesScaled<true, true> (m, count, h, rise, choke, gainStep, releaseStep, scaled, withLevel)
                   : updateModesScaled<true, false> (m, count, h, rise, choke, gainStep, releaseStep, scaled, withLevel);
    return releaseStep != 0.0
               ? updateModesScaled<false, true> (m, count, h, rise, choke, gainStep, releaseStep, scaled, withLevel)
               : updateModesScaled<false, false> (m, count, h, rise, choke, gainStep, releaseStep, scaled, withLevel);
}

// The level sum of the update above, taken from the present state in the same
// lane order, so it equals what the update would have returned.
PG_KERNEL_CLONES
double modeLevel (const StringModes& m, int count)
{
    V4 level = splat (0.0);
    for (int k = 0; k < count; k += 4)
        level += absolute (load (m.ax + k)) + absolute (load (m.ay + k)) + absolute (load (m.bx + k))
                 + absolute (load (m.by + k));
    return horizontal (level);
}

// Smallest per-sample factor by which any mode's vibration can shrink, or 0
// when the voice can move faster (pick still holding, contact, slap and pop).
double slowestShrink (const StringVoice& v)
{
    if (v.pickReleaseElapsed < v.pickReleaseLength || v.usesSlapPop)
        return 0.0;
    const auto& m = v.modes;
    double least = 1.0;
    for (int k = 0; k < v.soundingModes; ++k)
    {
        const double release = std::min ({ m.releaseDecayA[k], m.releaseDecayATarget[k], m.releaseDecayB[k],
                                           m.releaseDecayBTarget[k] });
        least = std::min (least, std::min (m.decayA[k], m.decayB[k]) * m.techniqueDecay[k] * std::min (release, 1.0));
    }
    return least * std::min (v.chokeMultiplier, 1.0);
}

double modalEnergy (const StringModes& m, int count)
{
    double energy = 0.0;
    for (int k = 0; k < count; ++k)
    {
        const double n = (double) modeNumber (k);
        energy += (m.ax[k] * m.ax[k] + m.ay[k] * m.ay[k] + m.bx[k] * m.bx[k] + m.by[k] * m.by[k]) * n * n;
    }
    return energy;
}

int roundedCount (int count) noexcept { return (count + 3) & ~3; }
} // namespace

// ---------------------------------------------------------------- contact and fret steps

void StringEngine::resolveFretContact (StringVoice& v, double a, double b, double K)
{
    if (K < 1e-15)
    {
        v.inFretContact = false;
        return;
    }
    const double d = -v.contactThreshold;
    const double e = d - a;
    if (! (e > 0.0 || d - b > 0.0))
    {
        v.inFretContact = false;
        return;
    }
    const double w = v.modes.frequency[0] * 2.0 * pi / sampleRate;
    const double g = v.contactDamping / std::max (w, 1e-8) * K;
    double h = d - (g * a + b) / (g + 1.0);
    const double G = K / (g + 1.0);
    if (e > 0.0 || h > 0.0)
    {
        const double Gs = 0.5 * G * v.contactStiffness;
        const double l = Gs + 1.0;
        const double mm = std::max (e, 0.0);
        if (e >= 0.0 && h - mm * Gs >= 0.0)
            h = (h - mm * Gs) / l;
        else if (e <= 0.0)
        {
            const double o = e + h;
            h = (std::sqrt (std::max (o * o - 4.0 * l * h * e, 0.0)) + o) / (2.0 * l);
        }
        else
            h = (h + mm - std::sqrt (4.0 * Gs * mm * mm + (mm - h) * (mm - h))) / 2.0;
    }
    const double j = (d - h - b) / K;
    auto& m = v.modes;
    v.soundingModes = v.modeCount;
    for (int k = 0; k < v.modeCount; ++k)
    {
        m.ax[k] += j * m.contactShape[k] * m.contactTermA[k];
        m.ay[k] -= j * m.contactShape[k] * m.contactTermB[k];
    }
    if (! v.inFretContact)
    {
        ++v.contactEvents;
        v.random = xorshift32 (v.random);
        allocateTransient (NoiseTransient::fretNoise, v.channel, (int) (0.0018 * sampleRate),
                           (double) params.fretNoise * 0.075 * std::min (1.0, std::sqrt (std::abs (j * w))),
                           0.07 * (double) v.string + 0.48, v.random, v.isExemptVoice());
    }
    v.inFretContact = h > 0.0;
}

void StringEngine::stepFret (StringVoice& v, int f)
{
    const double F = sampleRate;
    v.clearContactState();
    const double direction = f > v.fret ? 1.0 : -1.0;
    v.fret = f;
    v.note = f + openNote (v.assignedString);
    v.pitch = (double) v.note;
    v.fretPosition = v.fretPositionTarget = (double) f;
    v.contactWindow = 0;
    v.glideLength = 0;
    v.gainGlideRemaining = std::max (1, (int) (0.003 * F));

    const StringPhysics p = physicsForPitch (v, v.pitch);
    setTensionModulation (v, p);
    if (v.usesSlapPop)
    {
        retuneSlapPopModel (v, v.pitch);
        configureSlapPopModel (v);
        return;
    }

    const double L = std::min (1.0, std::sqrt (std::max (v.level, 0.0)));
    const double kick = L * 0.0035 * v.velocity;
    std::uint32_t z = lowbias32 (v.random ^ (std::uint32_t) (1237 * f + 97));
    auto& m = v.modes;
    // The string stops on the new fret at once; the finger's move takes a
    // little of its energy and kicks it in the direction of travel.
    const RetunedModes r = retuneModes (v, p, true, false);
    for (int k = 0; k < r.count; ++k)
    {
        const int n = modeNumber (k);
        const double dn = (double) n;
        const double fk = m.frequency[k];
        const double loss = std::exp (-0.006 - 0.026 * fk / 6000.0);
        m.ax[k] *= loss;
        m.ay[k] *= loss;
        m.bx[k] *= loss;
        m.by[k] *= loss;
        const double kk = std::exp (-fk / 4800.0) * std::sin (0.94 * dn * pi) / std::sqrt (dn) * direction * kick;
        m.ay[k] += kk;
        m.by[k] += 0.12 * kk;
        computeModeDamping (*this, m, k, p, n, v.string, z);
        m.techniqueDecay[k] = techniqueDecayFor (v.articulation, n);
        updateModeRotation (m, k, v.polarisationRatio, 0.0);
    }

    v.random = xorshift32 (v.random);
    allocateTransient (NoiseTransient::fretNoise, v.channel, (int) (0.0025 * F), (double) params.fretNoise * 0.04 * L,
                       0.06 * (double) v.string + 0.4, v.random, v.isExemptVoice());
    lastFret = (double) f;
}

// ---------------------------------------------------------------- one voice, one sample

void StringEngine::voicePreSample (StringVoice& v)
{
    const double F = sampleRate;
    // Fret stepping of a tagged voice dragged along a fretted neck.
    if (v.tag != 0 && v.keyHeld && ! params.fretless && ! v.gliding && v.assignedString >= 0 && v.fret != v.targetFret)
    {
        if (v.fretStepCountdown < 1)
        {
            stepFret (v, v.fret + (v.targetFret > v.fret ? 1 : -1));
            // Reloaded one short, as the glide steps are, so that steps fall
            // exactly fretStepInterval samples apart.
            v.fretStepCountdown = v.fretStepInterval - 1;
        }
        else
            --v.fretStepCountdown;
    }

    if (v.glideLength <= 0)
        return;
    if (v.glideCountdown >= 1)
    {
        --v.glideCountdown;
        return;
    }
    const int s = std::min (v.glideLength, 8);
    const double q = (double) s / (double) v.glideLength;
    const bool fretted = v.gliding && ! params.fretless && v.assignedString >= 0;
    auto& m = v.modes;
    if (! fretted)
    {
        const double bendFactor = std::pow (2.0, bendFor (v) / 12.0);
        for (int k = 0; k < v.modeCount; ++k)
        {
            m.frequency[k] += (m.targetFrequency[k] - m.frequency[k]) * q;
            rotateMode (m, k, v.polarisationRatio, bendFactor);
        }
        v.fretPosition += (v.fretPositionTarget - v.fretPosition) * q;
    }
    else
    {
        v.slideFretPosition += (v.fretPositionTarget - v.slideFretPosition) * q;
        const double rounded = std::round (v.slideFretPosition);
        if (rounded != v.fretPosition)
        {
            v.fretPosition = rounded;
            const StringPhysics p = computeStringPhysics (v.string, rounded);
            setTensionModulation (v, p);
            const double detune = std::pow (2.0, v.detuneCents / 1200.0);
            const double bend = bendFor (v);
            for (int k = 0; k < v.modeCount; ++k)
            {
                const int n = modeNumber (k);
                m.frequency[k] = modeFrequency (n, p.fundamental, p.inharmonicity, detune);
                setModePickupGains (m, k, m.targetFrequency[k], p, v.string, false);
                m.tensionShare[k] = 1.0 / (p.inharmonicity * (double) n * (double) n + 1.0);
                updateModeRotation (m, k, v.polarisationRatio, bend);
            }
            v.random = xorshift32 (v.random);
            const double L = std::sqrt (std::max (v.level, 0.0));
            allocateTransient (NoiseTransient::slideSqueak, v.channel, std::max (2, (int) (0.002 * F)),
                               (double) params.fretNoise * 0.022 * std::min (L, 1.0), 0.4, v.random,
                               v.isExemptVoice());
        }
    }
    if (v.tag != 0 && v.assignedString >= 0)
    {
        v.fret = (int) std::lround (v.fretPosition);
        v.note = v.fret + openNote (v.assignedString);
    }
    // A slap or pop voice sounds from its model, which follows the glide. A
    // fretted glide holds each fret for many steps: at an unchanged pitch a
    // retune would only restart the sensitivity ramp.
    if (v.usesSlapPop && v.assignedString >= 0)
    {
        const double pitch = (double) openNote (v.assignedString) + v.fretPosition;
        if (pitch != v.slapPopPitch)
            retuneSlapPopModel (v, pitch);
        else
            v.slapPop.restartRetuneRamp();
    }
    v.glideLength -= s;
    v.glideCountdown = s - 1;
    if (v.glideLength <= 0)
        v.gliding = false;
}

bool StringEngine::renderVoiceSample (int slot, double& bridgeSum, double& neckSum, double& directSum)
{
    auto& v = voices[slot];
    voicePreSample (v);
    auto& m = v.modes;

    if (v.usesSlapPop)
    {
        double out = v.slapPop.tick (v.chokeMultiplier);
        v.level = v.slapPop.vibrationLevel;
        v.contactEvents = v.slapPop.contactEvents;
        v.onsetEnvelope = 1.0;
        bool dies = false;
        if (v.fadeRemaining > 0)
        {
            --v.fadeRemaining;
            out *= smoothstep (clamp01 ((double) v.fadeRemaining / (double) std::max (v.fadeLength - 1, 1))) * v.tailGain;
            dies = v.fadeRemaining == 0;
        }
        if (v.releaseFadeRemaining > 0)
        {
            --v.releaseFadeRemaining;
            out *= smoothstep (clamp01 ((double) v.releaseFadeRemaining / (double) std::max (v.releaseFadeLength - 1, 1)));
            dies = dies || v.releaseFadeRemaining == 0;
        }
        v.bridgeOutput = out;
        v.neckOutput = 0.0;
        directSum += out;
        if (dies)
        {
            removeActiveVoice (slot);
            return false;
        }
    }
    else
    {
        const bool contact = (v.contactWindow > 0 || v.inFretContact) && ! v.released;

        // Share of each mode's amplitude the pick still holds.
        double h = 0.0;
        if (v.pickReleaseElapsed < v.pickReleaseLength)
        {
            const double L = v.pickReleaseLength, el = v.pickReleaseElapsed;
            const double w = std::min ((el + 1.0) / L, 1.0);
            const double a0 = el / L;
            h = (1.0 + std::cos ((w + a0) * pi / 2.0)) / 2.0;
            const double c = v.fastReleaseShare;
            if (c > 0.0)
                h = (el + 0.5) < v.fastReleaseLength
                        ? h * (1.0 - c) + c * (1.0 + std::cos (pi * (el + 0.5) / v.fastReleaseLength)) / 2.0
                        : h * (1.0 - c);
            v.pickReleaseElapsed += 1.0;
        }

        const double gainStep = v.gainGlideRemaining > 0 ? 1.0 / (double) v.gainGlideRemaining : 0.0;
        const double releaseStep = v.releaseGlideRemaining > 0 ? 1.0 / (double) v.releaseGlideRemaining : 0.0;
        const double r = v.tensionRise;
        const int count = v.modeCount;
        double bridge = 0.0, neck = 0.0, levelSum = 0.0;
        double freeDisplacement = 0.0, displacement = 0.0, velocity = 0.0, compliance = 0.0;

        if (! contact && ! strictReference)
        {
            // Until release, choke or a mute technique every multiplier is exactly 1.
            const bool muted = v.articulation == lightMute || v.articulation == mediumMute
                               || v.articulation == heavyMute || v.articulation == mutedSlap;
            const bool scaled = v.released || v.chokeMultiplier != 1.0 || muted;
            const ModeSums sums = updateModesVector (m, roundedCount (v.soundingModes), h, r, v.chokeMultiplier,
                                                     gainStep, releaseStep, scaled, ! levelKnownAbove || h != 0.0);
            bridge = sums.bridge;
            neck = sums.neck;
            levelSum = levelKnownAbove && h == 0.0 ? v.level : sums.level;
        }
        else
        {
            const bool compliant = contact && v.compliantContact;
            for (int k = 0; k < count; ++k)
            {
                if (gainStep != 0.0)
                {
                    m.bridgeGain[k] += (m.bridgeGainTarget[k] - m.bridgeGain[k]) * gainStep;
                    m.neckGain[k] += (m.neckGainTarget[k] - m.neckGain[k]) * gainStep;
                }
                if (releaseStep != 0.0)
                {
                    m.releaseDecayA[k] += (m.releaseDecayATarget[k] - m.releaseDecayA[k]) * releaseStep;
                    m.releaseDecayB[k] += (m.releaseDecayBTarget[k] - m.releaseDecayB[k]) * releaseStep;
                }
                const double pick = m.ay[k] + 0.38 * m.by[k];
                bridge -= pick * m.bridgeGain[k] * m.antiAliasGain[k];
                neck -= pick * m.neckGain[k] * m.antiAliasGain[k];
                const double ma = v.chokeMultiplier * m.releaseDecayA[k] * m.techniqueDecay[k];
                const double mb = v.chokeMultiplier * m.releaseDecayB[k] * m.techniqueDecay[k];
                const double p = r * m.tensionPhaseStep[k];
                const double t = p * 0.5;
                const double den = 1.0 + t * t;
                const double D = (1.0 - t * t) / den;
                const double S = p / den;
                if (compliant)
                {
                    freeDisplacement += m.ax[k] * m.decayA[k] * ma * m.contactShape[k];
                    m.contactTermA[k] = (1.0 - m.stepCos[k] * D + m.stepSin[k] * S) * m.inverseRatioSquared[k];
                    m.contactTermB[k] = (m.stepCos[k] * S + m.stepSin[k] * D) * m.inverseRatioSquared[k];
                    compliance += m.contactShape[k] * m.contactShape[k] * m.contactTermA[k];
                }
                const double heldA = h * m.heldA[k];
                const double xa = m.ax[k] - heldA, ya = m.ay[k];
                const double xa1 = xa * m.rotationACos[k] - ya * m.rotationASin[k];
                const double ya1 = xa * m.rotationASin[k] + ya * m.rotationACos[k];
                m.ax[k] = (xa1 * D - ya1 * S) * ma + heldA;
                m.ay[k] = (xa1 * S + ya1 * D) * ma;
                const double heldB = h * m.heldB[k];
                const double xb = m.bx[k] - heldB, yb = m.by[k];
                const double xb1 = xb * m.rotationBCos[k] - yb * m.rotationBSin[k];
                const double yb1 = xb * m.rotationBSin[k] + yb * m.rotationBCos[k];
                m.bx[k] = (xb1 * D - yb1 * S) * mb + heldB;
                m.by[k] = (xb1 * S + yb1 * D) * mb;
                if (contact)
                {
                    displacement += m.ax[k] * m.contactShape[k];
                    velocity -= m.ay[k] * m.harmonicRatio[k] * m.contactShape[k];
                }
                levelSum += std::abs (m.ax[k]) + std::abs (m.ay[k]) + std::abs (m.bx[k]) + std::abs (m.by[k]);
            }
        }
        const bool energyPass = v.energyCountdown < 1;
        const double energy = energyPass ? modalEnergy (m, strictReference ? count : v.soundingModes) : 0.0;

        if (v.gainGlideRemaining > 0)
            --v.gainGlideRemaining;
        if (v.releaseGlideRemaining > 0)
            --v.releaseGlideRemaining;

        if (contact)
        {
            if (v.contactWindow > 0)
                --v.contactWindow;
            if (v.compliantContact)
                resolveFretContact (v, freeDisplacement, displacement, compliance);
            else
            {
                if (v.contactRearm > 0)
                    --v.contactRearm;
                if (v.contactRearm == 0 && v.contactEvents < v.contactEventLimit && displacement < -v.contactThreshold
                    && velocity < 0.0 && v.contactNorm >= 1e-12)
                {
                    const bool slapping = v.articulation == mutedSlap || v.articulation == slap || v.articulation == pop;
                    const double restitution = slapping ? 0.2 : 0.06;
                    const double strength = slapping ? (params.fretless ? 0.58 : 0.92) : 1.0;
                    const double B = -(1.0 + restitution) * strength * velocity / v.contactNorm;
                    for (int k = 0; k < count; ++k)
                        m.ay[k] -= B * m.contactShape[k] / m.harmonicRatio[k];
                    v.soundingModes = count;
                    ++v.contactEvents;
                    v.contactRearm = std::max (1, (int) (0.00075 * sampleRate));
                    v.random = xorshift32 (v.random);
                    allocateTransient (NoiseTransient::fretNoise, v.channel, (int) (0.0018 * sampleRate),
                                       (double) params.fretNoise * 0.075
                                           * std::min (1.0, std::sqrt (std::sqrt (v.contactNorm) * std::abs (B))),
                                       0.07 * (double) v.string + 0.48, v.random, v.isExemptVoice());
                }
            }
        }

        v.level = levelSum;
        v.onsetEnvelope += (1.0 - v.onsetEnvelope) * v.onsetCoefficient;
        if (energyPass)
        {
            if (! strictReference)
                trimSilentModes (v);
            v.tensionRiseTarget = std::sqrt (1.0 + std::min (energy * v.tensionModulation, 0.0609)) - 1.0;
            v.energyCountdown = 15;
        }
        else
            --v.energyCountdown;
        v.tensionRise += (v.tensionRiseTarget - v.tensionRise) * v.tensionSmoothing;

        double Q = 1.0;
        bool dies = false;
        if (v.fadeRemaining > 0)
        {
            --v.fadeRemaining;
            Q = smoothstep (clamp01 ((double) v.fadeRemaining / (double) std::max (v.fadeLength - 1, 1))) * v.tailGain;
            dies = v.fadeRemaining == 0;
        }
        v.bridgeOutput = v.onsetEnvelope * bridge * Q;
        v.neckOutput = v.onsetEnvelope * neck * Q;
        if (v.releaseFadeRemaining > 0)
        {
            --v.releaseFadeRemaining;
            const double fade = smoothstep (clamp01 ((double) v.releaseFadeRemaining
                                                     / (double) std::max (v.releaseFadeLength - 1, 1)));
            v.bridgeOutput *= fade;
            v.neckOutput *= fade;
            dies = dies || v.releaseFadeRemaining == 0;
        }
        bridgeSum += v.bridgeOutput;
        neckSum += v.neckOutput;
        v.smoothedLevel += ((float) std::abs (v.bridgeOutput + v.neckOutput) - v.smoothedLevel) * 0.015f;
        if (dies)
        {
            removeActiveVoice (slot);
            return false;
        }
    }

    if (v.fadeRemaining == 0 && v.level < 1e-10 && v.smoothedLevel < 1e-11f)
        v.fadeLength = v.fadeRemaining = std::max (2, (int) (0.04 * sampleRate));
    return true;
}

// Modes whose vibration has fallen far below anything the output can carry
// (1e-30) are set to rest, and the top modes at rest are left out of the
// per-sample update: a mode at rest outputs exactly 0 and stays at rest until
// something strikes the string again (which makes every mode sound again).
void StringEngine::trimSilentModes (StringVoice& v) noexcept
{
    if (v.pickReleaseElapsed < v.pickReleaseLength)
        return;
    auto& m = v.modes;
    int top = 0;
    for (int k = 0; k < v.soundingModes; ++k)
    {
        const double size = std::abs (m.ax[k]) + std::abs (m.ay[k]) + std::abs (m.bx[k]) + std::abs (m.by[k]);
        if (size < 1e-30)
            m.ax[k] = m.ay[k] = m.bx[k] = m.by[k] = 0.0;
        else
            top = k + 1;
    }
    v.soundingModes = top;
}

// ---------------------------------------------------------------- the loop

void StringEngine::addResiduals (int n)
{
    for (int i = 0; i < n; ++i)
    {
        double b = 0.0, ne = 0.0, d = 0.0;
        if (residualActive)
        {
            bool any = false;
            for (int e = 0; e < residualEntries; ++e)
            {
                b += bridgeResidual[(std::size_t) e];
                ne += neckResidual[(std::size_t) e];
                d += slapResidual[(std::size_t) e];
                for (auto* bank : { &bridgeResidual, &neckResidual, &slapResidual })
                {
                    double& x = (*bank)[(std::size_t) e];
                    x *= residualDecay;
                    if (std::abs (x) < 1e-24)
                        x = 0.0;
                    any = any || x != 0.0;
                }
            }
            residualActive = any;
        }
        spanBridge[i] = b;
        spanNeck[i] = ne;
        spanDirect[i] = d;
    }
}

void StringEngine::finishSpanSample (int i, float* left, float* right)
{
    smoothedBlend += ((double) params.pickupBlend - smoothedBlend) * glideCoefficient;
    double bridge = spanBridge[i], neck = spanNeck[i];
    for (int t = 0; t < numTransients; ++t)
        if (transients[(std::size_t) t].sounding())
        {
            const double o = renderTransient (t);
            bridge += (1.0 - smoothedBlend) * o;
            neck += smoothedBlend * o;
        }
    const double out = bridgeFilter.process (bridge, glideCoefficient) + neckFilter.process (neck, glideCoefficient)
                       + spanDirect[i];
    dcLevel += (out - dcLevel) * dcCoefficient;
    engineGain += (targetGain - engineGain) * glideCoefficient;
    double x = (out - dcLevel) * engineGain;
    if (std::abs (x) > 0.88)
        x = std::copysign (0.88 + 0.12 * std::tanh ((std::abs (x) - 0.88) / 0.12), x);
    // tanh reaches 1 in double precision long before the float output would;
    // keep the output strictly inside (-1, 1).
    constexpr double largestBelowOne = 0.99999994039535522; // the largest float below 1
    x = std::clamp (x, -largestBelowOne, largestBelowOne);
    if (left != nullptr)
        left[i] = (float) x;
    if (right != nullptr)
        right[i] = (float) x;
    ++sampleClock;
}

bool StringEngine::spanNeedsSampleOrder() const noexcept
{
    // Voices that can start noises or move other state mid-span are run in
    // strict sample order; everything else may run voice by voice.
    for (int i = 0; i < activeCount; ++i)
    {
        const auto& v = voices[activeList[(std::size_t) i]];
        if (v.glideLength > 0 || ((v.contactWindow > 0 || v.inFretContact) && ! v.released)
            || (v.tag != 0 && v.fret != v.targetFret))
            return true;
    }
    return false;
}

void StringEngine::renderSpan (float* left, float* right, int offset, int n, bool sampleOrder)
{
    addResiduals (n);
    float* l = left != nullptr ? left + offset : nullptr;
    float* r = right != nullptr ? right + offset : nullptr;
    if (sampleOrder)
    {
        for (int i = 0; i < n; ++i)
        {
            for (int a = 0; a < activeCount;)
                if (renderVoiceSample (activeList[(std::size_t) a], spanBridge[i], spanNeck[i], spanDirect[i]))
                    ++a;
            finishSpanSample (i, l, r);
        }
        return;
    }
    for (int a = 0; a < activeCount;)
    {
        const int slot = activeList[(std::size_t) a];
        auto& v = voices[slot];
        // The level only decides whether a voice falls silent (below 1e-10). Each
        // mode shrinks by at least its slowest factor per sample, and the level
        // (a sum of absolute values) lies within a factor 2 of the modes'
        // Euclidean size, so while that bound keeps it well above the threshold
        // for the whole span the per-sample sum is skipped and taken once at the end.
        const double shrink = slowestShrink (v);
        levelKnownAbove = ! v.usesSlapPop && shrink > 0.0 && 0.5 * v.level * std::pow (shrink, (double) n) > 1e-8;
        bool alive = true;
        for (int i = 0; i < n && alive; ++i)
            alive = renderVoiceSample (slot, spanBridge[i], spanNeck[i], spanDirect[i]);
        if (levelKnownAbove && alive)
            v.level = modeLevel (v.modes, roundedCount (v.soundingModes));
        levelKnownAbove = false;
        if (alive)
            ++a;
    }
    for (int i = 0; i < n; ++i)
        finishSpanSample (i, l, r);
}

void StringEngine::prepareOutputStage() noexcept
{
    dcCoefficient = 1.0 - std::exp (-2.0 * pi * 8.0 / sampleRate);
    targetGain = units::decibelsToGain ((double) params.outputDb);
}

void StringEngine::render (float* left, float* right, int numSamples)
{
    prepareOutputStage();
    for (int offset = 0; offset < numSamples; offset += spanLength)
    {
        const int n = std::min (spanLength, numSamples - offset);
        renderSpan (left, right, offset, n, spanNeedsSampleOrder());
    }
    if (std::abs (dcLevel) < 1e-24)
        dcLevel = 0.0;
}

void StringEngine::renderReference (float* left, float* right, int numSamples)
{
    strictReference = true;
    prepareOutputStage();
    for (int offset = 0; offset < numSamples; offset += spanLength)
        renderSpan (left, right, offset, std::min (spanLength, numSamples - offset), true);
    strictReference = false;
    if (std::abs (dcLevel) < 1e-24)
        dcLevel = 0.0;
}

} // namespace pg
