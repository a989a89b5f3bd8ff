/*
 * Advances every mode of the slap and pop string by one sample and sums what the pickups and a
 * fret contact see. One templated loop body per job is built at one, four and eight lanes, and a
 * table hands out the matching pair of functions. The evolve functions change the mode arrays,
 * while the contact functions only read them.
 */
#include "engine/slappop/SlapPopModeKernel.h"

#include "engine/common/VectorLanes.h"

namespace pg
{

namespace
{
template <int W, bool ramp>
PG_LANES_INLINE SlapPopModeSums evolveModes (SlapPopModes& m, int count, double damping, double rampStep) noexcept
{
    using L = Lanes<W>;
    using V = typename L::V;
    V bridge = L::splat (0.0), neck = L::splat (0.0), level = L::splat (0.0);
    const V common = L::splat (damping), step = L::splat (rampStep);
    // A count rounded up to whole lanes runs past the last mode. Those entries have x = y = 0, so
    // they add nothing to the sums.
    for (int k = 0; k < count; k += W)
    {
        V bridgeSensitivity = L::load (m.bridgeSensitivity + k), neckSensitivity = L::load (m.neckSensitivity + k);
        if constexpr (ramp)
        {
            // The caller passes 1/r with r counting down, which makes a straight line: from 0 to 3
            // with r = 3, 2, 1 the steps are 1/3, 1/2 and 1, giving 1, 2 and 3.
            bridgeSensitivity += (L::load (m.bridgeTarget + k) - bridgeSensitivity) * step;
            neckSensitivity += (L::load (m.neckTarget + k) - neckSensitivity) * step;
            L::store (m.bridgeSensitivity + k, bridgeSensitivity);
            L::store (m.neckSensitivity + k, neckSensitivity);
        }
        // The pickups sense the string's velocity before the step.
        const V x = L::load (m.x + k), y = L::load (m.y + k);
        const V velocity = (-L::load (m.decay + k) * x - L::load (m.omega + k) * y) * L::load (m.outputWeight + k);
        bridge += velocity * bridgeSensitivity;
        neck += velocity * neckSensitivity;
        const V gain = common * L::load (m.decayStep + k) * L::load (m.muteFactor + k);
        const V c = L::load (m.cosStep + k), s = L::load (m.sinStep + k);
        // Both components must be formed from the old x and y before either is stored, or the
        // rotation would mix two samples.
        const V nx = (x * c - y * s) * gain, ny = (y * c + x * s) * gain;
        L::store (m.x + k, nx);
        L::store (m.y + k, ny);
        level += L::absolute (nx) + L::absolute (ny);
    }
    return { L::horizontal (bridge), L::horizontal (neck), L::horizontal (level) };
}

template <int W>
PG_LANES_INLINE SlapPopModeSums evolve (SlapPopModes& m, int count, double damping, double rampStep) noexcept
{
    // The ramp test is made once per call, so the loop without a ramp neither loads targets nor
    // writes sensitivities back.
    return rampStep != 0.0 ? evolveModes<W, true> (m, count, damping, rampStep)
                           : evolveModes<W, false> (m, count, damping, rampStep);
}

template <int W>
PG_LANES_INLINE SlapPopContactSums contactAt (const SlapPopModes& m, const double* shape, int count) noexcept
{
    using L = Lanes<W>;
    using V = typename L::V;
    V displacement = L::splat (0.0), velocity = L::splat (0.0);
    for (int k = 0; k < count; k += W)
    {
        const V x = L::load (m.x + k), phi = L::load (shape + k);
        displacement += x * phi;
        velocity += (-L::load (m.decay + k) * x - L::load (m.omega + k) * L::load (m.y + k)) * phi;
    }
    return { L::horizontal (displacement), L::horizontal (velocity) };
}

SlapPopModeSums evolveScalar (SlapPopModes& m, int count, double d, double r) noexcept { return evolve<1> (m, count, d, r); }
SlapPopContactSums contactScalar (const SlapPopModes& m, const double* s, int count) noexcept { return contactAt<1> (m, s, count); }

PG_TARGET_AVX2 SlapPopModeSums evolveAvx2 (SlapPopModes& m, int count, double d, double r) noexcept { return evolve<4> (m, count, d, r); }
PG_TARGET_AVX2 SlapPopContactSums contactAvx2 (const SlapPopModes& m, const double* s, int count) noexcept { return contactAt<4> (m, s, count); }

PG_TARGET_AVX512 SlapPopModeSums evolveAvx512 (SlapPopModes& m, int count, double d, double r) noexcept { return evolve<8> (m, count, d, r); }
PG_TARGET_AVX512 SlapPopContactSums contactAvx512 (const SlapPopModes& m, const double* s, int count) noexcept { return contactAt<8> (m, s, count); }

// The rows are picked by the numeric value of ModeKernel, so their order must follow its
// enumerators.
constexpr SlapPopKernelFunctions kernels[] = {
    { evolveScalar, contactScalar },
    { evolveAvx2, contactAvx2 },
    { evolveAvx512, contactAvx512 },
};
} // namespace

const SlapPopKernelFunctions& slapPopKernelFunctions (ModeKernel kernel) noexcept { return kernels[(int) kernel]; }

} // namespace pg
