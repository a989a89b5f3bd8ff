/*
 * Computes the filter's coefficients and clears its state, each without touching the other.
 */
#include "engine/fx/BiquadFilter.h"

#include "engine/common/Units.h"

#include <algorithm>
#include <cmath>

namespace pg
{

void BiquadFilter::setButterworth (double sampleRate, double cutoff, bool highPass) noexcept
{
    // Keeps the cutoff below half the sample rate: at 48000 Hz it stops at 21600.
    const double f = std::clamp (cutoff, 5.0, 0.45 * sampleRate);
    const double w = units::twoPi * f / sampleRate;
    const double cosW = std::cos (w);
    const double alpha = std::sin (w) / std::sqrt (2.0);
    const double n = 1.0 / (1.0 + alpha);
    const double b0d = (highPass ? (1.0 + cosW) : (1.0 - cosW)) * 0.5 * n;

    b0 = (float) b0d;
    // The sign puts the filter's double zero at 0 Hz for a high-pass.
    b1 = (float) (highPass ? -2.0 * b0d : 2.0 * b0d);
    b2 = (float) b0d;
    a1 = (float) (-2.0 * cosW * n);
    a2 = (float) ((1.0 - alpha) * n);
}

void BiquadFilter::reset() noexcept
{
    s1[0] = s1[1] = s2[0] = s2[1] = 0.0f;
}

} // namespace pg
