#include "engine/fx/ComplexFft.h"

#include "engine/common/Units.h"

#include <cmath>
#include <stdexcept>

namespace pg
{

namespace
{

int log2Of (int n) noexcept
{
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    return bits;
}
} // namespace

// The transforms index their tables by powers of two: any other size would read
// and write past them, so it is refused when the object is made.
int ComplexFft::checkedSize (int n)
{
    if (n <= 0 || (n & (n - 1)) != 0)
        throw std::invalid_argument ("FFT size must be a power of two");
    return n;
}

ComplexFft::ComplexFft (int n)
    : size (checkedSize (n)), twiddleRe ((std::size_t) n), twiddleIm ((std::size_t) n), re ((std::size_t) n), im ((std::size_t) n)
{
    if (n >= 4)
    {
        const int bits = log2Of (n) - 2;
        quarterReversed.resize ((std::size_t) (n / 4));
        for (int i = 0; i < n / 4; ++i)
        {
            int r = 0;
            for (int b = 0; b < bits; ++b)
                r |= ((i >> b) & 1) << (bits - 1 - b);
            quarterReversed[(std::size_t) i] = r;
        }
    }

    // After the first two, the stages run two at a time while a pair fits, then
    // one at a time.
    int group = 4;
    for (; 4 * group <= n; group *= 4)
        stageGroups.push_back (group);
    for (; group < n; group *= 2)
        stageGroups.push_back (-group);

    // Forward twiddles exp(-i pi j / h), rounded once from double precision.
    for (int h = 1; h < n; h *= 2)
        for (int j = 0; j < h; ++j)
        {
            const double angle = units::pi * j / h;
            twiddleRe[(std::size_t) (h + j)] = (float) std::cos (angle);
            twiddleIm[(std::size_t) (h + j)] = (float) -std::sin (angle);
        }
}

void ComplexFft::transform (const float* in, float* out, bool inverse) noexcept
{
    load (in, inverse);
    store (out);
}

void ComplexFft::load (const float* in, bool inverse) noexcept
{
    for (int step = 0; step < loadSteps(); ++step)
        loadStep (in, inverse, step);
}

void ComplexFft::loadStep (const float* in, bool inverse, int step) noexcept
{
    if (step == 0)
    {
        if (size < 4)
            loadSmall (in);
        else
            loadFirstTwoStages (in, inverse);
        return;
    }

    // The inverse is the forward transform with real and imaginary parts swapped
    // on the way in and out; the first step already applies its +i twiddle.
    if (inverse)
        runStageGroup (step - 1, im.data(), re.data());
    else
        runStageGroup (step - 1, re.data(), im.data());
}

void ComplexFft::loadSmall (const float* in) noexcept
{
    // Sizes 1 and 2 are the same either way: a copy, or a sum and a difference.
    if (size == 1)
    {
        re[0] = in[0];
        im[0] = in[1];
        return;
    }
    re[0] = in[0] + in[2];
    im[0] = in[1] + in[3];
    re[1] = in[0] - in[2];
    im[1] = in[1] - in[3];
}

void ComplexFft::loadFirstTwoStages (const float* in, bool inverse) noexcept
{
    // Output group g of four holds inputs r, r + n/2, r + n/4, r + 3n/4 (r the
    // reversed g) after the two stages whose twiddles are 1 and -i (+i inverse).
    const int half = size / 2, quarter = size / 4;
    const float sign = inverse ? -1.0f : 1.0f;
    float* __restrict outRe = re.data();
    float* __restrict outIm = im.data();

    for (int g = 0; g < quarter; ++g)
    {
        const float* x0 = in + 2 * quarterReversed[(std::size_t) g];
        const float* x1 = x0 + 2 * half;
        const float* x2 = x0 + 2 * quarter;
        const float* x3 = x2 + 2 * half;

        const float s01r = x0[0] + x1[0], s01i = x0[1] + x1[1];
        const float d01r = x0[0] - x1[0], d01i = x0[1] - x1[1];
        const float s23r = x2[0] + x3[0], s23i = x2[1] + x3[1];
        // (x2 - x3) times -i, or +i for the inverse.
        const float t23r = sign * (x2[1] - x3[1]), t23i = sign * (x3[0] - x2[0]);

        float* r = outRe + 4 * g;
        float* i = outIm + 4 * g;
        r[0] = s01r + s23r;
        i[0] = s01i + s23i;
        r[1] = d01r + t23r;
        i[1] = d01i + t23i;
        r[2] = s01r - s23r;
        i[2] = s01i - s23i;
        r[3] = d01r - t23r;
        i[3] = d01i - t23i;
    }
}

namespace
{
// One stage's butterflies for one block: a and b are the block's two halves.
void butterflies (float* __restrict ar, float* __restrict ai, float* __restrict br, float* __restrict bi,
                  const float* __restrict wr, const float* __restrict wi, int h) noexcept
{
    for (int j = 0; j < h; ++j)
    {
        const float tr = br[j] * wr[j] - bi[j] * wi[j];
        const float ti = br[j] * wi[j] + bi[j] * wr[j];
        br[j] = ar[j] - tr;
        bi[j] = ai[j] - ti;
        ar[j] = ar[j] + tr;
        ai[j] = ai[j] + ti;
    }
}

// The stages of half-lengths h and 2h over one block of 4h points, quarters q0 to
// q3 (real parts r, imaginary i): first on the pairs (q0, q1) and (q2, q3) with
// twiddles w, then on (q0, q2) with u and (q1, q3) with v. Every array is its own
// parameter so the compiler knows they do not overlap and vectorises the loop.
void twoStages (float* __restrict r0, float* __restrict r1, float* __restrict r2, float* __restrict r3,
                float* __restrict i0, float* __restrict i1, float* __restrict i2, float* __restrict i3,
                const float* __restrict wr, const float* __restrict wi, const float* __restrict ur,
                const float* __restrict ui, const float* __restrict vr, const float* __restrict vi, int h) noexcept
{
    for (int j = 0; j < h; ++j)
    {
        const float t1r = r1[j] * wr[j] - i1[j] * wi[j], t1i = r1[j] * wi[j] + i1[j] * wr[j];
        const float t3r = r3[j] * wr[j] - i3[j] * wi[j], t3i = r3[j] * wi[j] + i3[j] * wr[j];
        const float b0r = r0[j] + t1r, b0i = i0[j] + t1i, b1r = r0[j] - t1r, b1i = i0[j] - t1i;
        const float b2r = r2[j] + t3r, b2i = i2[j] + t3i, b3r = r2[j] - t3r, b3i = i2[j] - t3i;

        const float t2r = b2r * ur[j] - b2i * ui[j], t2i = b2r * ui[j] + b2i * ur[j];
        const float t4r = b3r * vr[j] - b3i * vi[j], t4i = b3r * vi[j] + b3i * vr[j];
        r0[j] = b0r + t2r;
        i0[j] = b0i + t2i;
        r2[j] = b0r - t2r;
        i2[j] = b0i - t2i;
        r1[j] = b1r + t4r;
        i1[j] = b1i + t4i;
        r3[j] = b1r - t4r;
        i3[j] = b1i - t4i;
    }
}
} // namespace

void ComplexFft::runStageGroup (int group, float* realPart, float* imagPart) const noexcept
{
    const float* wr = twiddleRe.data();
    const float* wi = twiddleIm.data();
    const int first = stageGroups[(std::size_t) group];
    if (first > 0)
    {
        // Two stages at once, each block's quarters loaded once for both.
        const int h = first;
        for (int k = 0; k < size; k += 4 * h)
        {
            float* blockRe = realPart + k;
            float* blockIm = imagPart + k;
            twoStages (blockRe, blockRe + h, blockRe + 2 * h, blockRe + 3 * h, blockIm, blockIm + h, blockIm + 2 * h,
                       blockIm + 3 * h, wr + h, wi + h, wr + 2 * h, wi + 2 * h, wr + 3 * h, wi + 3 * h, h);
        }
        return;
    }
    const int h = -first;
    for (int k = 0; k < size; k += 2 * h)
        butterflies (realPart + k, imagPart + k, realPart + k + h, imagPart + k + h, wr + h, wi + h, h);
}

void ComplexFft::store (float* out) const noexcept
{
    const float* __restrict r = re.data();
    const float* __restrict i = im.data();
    float* __restrict o = out;
    for (int k = 0; k < size; ++k)
    {
        o[2 * k] = r[k];
        o[2 * k + 1] = i[k];
    }
}

} // namespace pg
