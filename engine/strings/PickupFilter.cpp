#include "engine/strings/PickupFilter.h"
#include "engine/strings/StringPhysics.h"

#include <algorithm>

namespace pg
{

// Bilinear transform of R_L / (Lc C R_L s^2 + (Lc + R R_L C) s + R + R_L):
// the coil's resistance and inductance in series, its capacitance across the load.
void PickupFilter::design (int pickupType, double sampleRate) noexcept
{
    const auto& t = pickupTypeData (pickupType);
    const double k = 2.0 * sampleRate;
    const double r = t.resistance, lc = t.inductance, c = t.capacitance, rl = t.load;
    const double g = rl * lc * c;
    const double e = (r * rl * c + lc) * k;
    const double a0 = e + k * k * g + (r + rl);
    targetB0 = pickupType == PickupType::off ? 0.0 : rl / a0;
    targetB1 = 2.0 * targetB0;
    targetB2 = targetB0;
    targetA1 = (2.0 * (r + rl) - 2.0 * g * k * k) / a0;
    targetA2 = (k * k * g - e + (r + rl)) / a0;
}

void PickupFilter::resetToTargets() noexcept
{
    b0 = targetB0; b1 = targetB1; b2 = targetB2; a1 = targetA1; a2 = targetA2;
    s1 = s2 = 0.0;
}

} // namespace pg
