#include "engine/strings/StringModeKernel.h"

#include "engine/common/VectorLanes.h"

#include <algorithm>

namespace pg
{

namespace
{
// Modes whose |ax| + |ay| + |bx| + |by| has fallen below this, far below
// anything the output can carry, are set to rest, and the top modes at rest
// are left out of the update: a mode at rest outputs exactly 0 and stays at
// rest until something strikes the string again (which makes every mode sound again).
constexpr double restingSize = 1e-30;

// Which of the update's optional parts are compiled in; a part whose
// multiplier is exactly 1 or whose hold is exactly 0 changes nothing.
enum Part : unsigned
{
    glideGains = 1,
    glideRelease = 2,
    scaled = 4,
    held = 8,
    withLevel = 16,
    withEnergy = 32,
    contact = 64,    // the fret contact's sums
    compliant = 128, // and the terms of a compliant contact
    allParts = 256,
    // A voice in contact always takes its level and its multipliers.
    contactParts = glideGains | glideRelease | held | withEnergy | compliant,
    freeParts = glideGains | glideRelease | scaled | held | withLevel | withEnergy
};

unsigned partsOf (const ModeStep& s) noexcept
{
    return (s.gainStep != 0.0 ? glideGains : 0u) | (s.releaseStep != 0.0 ? glideRelease : 0u)
           | (s.scaled ? scaled : 0u) | (s.held != 0.0 ? held : 0u) | (s.withLevel ? withLevel : 0u)
           | (s.withEnergy ? withEnergy : 0u) | (s.contact ? contact | scaled | withLevel : 0u)
           | (s.contact && s.compliant ? compliant : 0u);
}

// Tension rotation by the rational (Cayley) form of the small extra phase p:
// cos = (1 - u) / (1 + u), sin = p / (1 + u) with u = (p / 2)^2, and
// 1 / (1 + u) by its series to u^terms, which the caller chooses exact to
// within a rounding step (seriesTermsFor). t is exactly p / 2.
template <int W, int terms>
PG_LANES_INLINE void tensionTurn (typename Lanes<W>::V t, typename Lanes<W>::V& tensionCos,
                                  typename Lanes<W>::V& tensionSin) noexcept
{
    using V = typename Lanes<W>::V;
    const V one = Lanes<W>::splat (1.0);
    const V u = t * t;
    V inverse;
    if constexpr (terms == 2)
        inverse = one + u * (u - one);
    else if constexpr (terms == 3)
        inverse = one + u * (-one + u * (one - u));
    else
        inverse = one + u * (-one + u * (one + u * (-one + u * (one - u))));
    tensionCos = inverse + inverse - one; // (1 - u) / (1 + u) = 2 / (1 + u) - 1
    const V halfSin = t * inverse;
    tensionSin = halfSin + halfSin; // exactly p / (1 + u)
}

// One polarisation's step: its damped rotation (c, s), then the tension's.
template <int W>
PG_LANES_INLINE void turn (typename Lanes<W>::V x, typename Lanes<W>::V y, typename Lanes<W>::V c,
                           typename Lanes<W>::V s, typename Lanes<W>::V tensionCos, typename Lanes<W>::V tensionSin,
                           typename Lanes<W>::V& nx, typename Lanes<W>::V& ny) noexcept
{
    const auto x1 = x * c - y * s, y1 = x * s + y * c;
    nx = x1 * tensionCos - y1 * tensionSin;
    ny = x1 * tensionSin + y1 * tensionCos;
}

// The energy pass over the new state of modes k .. k + W - 1: their energy,
// and with restSilent the modes that died away set to rest (their lanes
// zeroed) and the last one still sounding noted.
template <int W>
PG_LANES_INLINE void energyPass (typename Lanes<W>::V& ax, typename Lanes<W>::V& ay, typename Lanes<W>::V& bx,
                                 typename Lanes<W>::V& by, int k, const ModeStep& s, typename Lanes<W>::V& energy,
                                 int& sounding) noexcept
{
    using L = Lanes<W>;
    using V = typename L::V;
    const V n = L::ramp (modeNumber (k));
    energy += (ax * ax + ay * ay + bx * bx + by * by) * n * n;
    if (! s.restSilent)
        return;
    const V size = L::absolute (ax) + L::absolute (ay) + L::absolute (bx) + L::absolute (by);
    if constexpr (W == 1)
    {
        if (size < restingSize)
            ax = ay = bx = by = 0.0;
        else
            sounding = k + 1;
    }
    else
    {
        const auto atRest = (typename L::I) (size < L::splat (restingSize));
        for (int i = 0; i < W; ++i)
            if (atRest[i] == 0)
                sounding = k + i + 1;
        const auto keep = ~atRest;
        ax = (V) ((typename L::I) ax & keep);
        ay = (V) ((typename L::I) ay & keep);
        bx = (V) ((typename L::I) bx & keep);
        by = (V) ((typename L::I) by & keep);
    }
}

template <int W, unsigned parts, int terms>
PG_LANES_INLINE ModeSums updateModes (StringModes& m, int count, const ModeStep& s) noexcept
{
    using L = Lanes<W>;
    using V = typename L::V;
    V bridge = L::splat (0.0), neck = L::splat (0.0), level = L::splat (0.0), energy = L::splat (0.0);
    int sounding = 0;
    V freeDisplacement = L::splat (0.0), displacement = L::splat (0.0), velocity = L::splat (0.0),
      compliance = L::splat (0.0);
    const V hv = L::splat (s.held), halfRise = L::splat (s.rise * 0.5), cv = L::splat (s.choke),
            one = L::splat (1.0), share = L::splat (0.38), gs = L::splat (s.gainStep), rs = L::splat (s.releaseStep);
    for (int k = 0; k < count; k += W)
    {
        V bridgeGain = L::load (m.bridgeGain + k), neckGain = L::load (m.neckGain + k);
        if constexpr ((parts & glideGains) != 0)
        {
            bridgeGain += (L::load (m.bridgeGainTarget + k) - bridgeGain) * gs;
            neckGain += (L::load (m.neckGainTarget + k) - neckGain) * gs;
            L::store (m.bridgeGain + k, bridgeGain);
            L::store (m.neckGain + k, neckGain);
        }
        V releaseA = L::load (m.releaseDecayA + k), releaseB = L::load (m.releaseDecayB + k);
        if constexpr ((parts & glideRelease) != 0)
        {
            releaseA += (L::load (m.releaseDecayATarget + k) - releaseA) * rs;
            releaseB += (L::load (m.releaseDecayBTarget + k) - releaseB) * rs;
            L::store (m.releaseDecayA + k, releaseA);
            L::store (m.releaseDecayB + k, releaseB);
        }
        const V ax = L::load (m.ax + k), ay = L::load (m.ay + k), bx = L::load (m.bx + k), by = L::load (m.by + k);
        const V pick = (ay + share * by) * L::load (m.antiAliasGain + k);
        bridge -= pick * bridgeGain;
        neck -= pick * neckGain;

        V ma = one, mb = one;
        if constexpr ((parts & scaled) != 0)
        {
            const V tech = L::load (m.techniqueDecay + k);
            ma = cv * releaseA * tech;
            mb = cv * releaseB * tech;
        }
        V tensionCos, tensionSin;
        tensionTurn<W, terms> (halfRise * L::load (m.tensionPhaseStep + k), tensionCos, tensionSin);

        if constexpr ((parts & compliant) != 0)
        {
            const V shape = L::load (m.contactShape + k), stepCos = L::load (m.stepCos + k),
                    stepSin = L::load (m.stepSin + k), inverseRatioSquared = L::load (m.inverseRatioSquared + k);
            freeDisplacement += ax * L::load (m.decayA + k) * ma * shape;
            const V termA = (one - stepCos * tensionCos + stepSin * tensionSin) * inverseRatioSquared;
            const V termB = (stepCos * tensionSin + stepSin * tensionCos) * inverseRatioSquared;
            L::store (m.contactTermA + k, termA);
            L::store (m.contactTermB + k, termB);
            compliance += shape * shape * termA;
        }

        V heldA = L::splat (0.0), heldB = L::splat (0.0), xa = ax, xb = bx;
        if constexpr ((parts & held) != 0)
        {
            heldA = hv * L::load (m.heldA + k);
            heldB = hv * L::load (m.heldB + k);
            xa = ax - heldA;
            xb = bx - heldB;
        }
        V nax, nay, nbx, nby;
        turn<W> (xa, ay, L::load (m.rotationACos + k), L::load (m.rotationASin + k), tensionCos, tensionSin, nax, nay);
        turn<W> (xb, by, L::load (m.rotationBCos + k), L::load (m.rotationBSin + k), tensionCos, tensionSin, nbx, nby);
        if constexpr ((parts & scaled) != 0)
        {
            nax *= ma;
            nay *= ma;
            nbx *= mb;
            nby *= mb;
        }
        if constexpr ((parts & held) != 0)
        {
            nax += heldA;
            nbx += heldB;
        }

        if constexpr ((parts & contact) != 0)
        {
            const V shape = L::load (m.contactShape + k);
            displacement += nax * shape;
            velocity -= nay * L::load (m.harmonicRatio + k) * shape;
        }
        if constexpr ((parts & withLevel) != 0)
            level += L::absolute (nax) + L::absolute (nay) + L::absolute (nbx) + L::absolute (nby);
        if constexpr ((parts & withEnergy) != 0)
            energyPass<W> (nax, nay, nbx, nby, k, s, energy, sounding);
        L::store (m.ax + k, nax);
        L::store (m.ay + k, nay);
        L::store (m.bx + k, nbx);
        L::store (m.by + k, nby);
    }
    return { L::horizontal (bridge),           L::horizontal (neck),         L::horizontal (level),
             L::horizontal (energy),           L::horizontal (freeDisplacement), L::horizontal (displacement),
             L::horizontal (velocity),         L::horizontal (compliance),   sounding };
}

// Runtime parts to a compiled variant: one branch per part, all inlined into
// the instruction set's own function.
template <int W, unsigned varied, unsigned parts, int terms, unsigned bit = 1>
PG_LANES_INLINE ModeSums variant (StringModes& m, int count, const ModeStep& s, unsigned wanted) noexcept
{
    if constexpr (bit == allParts)
        return updateModes<W, parts, terms> (m, count, s);
    else if constexpr ((varied & bit) == 0)
        return variant<W, varied, parts, terms, bit * 2> (m, count, s, wanted);
    else if ((wanted & bit) != 0)
        return variant<W, varied, parts | bit, terms, bit * 2> (m, count, s, wanted);
    else
        return variant<W, varied, parts, terms, bit * 2> (m, count, s, wanted);
}

// Terms of the series of 1 / (1 + u) that leave it exact to within a rounding
// step (u^(terms + 1) < 2^-53). Every phase step is below modeLimit x 2 pi, so
// u = (rise x step / 2)^2 stays below (rise x pi x modeLimit)^2; the rise is
// capped at 3 %, so u < 0.002 and five terms always suffice.
int seriesTermsFor (double rise) noexcept
{
    const double t = rise * physics::pi * physics::modeLimit;
    const double u = t * t;
    return u < 4.7e-6 ? 2 : (u < 1.0e-4 ? 3 : 5);
}

template <int W, int terms, unsigned varied>
PG_LANES_INLINE ModeSums dispatchTerms (StringModes& m, int count, const ModeStep& s, unsigned wanted) noexcept
{
    if ((wanted & contact) != 0)
        return variant<W, contactParts & varied, contact | scaled | withLevel, terms> (m, count, s, wanted);
    return variant<W, freeParts & varied, 0, terms> (m, count, s, wanted);
}

template <int W>
PG_LANES_INLINE ModeSums dispatch (StringModes& m, int count, const ModeStep& s, unsigned wanted) noexcept
{
    // The short series are compiled only for the parts that last: glides and
    // the pick's hold take the full one.
    constexpr unsigned passing = glideGains | glideRelease | held;
    const int terms = (wanted & passing) != 0 ? 5 : seriesTermsFor (s.rise);
    if (terms == 2)
        return dispatchTerms<W, 2, ~passing> (m, count, s, wanted);
    if (terms == 3)
        return dispatchTerms<W, 3, ~passing> (m, count, s, wanted);
    return dispatchTerms<W, 5, ~0u> (m, count, s, wanted);
}

template <int W>
PG_LANES_INLINE double levelOf (const StringModes& m, int count) noexcept
{
    using L = Lanes<W>;
    typename L::V level = L::splat (0.0);
    for (int k = 0; k < count; k += W)
        level += L::absolute (L::load (m.ax + k)) + L::absolute (L::load (m.ay + k))
                 + L::absolute (L::load (m.bx + k)) + L::absolute (L::load (m.by + k));
    return L::horizontal (level);
}

template <int W>
PG_LANES_INLINE double slowestShrinkOf (const StringModes& m, int count) noexcept
{
    using L = Lanes<W>;
    using V = typename L::V;
    const V one = L::splat (1.0);
    V least = one;
    for (int k = 0; k < roundedModeCount (count); k += W)
    {
        const V release = L::minimum (L::minimum (L::load (m.releaseDecayA + k), L::load (m.releaseDecayATarget + k)),
                                      L::minimum (L::load (m.releaseDecayB + k), L::load (m.releaseDecayBTarget + k)));
        const V shrink = L::minimum (L::load (m.decayA + k), L::load (m.decayB + k)) * L::load (m.techniqueDecay + k)
                         * L::minimum (release, one);
        // Modes from count on do not count.
        least = L::minimum (least, L::ramp (k) < L::splat ((double) count) ? shrink : one);
    }
    return L::smallest (least);
}

// A run of samples of a voice at rest from everything but its own ringing:
// each group of modes keeps its state in registers through the run, and each
// sample's pickup sums gather over the groups in the same order as the
// one-sample update, so every sample comes out as that update gives it.
// One group of W modes through a run: its coefficients and state in registers.
template <int W, bool scaledRun, int terms>
struct RunGroup
{
    using L = Lanes<W>;
    using V = typename L::V;
    V bridgeGain, neckGain, antiAlias, step, ca, sa, cb, sb, ma, mb;
    V ax, ay, bx, by;

