#pragma once

#include <algorithm>

namespace pg
{

// The glide of the modes' frequencies towards their targets, in steps of up to
// eight samples, and the glides of the pickup gains and release multipliers.
struct VoiceGlide
{
    static constexpr int maxStep = 8;

    int glideLength = 0, glideCountdown = 0, gainGlideRemaining = 0, releaseGlideRemaining = 0;
    bool gliding = false;

    // A glide over length samples, its first step due at the next sample; the
    // pickup gains glide over gainLength.
    void start (int length, int gainLength) noexcept
    {
        glideLength = length;
        glideCountdown = 0;
        gainGlideRemaining = gainLength;
    }
    // A glide of the modes and gains together; a slide's glide steps fret by
    // fret on a fretted neck.
    void startSlide (int length, bool slide) noexcept
    {
        start (length, length);
        gliding = slide;
    }
    // The glide under way, modes and gains, stretched to length samples from now.
    void stretch (int length) noexcept { glideLength = gainGlideRemaining = length; }
    // The modes jump: no frequency glide left, the pickup gains glide over gainLength.
    void jump (int gainLength) noexcept
    {
        glideLength = 0;
        gainGlideRemaining = gainLength;
    }
    void glideGains (int length) noexcept { gainGlideRemaining = length; }
    void glideRelease (int length) noexcept { releaseGlideRemaining = length; }
    void stop() noexcept { glideLength = 0; }
    // Samples the glide steps over at this sample; 0 when no step is due.
    int dueStep() noexcept
    {
        if (glideLength <= 0)
            return 0;
        if (glideCountdown >= 1)
        {
            --glideCountdown;
            return 0;
        }
        return std::min (glideLength, maxStep);
    }
    // After a step of s samples: the next one falls s samples later.
    void finishStep (int s) noexcept
    {
        glideLength -= s;
        glideCountdown = s - 1;
        if (glideLength <= 0)
            gliding = false;
    }
    // Share of the way the pickup gains and release multipliers move at this sample.
    double gainStep() const noexcept { return gainGlideRemaining > 0 ? 1.0 / (double) gainGlideRemaining : 0.0; }
    double releaseStep() const noexcept
    {
        return releaseGlideRemaining > 0 ? 1.0 / (double) releaseGlideRemaining : 0.0;
    }
    // One sample of the gain and release glides.
    void countDownGains() noexcept
    {
        if (gainGlideRemaining > 0)
            --gainGlideRemaining;
        if (releaseGlideRemaining > 0)
            --releaseGlideRemaining;
    }
};

} // namespace pg
