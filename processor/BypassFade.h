#pragma once

namespace pg
{

// The gain that fades the instrument's output out while the host bypasses it
// and back in afterwards. A change takes effect only after the latency the
// instrument reports, so the fade falls where the host, which shifts the
// output back by that latency, expects the bypass to begin or end.
// Audio thread only; allocates nothing.
class BypassFade
{
public:
    static constexpr double fadeSeconds = 0.005;

    // Fade length for the rate; the output is not bypassed and at full gain.
    void prepare (double sampleRate) noexcept;

    // Requests a state for the samples from delaySamples after the next
    // process call's first sample. Asking back for the state already in effect
    // before a pending change has begun cancels that change.
    void setBypassed (bool bypassed, int delaySamples) noexcept;

    // Applies the gain to both channels and advances the fade.
    void process (float* left, float* right, int numSamples) noexcept;

private:
    float step = 1.0f;
    float gain = 1.0f;
    bool requested = false, applied = false;
    int delayRemaining = 0;
};

} // namespace pg
