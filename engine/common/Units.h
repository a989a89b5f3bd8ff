#pragma once

#include <algorithm>
#include <cmath>

// The engine's small shared maths: constants, time spans in samples, one-pole
// smoothing and decay factors, sinc and the fade curve. Each is written the way
// the code it replaced computed it, so that moving a caller here leaves its
// output bit for bit as it was.
namespace pg::units
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;

// A level that falls by ln 1000 nepers has fallen by 60 dB.
inline const double ln1000 = std::log (1000.0);

// The instrument's default output level: 9 dB of headroom below full scale for
// chords and slaps that stack several loud strings.
constexpr float headroomDb = -9.0f;

// Decibels to a linear gain factor.
inline double decibelsToGain (double db) noexcept { return std::pow (10.0, db / 20.0); }

// Whole samples in a span of seconds (truncated, as a length or a countdown).
inline int secondsToSamples (double seconds, double sampleRate) noexcept { return (int) (seconds * sampleRate); }

// Per-sample factor of an exponential decay with time constant `seconds` (falls to 1/e).
inline double onePoleDecay (double seconds, double sampleRate) noexcept { return std::exp (-1.0 / (seconds * sampleRate)); }

// Per-sample step of a one-pole smoother, y += (x - y) * coefficient, with time constant `seconds`.
inline double onePoleCoefficient (double seconds, double sampleRate) noexcept
{
    return 1.0 - onePoleDecay (seconds, sampleRate);
}

// Per-sample factor of a decay that falls by 60 dB in `seconds`.
inline double decayFactorT60 (double seconds, double sampleRate) noexcept
{
    return std::exp (-ln1000 / (seconds * sampleRate));
}

// Below this |x|, sin (x) / x is taken as 1. In doubles sin (x) / x already
// rounds to exactly 1 for |x| below about 2.6e-8, so the threshold only keeps
// x = 0 from dividing by zero and does not change any result.
constexpr double sincThreshold = 1e-9;

inline double sinc (double x) noexcept { return std::abs (x) < sincThreshold ? 1.0 : std::sin (x) / x; }

// Rounds half to even; used where a tie must not always go up.
inline long long roundHalfEven (double x) noexcept
{
    const double lower = std::floor (x);
    const double diff = x - lower;
    auto result = (long long) lower;
    if (diff > 0.5 || (diff == 0.5 && (result % 2) != 0))
        ++result;
    return result;
}

inline double smoothstep (double t) noexcept { return t * t * (3.0 - 2.0 * t); }
inline double clamp01 (double t) noexcept { return t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t); }

// Gain of a fade-out that has `remaining` of `length` samples left: a smoothstep
// from 1 at the start down to exactly 0 on its last sample.
inline double fadeGain (int remaining, int length) noexcept
{
    return smoothstep (clamp01 ((double) remaining / (double) std::max (length - 1, 1)));
}
} // namespace pg::units

namespace pg
{
using units::clamp01;
using units::smoothstep;
} // namespace pg
