#include "engine/fx/ComplexFft.h"

#include <cassert>
#include <cmath>

namespace pg
{

namespace
{
constexpr double pi = 3.14159265358979323846;

[[maybe_unused]] bool isPowerOfTwo (int n) noexcept { return n > 0 && (n & (n - 1)) == 0; }

int log2Of (int n) noexcept
{
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    return bits;
}
} // namespace

ComplexFft::ComplexFft (int n)
    : size (n), twiddleRe ((std::size_t) n), twiddleIm ((std::size_t) n), re ((std::size_t) n), im ((std::size_t) n)
{
    assert (isPowerOfTwo (n));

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

    // Forward twiddles exp(-i pi j / h), rounded once from double precision.
    for (int h = 1; h < n; h *= 2)
        for (int j = 0; j < h; ++j)
        {
            const double angle = pi * j / h;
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
    if (size < 4)
    {
        loadSmall (in);
        return;
    }

    loadFirstTwoStages (in, inverse);
    // The inverse is the forward transform with real and imaginary parts swapped
    // on the way in and out; the loads above already apply its +i twiddle.
    if (inverse)
        runStages (im.data(), re.data());
    else
        runStages (re.data(), im.data());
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
} // namespace

void ComplexFft::runStages (float* realPart, float* imagPart) const noexcept
{
    for (int h = 4; h < size; h *= 2)
        for (int k = 0; k < size; k += 2 * h)
            butterflies (realPart + k, imagPart + k, realPart + k + h, imagPart + k + h, twiddleRe.data() + h,
                         twiddleIm.data() + h, h);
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
