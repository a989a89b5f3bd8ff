/*
 * Checks ComplexFft and RealFft against a direct sum computed in double precision, then checks
 * juce::dsp::FFT against those two classes bit for bit. The size-parameterised tests feed
 * repeatable noise through each transform, both in place and out of place, and hand the result to
 * a shared comparison whose tolerance follows the input's size and energy. Complex data travels as
 * interleaved floats, real part first. Neither direction is normalised here, so a forward and
 * inverse pair scales by the size. JUCE's inverse does divide by the size, which is why its
 * comparisons rescale ours first.
 */
#include "AllocationCounter.h"

#include "engine/fx/ComplexFft.h"
#include "engine/fx/RealFft.h"
#include "engine/common/Units.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

namespace pg
{
namespace
{
using Spectrum = std::vector<std::complex<double>>;

// Deterministic values in [-1, 1) that differ in every element.
std::vector<float> noise (int count, unsigned seed)
{
    std::vector<float> v ((std::size_t) count);
    unsigned s = seed * 2654435761u + 12345u;
    for (auto& x : v)
    {
        s = s * 1664525u + 1013904223u;
        // The shift keeps 24 bits, which a float holds exactly. The largest, 16777215, gives
        // 16777215 / 8388608 - 1 = 0.99999988, so 1.0 is never reached.
        x = (float) (s >> 8) / 8388608.0f - 1.0f;
    }
    return v;
}

// The indices checked against the direct transform: all of them up to 512
// points, else 512 spread over the whole range (997 is odd, so they differ).
std::vector<int> checkedIndices (int n)
{
    std::vector<int> k;
    // Real spectra pass the odd count n / 2 + 1, such as 1025 for 2048 points. 997 is prime, so
    // indices still differ there as long as the count is no multiple of 997. With 1025, i = 2
    // gives 1994 % 1025 = 969.
    for (int i = 0; i < std::min (n, 512); ++i)
        k.push_back ((int) (((long long) i * 997) % n));
    return k;
}

// Element k of the direct, double-precision, unnormalised transform of x.
std::complex<double> directBin (const std::vector<std::complex<double>>& x, int k, double sign)
{
    const auto n = (long long) x.size();
    std::complex<double> sum = 0.0;
    for (long long j = 0; j < n; ++j)
    {
        // Reducing j * k modulo n keeps the angle within one turn, where cos and sin lose least.
        // The product needs 64 bits: for n = 65536, j = k = 65535 gives 4294836225, which reduces
        // to 1.
        const double angle = sign * units::twoPi * (double) ((j * k) % n) / (double) n;
        sum += x[(std::size_t) j] * std::complex<double> (std::cos (angle), std::sin (angle));
    }
    return sum;
}

// Rounding error grows with the number of stages and with the signal's energy.
double tolerance (const std::vector<std::complex<double>>& x)
{
    double energy = 0.0;
    for (auto v : x)
        energy += std::norm (v);
    // The + 1 keeps the bound above zero for a single point, where log2 is 0. For 4096 real noise
    // samples the energy is near 4096 / 3, so the bound is about 4e-7 * 13 * 37 = 1.9e-4.
    return 4.0e-7 * (std::log2 ((double) x.size()) + 1.0) * std::sqrt (energy);
}

std::vector<std::complex<double>> asComplex (const std::vector<float>& interleaved)
{
    std::vector<std::complex<double>> c (interleaved.size() / 2);
    for (std::size_t i = 0; i < c.size(); ++i)
        c[i] = { interleaved[2 * i], interleaved[2 * i + 1] };
    return c;
}

// The input x is always complex; realOut only describes out, which then holds one float per
// element instead of a pair. A failing ASSERT leaves this helper but not the calling test, so the
// caller's remaining passes still run.
void expectMatches (const std::vector<std::complex<double>>& x, const float* out, int count, double sign,
                    bool realOut)
{
    const double tol = tolerance (x);
    for (int k : checkedIndices (count))
    {
        const auto want = directBin (x, k, sign);
        const std::complex<double> got (out[realOut ? k : 2 * k], realOut ? 0.0 : out[2 * k + 1]);
        ASSERT_NEAR (got.real(), want.real(), tol) << "element " << k;
        // With realOut both sides are 0, so the imaginary part is not tested. The direct sum's own
        // would be only rounding residue, as its spectrum is Hermitian.
        ASSERT_NEAR (got.imag(), realOut ? 0.0 : want.imag(), tol) << "element " << k;
    }
}

// The parameter is the transform size in points. The fixture holds no state, so each test builds
// its own transform.
class FftSize : public ::testing::TestWithParam<int>
{
};

TEST_P (FftSize, ComplexTransformsMatchTheDirectSum)
{
    const int n = GetParam();
    ComplexFft fft (n);
    const auto in = noise (2 * n, 1);
    const auto x = asComplex (in);

    for (bool inverse : { false, true })
        for (bool inPlace : { false, true })
        {
            SCOPED_TRACE (::testing::Message() << (inverse ? "inverse" : "forward") << (inPlace ? ", in place" : ""));
            // Filling out with 99 makes an element the transform never wrote stand out. data is
            // copied afresh each pass because the in-place run overwrites it.
            std::vector<float> out (in.size(), 99.0f), data = in;
            if (inPlace)
                fft.transform (data.data(), data.data(), inverse);
            else
                fft.transform (in.data(), out.data(), inverse);
            expectMatches (x, inPlace ? data.data() : out.data(), n, inverse ? 1.0 : -1.0, false);
        }
}

TEST_P (FftSize, RealForwardMatchesTheDirectSum)
{
    const int n = GetParam();
    RealFft fft (n);
    const auto in = noise (n, 2);
    std::vector<std::complex<double>> x (in.begin(), in.end());

    for (bool inPlace : { false, true })
    {
        SCOPED_TRACE (inPlace ? "in place" : "out of place");
        std::vector<float> out ((std::size_t) (n + 2), 99.0f), data = in;
        // A spectrum of n / 2 + 1 bins takes n + 2 floats, two more than the signal: 8 samples
        // become 5 bins in 10 floats. The in-place buffer must therefore grow before the call.
        data.resize ((std::size_t) (n + 2), 99.0f);
        fft.forward (inPlace ? data.data() : in.data(), inPlace ? data.data() : out.data());
        const float* bins = inPlace ? data.data() : out.data();
        expectMatches (x, bins, n / 2 + 1, -1.0, false);
        // DC and Nyquist are real, exactly.
        EXPECT_EQ (bins[1], 0.0f);
        EXPECT_EQ (bins[2 * (n / 2) + 1], 0.0f);
    }
}

TEST_P (FftSize, RealInverseMatchesTheDirectSumOfTheHermitianSpectrum)
{
    const int n = GetParam();
    RealFft fft (n);
    // Half a spectrum whose DC and Nyquist carry imaginary parts, which must be
    // ignored as if they were zero.
    auto in = noise (n + 2, 3);
    // The direct sum needs all n bins, so the upper half is filled with conjugates. For n = 8, bin
    // 3 also sets bin 5, while bins 0 and 4 map to themselves and must be real to survive the
    // conjugation.
    std::vector<std::complex<double>> full ((std::size_t) n);
    for (int k = 0; k <= n / 2; ++k)
    {
        const bool realBin = k == 0 || 2 * k == n;
        full[(std::size_t) k] = { in[(std::size_t) (2 * k)], realBin ? 0.0 : in[(std::size_t) (2 * k + 1)] };
        full[(std::size_t) ((n - k) % n)] = std::conj (full[(std::size_t) k]);
    }

    for (bool inPlace : { false, true })
    {
        SCOPED_TRACE (inPlace ? "in place" : "out of place");
        std::vector<float> out ((std::size_t) n, 99.0f), data = in;
        fft.inverse (inPlace ? data.data() : in.data(), inPlace ? data.data() : out.data());
        expectMatches (full, inPlace ? data.data() : out.data(), n, 1.0, true);
    }
}

TEST_P (FftSize, RealRoundTripScalesByTheSize)
{
    const int n = GetParam();
    RealFft fft (n);
    const auto in = noise (n, 4);
    std::vector<float> data = in;
    data.resize ((std::size_t) (n + 2));
    fft.forward (data.data(), data.data());
    fft.inverse (data.data(), data.data());

    double energy = 0.0;
    for (float v : in)
        energy += (double) v * v;
    // The inverse works on a spectrum whose energy is n times the signal's, hence energy * n. The
    // final factor of 2 allows for two transforms in a row.
    const double tol = 4.0e-7 * (std::log2 ((double) n) + 1.0) * std::sqrt (energy * n) * 2.0;
    for (int j = 0; j < n; ++j)
        ASSERT_NEAR (data[(std::size_t) j], (double) n * in[(std::size_t) j], tol) << "sample " << j;
}

TEST (FftSizes, OnlyPowersOfTwoAreAccepted)
{
    // Covers zero, a negative power of two, odd and even non-powers, and one past a valid size.
    // One point is valid and is among the sizes instantiated below.
    for (int n : { 0, -4, 3, 6, 12, 4097 })
    {
        EXPECT_THROW (ComplexFft { n }, std::invalid_argument) << n;
        EXPECT_THROW (RealFft { n }, std::invalid_argument) << n;
    }
}

INSTANTIATE_TEST_SUITE_P (PowersOfTwo, FftSize,
                          ::testing::Values (1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 2048, 4096, 8192, 65536),
                          [] (const auto& testCase) { return std::to_string (testCase.param) + "Points"; });

// juce::dsp::FFT must give exactly what our transforms give: JUCE's own
// fallback engine rounds differently, so equal bits show it runs ours.
TEST (JuceFft, RunsOurTransformsBitForBit)
{
    for (int order : { 0, 1, 2, 3, 8, 12, 13 })
    {
        SCOPED_TRACE (::testing::Message() << "order " << order);
        const int n = 1 << order;
        juce::dsp::FFT juceFft (order);
        RealFft real (n);
        ComplexFft complex (n);
        // n is a power of two, so 1 / n is exact and scaling by it adds no rounding of its own for
        // normal floats. That is what lets the scaled results be compared by their bits.
        const float scale = 1.0f / (float) n;

        const auto signal = noise (2 * n, 5);

        if (order > 0) // JUCE leaves a one-point real transform alone
        {
            auto viaJuce = signal, ours = signal;
            juceFft.performRealOnlyForwardTransform (viaJuce.data(), true);
            real.forward (ours.data(), ours.data());
            // Only bins 0 to n / 2 are compared, as JUCE was asked for the non-negative
            // frequencies alone. For one point, n + 2 floats would also run past the 2 * n in the
            // buffer.
            EXPECT_EQ (std::memcmp (viaJuce.data(), ours.data(), sizeof (float) * (std::size_t) (n + 2)), 0);
        }
        {
            auto viaJuce = signal, ours = signal;
            // The inverse starts from the noise rather than from the forward result, so the two
            // directions are checked independently.
            juceFft.performRealOnlyInverseTransform (viaJuce.data());
            real.inverse (ours.data(), ours.data());
            for (int j = 0; j < n; ++j)
                ours[(std::size_t) j] *= scale;
            EXPECT_EQ (std::memcmp (viaJuce.data(), ours.data(), sizeof (float) * (std::size_t) n), 0);
        }
        for (bool inverse : { false, true })
        {
            std::vector<juce::dsp::Complex<float>> viaJuce ((std::size_t) n);
            std::vector<float> ours ((std::size_t) (2 * n));
            // The cast is valid because std::complex<float> is laid out as two adjacent floats,
            // real then imaginary.
            juceFft.perform (reinterpret_cast<const juce::dsp::Complex<float>*> (signal.data()), viaJuce.data(), inverse);
            complex.transform (signal.data(), ours.data(), inverse);
            if (inverse)
                for (auto& v : ours)
                    v *= scale;
            EXPECT_EQ (std::memcmp (viaJuce.data(), ours.data(), sizeof (float) * ours.size()), 0)
                << (inverse ? "inverse" : "forward");
        }
    }
}

TEST (JuceFft, TransformsAllocateNothing)
{
    constexpr int order = 12, n = 1 << order;
    juce::dsp::FFT fft (order);
    auto data = noise (2 * n, 6);
    std::vector<juce::dsp::Complex<float>> out ((std::size_t) n);

    // The engine and both buffers are built before the counter, so their allocations fall outside
    // the measured stretch. The last call also covers the in-place complex path.
    const test::ScopedAllocationCount counter;
    fft.performRealOnlyForwardTransform (data.data());
    fft.performRealOnlyInverseTransform (data.data());
    fft.perform (reinterpret_cast<const juce::dsp::Complex<float>*> (data.data()), out.data(), false);
    fft.perform (out.data(), out.data(), true);
    EXPECT_EQ (counter.count(), 0u);
}

} // namespace
} // namespace pg
