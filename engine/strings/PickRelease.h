#pragma once

#include "engine/common/Units.h"

#include <algorithm>
#include <cmath>

namespace pg
{

// The pick letting go of the string after the pluck.
struct PickRelease
{
    double pickReleaseLength = 0.0, pickReleaseElapsed = 0.0, fastReleaseLength = 0.0, fastReleaseShare = 0.0;

    bool holding() const noexcept { return pickReleaseElapsed < pickReleaseLength; }
    void finish() noexcept { pickReleaseElapsed = pickReleaseLength; }
    // The share of each mode's pluck amplitude the pick holds at this sample
    // (0 once it has let go); the release moves on by one sample.
    double advanceHeldShare() noexcept
    {
        if (! holding())
            return 0.0;
        const double L = pickReleaseLength, el = pickReleaseElapsed;
        const double w = std::min ((el + 1.0) / L, 1.0);
        const double a0 = el / L;
        double h = (1.0 + std::cos ((w + a0) * units::pi / 2.0)) / 2.0;
        const double c = fastReleaseShare;
        if (c > 0.0)
            h = (el + 0.5) < fastReleaseLength
                    ? h * (1.0 - c) + c * (1.0 + std::cos (units::pi * (el + 0.5) / fastReleaseLength)) / 2.0
                    : h * (1.0 - c);
        pickReleaseElapsed += 1.0;
        return h;
    }
};

} // namespace pg