    PG_LANES_INLINE RunGroup (const StringModes& m, int k, double choke) noexcept
    {
        bridgeGain = L::load (m.bridgeGain + k);
        neckGain = L::load (m.neckGain + k);
        antiAlias = L::load (m.antiAliasGain + k);
        step = L::load (m.tensionPhaseStep + k);
        ca = L::load (m.rotationACos + k);
        sa = L::load (m.rotationASin + k);
        cb = L::load (m.rotationBCos + k);
        sb = L::load (m.rotationBSin + k);
        ma = mb = L::splat (1.0);
        if constexpr (scaledRun)
        {
            const V tech = L::load (m.techniqueDecay + k), cv = L::splat (choke);
            ma = cv * L::load (m.releaseDecayA + k) * tech;
            mb = cv * L::load (m.releaseDecayB + k) * tech;
        }
        ax = L::load (m.ax + k);
        ay = L::load (m.ay + k);
        bx = L::load (m.bx + k);
        by = L::load (m.by + k);
    }

    // One sample, as updateModes computes it.
    PG_LANES_INLINE void advance (V halfRise, V& bridge, V& neck) noexcept
    {
        const V pick = (ay + L::splat (0.38) * by) * antiAlias;
        bridge -= pick * bridgeGain;
        neck -= pick * neckGain;
        V tensionCos, tensionSin;
        tensionTurn<W, terms> (halfRise * step, tensionCos, tensionSin);
        V nax, nay, nbx, nby;
        turn<W> (ax, ay, ca, sa, tensionCos, tensionSin, nax, nay);
        turn<W> (bx, by, cb, sb, tensionCos, tensionSin, nbx, nby);
        if constexpr (scaledRun)
        {
            nax *= ma;
            nay *= ma;
            nbx *= mb;
            nby *= mb;
        }
        ax = nax;
        ay = nay;
        bx = nbx;
        by = nby;
    }

