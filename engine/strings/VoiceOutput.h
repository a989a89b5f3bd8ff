#pragma once

#include <cmath>

namespace pg
{

// The voice's output and its bookkeeping.
struct VoiceOutput
{
    double onsetEnvelope = 0.0, onsetCoefficient = 0.0;
    double level = 0.0;
    float smoothedLevel = 0.0f;
    double bridgeOutput = 0.0, neckOutput = 0.0;

    void advanceOnset() noexcept { onsetEnvelope += (1.0 - onsetEnvelope) * onsetCoefficient; }
    // This sample's pickup outputs.
    void publish (double bridge, double neck) noexcept
    {
        bridgeOutput = bridge;
        neckOutput = neck;
    }
    // The smoothed level the displays read follows this sample's outputs.
    void smoothLevel() noexcept
    {
        smoothedLevel += ((float) std::abs (bridgeOutput + neckOutput) - smoothedLevel) * 0.015f;
    }
    // The slap and pop model's output, which goes straight to the mix.
    void publishDirect (double out) noexcept
    {
        bridgeOutput = out;
        neckOutput = 0.0;
    }
    // A restruck string's outputs go on from the voice it continues.
    void carryFrom (const VoiceOutput& old) noexcept
    {
        smoothedLevel = old.smoothedLevel;
        bridgeOutput = old.bridgeOutput;
        neckOutput = old.neckOutput;
    }
};

} // namespace pg
