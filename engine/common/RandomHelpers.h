#pragma once

#include "engine/common/Units.h"

#include <cstdint>

namespace pg
{

// The engine's small generators: one xorshift32 step, and a 32-bit mixing
// hash that never returns 0 (so its result can seed a xorshift32 state).
inline std::uint32_t xorshift32 (std::uint32_t x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// The mixing hash; a result of 0 becomes zeroReplacement, so it can seed a xorshift32 state.
inline std::uint32_t lowbias32 (std::uint32_t x, std::uint32_t zeroReplacement = 0xa341316cu) noexcept
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x == 0 ? zeroReplacement : x;
}

// Top 24 bits of a random word as a fraction in [0, 1).
inline double unitFromBits (std::uint32_t x) noexcept
{
    return (double) (x >> 8) / 16777216.0;
}

} // namespace pg