    // The energy pass of the run's last sample, and the state back to memory.
    PG_LANES_INLINE void finish (StringModes& m, int k, const ModeStep& s, V& energy, int& sounding) noexcept
    {
        if (s.withEnergy)
            energyPass<W> (ax, ay, bx, by, k, s, energy, sounding);
        L::store (m.ax + k, ax);
        L::store (m.ay + k, ay);
        L::store (m.bx + k, bx);
        L::store (m.by + k, by);
    }
};

// A run of samples of a voice at rest from everything but its own ringing:
// the state of two groups of modes at a time stays in registers through the
// run (two, so that one group's chain of dependent steps overlaps the
// other's), and each sample's pickup sums gather over the groups in the same
// order as the one-sample update, so every sample comes out as it gives it.
template <int W, bool scaledRun, int terms>
PG_LANES_INLINE ModeSums updateRunOf (StringModes& m, int count, const ModeStep& s, const double* rise, int samples,
                                      double* bridgeOut, double* neckOut) noexcept
{
    using L = Lanes<W>;
    using V = typename L::V;
    using Group = RunGroup<W, scaledRun, terms>;
    V bridge[maxRunSamples], neck[maxRunSamples], halfRise[maxRunSamples];
    for (int i = 0; i < samples; ++i)
    {
        bridge[i] = neck[i] = L::splat (0.0);
        halfRise[i] = L::splat (rise[i] * 0.5);
    }
    V energy = L::splat (0.0);
    int sounding = 0;
    int k = 0;
    for (; k + 4 * W <= count; k += 4 * W)
    {
        Group g0 (m, k, s.choke), g1 (m, k + W, s.choke), g2 (m, k + 2 * W, s.choke), g3 (m, k + 3 * W, s.choke);
        for (int i = 0; i < samples; ++i)
        {
            g0.advance (halfRise[i], bridge[i], neck[i]);
            g1.advance (halfRise[i], bridge[i], neck[i]);
            g2.advance (halfRise[i], bridge[i], neck[i]);
            g3.advance (halfRise[i], bridge[i], neck[i]);
        }
        g0.finish (m, k, s, energy, sounding);
        g1.finish (m, k + W, s, energy, sounding);
        g2.finish (m, k + 2 * W, s, energy, sounding);
        g3.finish (m, k + 3 * W, s, energy, sounding);
    }
    for (; k + 2 * W <= count; k += 2 * W)
    {
        Group first (m, k, s.choke), second (m, k + W, s.choke);
        for (int i = 0; i < samples; ++i)
        {
            first.advance (halfRise[i], bridge[i], neck[i]);
            second.advance (halfRise[i], bridge[i], neck[i]);
        }
        first.finish (m, k, s, energy, sounding);
        second.finish (m, k + W, s, energy, sounding);
    }
    for (; k < count; k += W)
    {
        Group group (m, k, s.choke);
        for (int i = 0; i < samples; ++i)
            group.advance (halfRise[i], bridge[i], neck[i]);
        group.finish (m, k, s, energy, sounding);
    }
    for (int i = 0; i < samples; ++i)
    {
        bridgeOut[i] = L::horizontal (bridge[i]);
        neckOut[i] = L::horizontal (neck[i]);
    }
    ModeSums sums;
    sums.energy = L::horizontal (energy);
    sums.sounding = sounding;
    return sums;
}

template <int W>
PG_LANES_INLINE ModeSums updateRun (StringModes& m, int count, const ModeStep& s, const double* rise, int samples,
                                    double* bridgeOut, double* neckOut) noexcept
{
    double largest = 0.0;
    for (int i = 0; i < samples; ++i)
        largest = std::max (largest, std::abs (rise[i]));
    const int terms = seriesTermsFor (largest);
    if (s.scaled)
        return terms == 2   ? updateRunOf<W, true, 2> (m, count, s, rise, samples, bridgeOut, neckOut)
               : terms == 3 ? updateRunOf<W, true, 3> (m, count, s, rise, samples, bridgeOut, neckOut)
                            : updateRunOf<W, true, 5> (m, count, s, rise, samples, bridgeOut, neckOut);
    return terms == 2   ? updateRunOf<W, false, 2> (m, count, s, rise, samples, bridgeOut, neckOut)
           : terms == 3 ? updateRunOf<W, false, 3> (m, count, s, rise, samples, bridgeOut, neckOut)
                        : updateRunOf<W, false, 5> (m, count, s, rise, samples, bridgeOut, neckOut);
}

ModeSums updateScalar (StringModes& m, int count, const ModeStep& s) noexcept { return dispatch<1> (m, count, s, partsOf (s)); }
ModeSums runScalar (StringModes& m, int count, const ModeStep& s, const double* r, int n, double* b, double* ne) noexcept
{
    return updateRun<1> (m, count, s, r, n, b, ne);
}
double shrinkScalar (const StringModes& m, int count) noexcept { return slowestShrinkOf<1> (m, count); }
double levelScalar (const StringModes& m, int count) noexcept { return levelOf<1> (m, count); }

PG_TARGET_AVX2 ModeSums updateAvx2 (StringModes& m, int count, const ModeStep& s) noexcept { return dispatch<4> (m, count, s, partsOf (s)); }
PG_TARGET_AVX2 double levelAvx2 (const StringModes& m, int count) noexcept { return levelOf<4> (m, count); }
PG_TARGET_AVX2 double shrinkAvx2 (const StringModes& m, int count) noexcept { return slowestShrinkOf<4> (m, count); }
PG_TARGET_AVX2 ModeSums runAvx2 (StringModes& m, int count, const ModeStep& s, const double* r, int n, double* b,
                                 double* ne) noexcept
{
    return updateRun<4> (m, count, s, r, n, b, ne);
}

PG_TARGET_AVX512 ModeSums updateAvx512 (StringModes& m, int count, const ModeStep& s) noexcept { return dispatch<8> (m, count, s, partsOf (s)); }
PG_TARGET_AVX512 double levelAvx512 (const StringModes& m, int count) noexcept { return levelOf<8> (m, count); }
PG_TARGET_AVX512 double shrinkAvx512 (const StringModes& m, int count) noexcept { return slowestShrinkOf<8> (m, count); }
PG_TARGET_AVX512 ModeSums runAvx512 (StringModes& m, int count, const ModeStep& s, const double* r, int n, double* b,
                                     double* ne) noexcept
{
    return updateRun<8> (m, count, s, r, n, b, ne);
}

constexpr ModeKernelFunctions kernels[] = {
    { updateScalar, levelScalar, shrinkScalar, runScalar },
    { updateAvx2, levelAvx2, shrinkAvx2, runAvx2 },
    { updateAvx512, levelAvx512, shrinkAvx512, runAvx512 },
};
} // namespace

const ModeKernelFunctions& modeKernelFunctions (ModeKernel kernel) noexcept { return kernels[(int) kernel]; }

} // namespace pg
