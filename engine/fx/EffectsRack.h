#pragma once

#include "engine/EffectSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace pg
{

// The effects rack after the strings. Its latency is a fixed 128 samples for
// every setting. So far it only delays the signal by that amount; the drive,
// modulation, delay, reverb and cabinet sections are still to be built.
class EffectsRack
{
public:
    static constexpr int latencySamples = 128;

    void prepare (double sampleRate, int maxBlockSize);
    void reset();
    void setSettings (const EffectSettings& newSettings);
    void processChunk (juce::AudioBuffer<float>& buffer, int start, int count);

    bool isPrepared() const noexcept { return prepared; }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }

private:
    static constexpr int ringSize = 256;

    EffectSettings settings;
    float dryRing[2][ringSize] {};
    int ringIndex = 0;
    int maxBlockSize = 1;
    double sampleRate = 48000.0;
    bool prepared = false;
};

// The processor's member: owns the rack for its whole life.
class EffectsRackHandle
{
public:
    EffectsRackHandle();
    ~EffectsRackHandle();

    void prepare (double sampleRate, int maxBlockSize);
    void setSettings (const EffectSettings& settings);
    // Processes the buffer in place, in pieces of at most the prepared block size.
    void process (juce::AudioBuffer<float>& buffer);
    void reset();
    bool isPrepared() const noexcept { return rack->isPrepared(); }

    EffectsRack& getRack() noexcept { return *rack; }

private:
    std::unique_ptr<EffectsRack> rack;
};

} // namespace pg
