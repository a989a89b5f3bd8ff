#pragma once

#include <cmath>
#include <cstdint>

namespace pg
{

// Where the finger is: fret positions in semitones above the open string, and
// the fret a fretted slide steps towards.
struct VoiceSlide
{
    int targetFret = 0, fretStepCountdown = 0, fretStepInterval = 1;
    std::uint64_t lastSlideTime = 0;
    double fretPosition = -1.0, fretPositionTarget = -1.0, requestedFretPosition = -1.0, slideFretPosition = -1.0;

    // A new voice at fret (-1 for a free voice) and position, its slides timed from time.
    void placeAt (int fret, double position, std::uint64_t time) noexcept
    {
        targetFret = fret;
        fretPosition = fretPositionTarget = requestedFretPosition = position;
        lastSlideTime = time;
    }
    // The string stopped at once on a fret (a fret step).
    void settleAt (double position) noexcept { fretPosition = fretPositionTarget = position; }
    // A glide from one position to another, fretted or not.
    void glideBetween (double from, double to) noexcept
    {
        fretPosition = slideFretPosition = from;
        fretPositionTarget = to;
    }
    // A legato glide from the sounding position to target.
    void glideTo (double target) noexcept
    {
        fretPositionTarget = target;
        slideFretPosition = fretPosition;
    }
    // A fretless drag to position at time.
    void dragTo (double position, std::uint64_t time) noexcept
    {
        lastSlideTime = time;
        fretPositionTarget = position;
    }
    // One glide step of share q towards the target, smoothly.
    void glideStep (double q) noexcept { fretPosition += (fretPositionTarget - fretPosition) * q; }
    // One glide step of share q on a fretted neck: the string sounds the fret
    // nearest the finger. Whether the sounding fret changed.
    bool glideStepFretted (double q) noexcept
    {
        slideFretPosition += (fretPositionTarget - slideFretPosition) * q;
        const double rounded = std::round (slideFretPosition);
        if (rounded == fretPosition)
            return false;
        fretPosition = rounded;
        return true;
    }
    // A fretted slide towards targetFret, one fret every interval samples, the
    // first at the next sample unless the voice is there already.
    void aimAt (double requested, std::uint64_t time, int fret, int interval, int currentFret) noexcept
    {
        requestedFretPosition = requested;
        lastSlideTime = time;
        targetFret = fret;
        fretStepInterval = interval;
        if (targetFret != currentFret)
            fretStepCountdown = 0;
    }
    // Whether a fret step falls on this sample; reloaded one short, as the
    // glide steps are, so that steps fall exactly fretStepInterval samples apart.
    bool fretStepDue() noexcept
    {
        if (fretStepCountdown < 1)
        {
            fretStepCountdown = fretStepInterval - 1;
            return true;
        }
        --fretStepCountdown;
        return false;
    }
};

} // namespace pg
