/*
 * Ramps a stereo signal linearly between full gain and silence, turning at a sample-exact point
 * inside a block. setBypassed stores the wish in requested with a countdown; process spends the
 * countdown, then copies the wish to applied, which alone steers the gain. prepare sets the ramp's
 * step for the rate.
 */
#include "processor/BypassFade.h"

#include <algorithm>
#include <cmath>

namespace pg
{

void BypassFade::prepare (double sampleRate) noexcept
{
    // Whole samples, at least one: 44100 Hz gives floor (220.5) = 220, a step of 1/220.
    step = 1.0f / (float) std::max (1.0, std::floor (fadeSeconds * sampleRate));
    gain = 1.0f;
    requested = applied = false;
    delayRemaining = 0;
}

void BypassFade::setBypassed (bool bypassed, int delaySamples) noexcept
{
    if (bypassed == requested)
        return;
    requested = bypassed;
    if (requested == applied || delaySamples <= 0)
    {
        applied = requested;
        delayRemaining = 0;
    }
    else
    {
        delayRemaining = delaySamples;
    }
}

void BypassFade::process (float* left, float* right, int numSamples) noexcept
{
    int i = 0;
    while (i < numSamples)
    {
        const float target = applied ? 0.0f : 1.0f;
        // Samples up to the pending change, or all that are left.
        const int run = delayRemaining > 0 ? std::min (delayRemaining, numSamples - i) : numSamples - i;

        if (gain == target)
        {
            if (gain == 0.0f)
            {
                std::fill (left + i, left + i + run, 0.0f);
                std::fill (right + i, right + i + run, 0.0f);
            }
            i += run;
        }
        else
        {
            for (const int end = i + run; i < end; ++i)
            {
                // The clamp lands gain exactly on 0 or 1 despite rounding, which the equality test
                // above relies on.
                gain = applied ? std::max (0.0f, gain - step) : std::min (1.0f, gain + step);
                left[i] *= gain;
                right[i] *= gain;
            }
        }

        // With 100 samples pending, a 256-sample block runs as 100 and then 156.
        if (delayRemaining > 0 && (delayRemaining -= run) == 0)
            applied = requested;
    }
}

} // namespace pg
