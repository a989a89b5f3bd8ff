#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace pg
{

// Stereo room reverb: per channel eight damped comb filters in parallel, then
// four allpasses in series, the right channel's lines a little longer than the
// left's for width. Its output is bit-identical to juce::Reverb's (the same
// tunings, smoothing and float operations in the same order), computed
// faster: the lines wrap by compare instead of a division per sample, run in
// stretches between wraps with their state in locals, and both channels'
// filters advance together so their independent chains overlap.
//
// setSampleRate allocates (when the line lengths change); reset,
// setParameters and processStereo neither allocate nor lock.
class RoomReverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    RoomReverb();

    void setParameters (const Parameters& newParameters) noexcept;
    const Parameters& getParameters() const noexcept { return parameters; }

    // Sizes the lines for the rate and clears them; the smoothed values jump
    // to their targets.
    void setSampleRate (double sampleRate);

    // Clears the lines and the combs' damping state (the tails).
    void reset() noexcept;

    void processStereo (float* left, float* right, int numSamples) noexcept;

private:
    static constexpr int numChannels = 2;
    static constexpr int numCombs = 8;
    static constexpr int numAllPasses = 4;
    static constexpr int numCombLines = numChannels * numCombs;
    static constexpr int numAllPassLines = numChannels * numAllPasses;
    static constexpr int numLines = numCombLines + numAllPassLines;

    // Lines in order: left combs, right combs, left allpasses, right allpasses.
    struct Line
    {
        int offset = 0; // into storage
        int size = 0;
        int index = 0;
    };

    static bool isFrozen (float freezeMode) noexcept { return freezeMode >= 0.5f; }

    std::vector<float> storage;
    Line lines[numLines];
    float combLast[numCombLines] {};

    Parameters parameters;
    float gain = 0.015f;
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    JUCE_DECLARE_NON_COPYABLE (RoomReverb)
};

} // namespace pg
