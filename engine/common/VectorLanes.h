#pragma once

#include <cmath>
#include <cstring>

// Vectors wider than the build's baseline pass only between inlined helpers
// inside functions compiled for the matching instruction set.
#pragma GCC diagnostic ignored "-Wpsabi"

// Functions compiled for one instruction set; the caller checks the processor
// first (isModeKernelSupported).
#define PG_TARGET_AVX2 __attribute__ ((target ("avx2,fma")))
#define PG_TARGET_AVX512 __attribute__ ((target ("avx512f,avx512dq,avx512vl,avx512bw,avx2,fma,prefer-vector-width=512")))
// Helpers that must disappear into their instruction set's caller.
#define PG_LANES_INLINE __attribute__ ((always_inline)) inline

namespace pg
{

// W doubles in one vector, and the integers of the same size; W = 1 is plain scalar code.
template <int W>
struct VectorOf;
template <>
struct VectorOf<1>
{
    using V = double;
    using I = long long;
};
template <>
struct VectorOf<4>
{
    typedef double V __attribute__ ((vector_size (32)));
    typedef long long I __attribute__ ((vector_size (32)));
};
template <>
struct VectorOf<8>
{
    typedef double V __attribute__ ((vector_size (64)));
    typedef long long I __attribute__ ((vector_size (64)));
};

// Loads, stores and reductions of W-double vectors for the mode kernels.
template <int W>
struct Lanes
{
    using V = typename VectorOf<W>::V;
    using I = typename VectorOf<W>::I;

    PG_LANES_INLINE static V load (const double* p) noexcept
    {
        V v;
        std::memcpy (&v, p, sizeof (V));
        return v;
    }
    PG_LANES_INLINE static void store (double* p, V v) noexcept { std::memcpy (p, &v, sizeof (V)); }
    PG_LANES_INLINE static V splat (double x) noexcept { return V {} + x; }
    // |v| by clearing the sign bits (one AND, where a compare-and-select takes three).
    PG_LANES_INLINE static V absolute (V v) noexcept
    {
        if constexpr (W == 1)
            return std::abs (v);
        else
            return (V) ((I) v & (I {} + 0x7fffffffffffffffLL));
    }
    // Pairwise, so that the order of additions is fixed for each width.
    PG_LANES_INLINE static double horizontal (V v) noexcept
    {
        if constexpr (W == 1)
            return v;
        else
        {
            for (int width = W; width > 1; width /= 2)
                for (int i = 0; i < width / 2; ++i)
                    v[i] = v[2 * i] + v[2 * i + 1];
            return v[0];
        }
    }
    // The smaller of each pair of lanes, as std::min (b when b < a, else a).
    PG_LANES_INLINE static V minimum (V a, V b) noexcept { return b < a ? b : a; }
    PG_LANES_INLINE static double smallest (V v) noexcept
    {
        if constexpr (W == 1)
            return v;
        else
        {
            double least = v[0];
            for (int i = 1; i < W; ++i)
                least = v[i] < least ? v[i] : least;
            return least;
        }
    }
    // k, k + 1, ... k + W - 1 as doubles.
    PG_LANES_INLINE static V ramp (int k) noexcept
    {
        if constexpr (W == 1)
            return (double) k;
        else
        {
            V n;
            for (int i = 0; i < W; ++i)
                n[i] = (double) (k + i);
            return n;
        }
    }
};

} // namespace pg
