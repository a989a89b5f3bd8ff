#include "engine/fx/RealFft.h"

#include "engine/common/Units.h"

#include <array>
#include <cmath>

namespace pg
{

namespace
{
// Bins 1 to m - 1 of the inverse's half-size input (see RealFft::inverse), from
// the bins split into real and imaginary arrays so the loop vectorises.
void unsplit (const float* __restrict xr, const float* __restrict xi, const float* __restrict wr,
              const float* __restrict wi, float* __restrict p, int m) noexcept
{
    for (int k = 1; k < m; ++k)
    {
        const float ar = xr[k], ai = xi[k];
        const float br = xr[m - k], bi = -xi[m - k];
        const float sr = ar + br, si = ai + bi;
        const float dr = ar - br, di = ai - bi;
        // conj of the root times the difference
        const float tr = wr[k] * dr + wi[k] * di;
        const float ti = wr[k] * di - wi[k] * dr;
        p[2 * k] = sr - ti;
        p[2 * k + 1] = si + tr;
    }
}

void deinterleave (const float* __restrict x, float* __restrict re, float* __restrict im, int count) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        re[k] = x[2 * k];
        im[k] = x[2 * k + 1];
    }
}
constexpr int maxLog2Size = 31;
thread_local std::array<std::uint64_t, maxLog2Size + 1> transformCounts {};
} // namespace

std::uint64_t RealFft::transformsRun (int log2Size) noexcept
{
    return log2Size >= 0 && log2Size <= maxLog2Size ? transformCounts[(std::size_t) log2Size] : 0;
}

void RealFft::count() const noexcept { ++transformCounts[(std::size_t) log2Size]; }

RealFft::RealFft (int n)
    : size (ComplexFft::checkedSize (n)), half (n > 1 ? n / 2 : 1), rootRe ((std::size_t) (n / 2 + 1)), rootIm ((std::size_t) (n / 2 + 1)),
      binRe ((std::size_t) (n / 2 + 1)), binIm ((std::size_t) (n / 2 + 1)), packed ((std::size_t) (n > 1 ? n : 2))
{
    while ((1 << log2Size) < n)
        ++log2Size;
    for (int k = 0; k <= n / 2; ++k)
    {
        const double angle = units::twoPi * k / n;
        rootRe[(std::size_t) k] = (float) std::cos (angle);
        rootIm[(std::size_t) k] = (float) -std::sin (angle);
    }
}

// With z[j] = x[2j] + i x[2j+1] and Z its m = n/2 point transform, the even and
// odd halves' spectra are E[k] = (Z[k] + conj Z[m-k]) / 2 and
// O[k] = (Z[k] - conj Z[m-k]) / 2i, and X[k] = E[k] + exp(-2 pi i k/n) O[k].
void RealFft::forward (const float* in, float* out) noexcept
{
    for (int step = 0; step < steps(); ++step)
        forwardStep (in, out, step);
}

void RealFft::forwardStep (const float* in, float* out, int step) noexcept
{
    if (size == 1)
    {
        count();
        out[0] = in[0];
        out[1] = 0.0f;
        return;
    }

    if (step < half.loadSteps())
    {
        half.loadStep (in, false, step);
        return;
    }

    count();
    const int m = size / 2;
    const float* __restrict zr = half.real();
    const float* __restrict zi = half.imag();
    const float* __restrict wr = rootRe.data();
    const float* __restrict wi = rootIm.data();
    float* __restrict o = out;

    const float dcRe = zr[0], dcIm = zi[0];
    for (int k = 1; k < m; ++k)
    {
        const float ar = zr[k], ai = zi[k];
        const float br = zr[m - k], bi = -zi[m - k];
        const float er = 0.5f * (ar + br), ei = 0.5f * (ai + bi);
        const float orr = 0.5f * (ai - bi), oi = 0.5f * (br - ar);
        o[2 * k] = er + wr[k] * orr - wi[k] * oi;
        o[2 * k + 1] = ei + wr[k] * oi + wi[k] * orr;
    }
    o[0] = dcRe + dcIm;
    o[1] = 0.0f;
    o[2 * m] = dcRe - dcIm;
    o[2 * m + 1] = 0.0f;
}

// The reverse of the split above, without its halves: Z[k] = (X[k] + conj X[m-k])
// + i exp(+2 pi i k/n) (X[k] - conj X[m-k]) is 2 Z, and the unnormalised inverse of
// size m scales it by m again, n in all.
void RealFft::inverse (const float* in, float* out) noexcept
{
    for (int step = 0; step < steps(); ++step)
        inverseStep (in, out, step);
}

void RealFft::inverseStep (const float* in, float* out, int step) noexcept
{
    if (size == 1)
    {
        count();
        out[0] = in[0];
        return;
    }

    if (step == 0)
    {
        const int m = size / 2;
        packed[0] = in[0] + in[2 * m];
        packed[1] = in[0] - in[2 * m];
        deinterleave (in, binRe.data(), binIm.data(), m);
        unsplit (binRe.data(), binIm.data(), rootRe.data(), rootIm.data(), packed.data(), m);
    }
    if (step < half.loadSteps())
    {
        half.loadStep (packed.data(), true, step);
        return;
    }

    count();
    half.store (out);
}

} // namespace pg
