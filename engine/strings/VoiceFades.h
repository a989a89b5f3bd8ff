#pragma once

#include "engine/common/Units.h"

namespace pg
{

// Tail and slide-out fades, and the choke that shortens a voice.
struct VoiceFades
{
    int fadeRemaining = 0, fadeLength = 0;
    int releaseFadeRemaining = 0, releaseFadeLength = 0;
    double tailGain = 1.0;
    double chokeMultiplier = 1.0;

    bool fading() const noexcept { return fadeRemaining > 0 || releaseFadeRemaining > 0; }
    void startTailFade (int length) noexcept { fadeLength = fadeRemaining = length; }
    void startReleaseFade (int length) noexcept { releaseFadeLength = releaseFadeRemaining = length; }
    // The voice goes on as a tail: a fade under way is kept as the tail's gain,
    // and the tail fades out over length samples.
    void continueAsTail (int length) noexcept
    {
        if (fadeRemaining > 0)
            tailGain = units::fadeGain (fadeRemaining, fadeLength) * tailGain;
        startTailFade (length);
    }
    // The string held again: no choke, no tail fade.
    void renew() noexcept
    {
        chokeMultiplier = 1.0;
        fadeRemaining = 0;
    }
    // One sample of the tail fade: its gain (1 outside a fade); dies is set on its last sample.
    double stepTailFade (bool& dies) noexcept
    {
        if (fadeRemaining <= 0)
            return 1.0;
        --fadeRemaining;
        dies = fadeRemaining == 0;
        return units::fadeGain (fadeRemaining, fadeLength) * tailGain;
    }
    // One sample of the slide-out fade: its gain (1 outside it); dies is set on its last sample.
    double stepReleaseFade (bool& dies) noexcept
    {
        if (releaseFadeRemaining <= 0)
            return 1.0;
        --releaseFadeRemaining;
        dies = dies || releaseFadeRemaining == 0;
        return units::fadeGain (releaseFadeRemaining, releaseFadeLength);
    }
};

} // namespace pg
