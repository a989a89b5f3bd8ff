#pragma once

#include <algorithm>
#include <cmath>

namespace pg
{

// Tension modulation: the pitch rise the vibration's energy gives.
struct VoiceTension
{
    double tensionRise = 0.0, tensionRiseTarget = 0.0, tensionModulation = 0.0, tensionSmoothing = 0.0;
    int energyCountdown = 0; // samples until the next modal-energy sum

    static constexpr int energyInterval = 16; // samples from one modal-energy sum to the next
    static constexpr double maxRiseSquare = 0.0609; // caps the rise at sqrt (1.0609) - 1, about 3 %

    void setModulation (double modulation, double smoothing) noexcept
    {
        tensionModulation = modulation;
        tensionSmoothing = smoothing;
    }
    void start (double rise) noexcept { tensionRise = tensionRiseTarget = rise; }
    // A restruck string's rise goes on from the voice it continues, towards target.
    void continueFrom (double rise, double target) noexcept
    {
        tensionRise = rise;
        tensionRiseTarget = target;
    }
    // One sample: on an energy pass the target follows the modes' energy; the
    // rise moves towards the target.
    void advance (bool pass, double energy) noexcept
    {
        if (pass)
            energyPass (energy);
        else
            countDown();
        tensionRise = risen (tensionRise);
    }
    // The modal-energy sum: the target follows it; the next sum falls energyInterval samples on.
    void energyPass (double energy) noexcept
    {
        tensionRiseTarget = riseFor (energy);
        energyCountdown = energyInterval - 1;
    }
    void countDown() noexcept { --energyCountdown; }
    // The rise the string's tension takes at this modal energy.
    double riseFor (double energy) const noexcept
    {
        return std::sqrt (1.0 + std::min (energy * tensionModulation, maxRiseSquare)) - 1.0;
    }
    double risen (double rise) const noexcept { return rise + (tensionRiseTarget - rise) * tensionSmoothing; }
};

} // namespace pg
