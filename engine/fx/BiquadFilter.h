#pragma once

namespace pg
{

// Second-order filter in transposed direct form II with two channels of state.
// Starts as a pass-through (b0 = 1).
class BiquadFilter
{
public:
    float processSample (int channel, float x) noexcept
    {
        const float y = x * b0 + s1[channel];
        s1[channel] = x * b1 - y * a1 + s2[channel];
        s2[channel] = x * b2 - y * a2;
        return y;
    }

    // Butterworth (Q = 1/sqrt 2) high- or low-pass; the states are kept so the
    // coefficients can follow a moving cutoff.
    void setButterworth (double sampleRate, double cutoff, bool highPass) noexcept;
    void reset() noexcept;

    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1[2] {}, s2[2] {};
};

} // namespace pg
