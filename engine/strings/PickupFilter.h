#pragma once

namespace pg
{

// Second-order resonance of a pickup coil driving its load. A design writes
// only the targets; rendering moves the coefficients in use towards them.
struct PickupFilter
{
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double targetB0 = 0.0, targetB1 = 0.0, targetB2 = 0.0, targetA1 = 0.0, targetA2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    // Writes the targets for a pickup type (6 = off: zero gain) at a sample rate.
    void design (int pickupType, double sampleRate) noexcept;

    // Coefficients in use take the targets; states cleared.
    void resetToTargets() noexcept;

    // One sample: coefficients glide by coefficient, then transposed direct form II.
    double process (double x, double glide) noexcept
    {
        b0 += (targetB0 - b0) * glide;
        b1 += (targetB1 - b1) * glide;
        b2 += (targetB2 - b2) * glide;
        a1 += (targetA1 - a1) * glide;
        a2 += (targetA2 - a2) * glide;
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        if (s1 > -1e-24 && s1 < 1e-24) s1 = 0.0;
        if (s2 > -1e-24 && s2 < 1e-24) s2 = 0.0;
        return y;
    }
};

} // namespace pg
