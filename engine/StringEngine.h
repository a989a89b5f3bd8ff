#pragma once

#include "engine/EngineParameters.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace pg
{

// One sounding note of the engine. Only the identity fields the processor
// displays exist so far; the modal state arrives with the string model.
struct StringVoice
{
    bool active = false;
    int note = -1;
    int assignedString = -1;
    int fret = -1;
    float smoothedLevel = 0.0f;
    float fretPosition = 0.0f;
    bool keyHeld = false;
};

// The plucked-string engine. Until the string model is built it holds the
// parameters and the voice pool but renders silence and ignores notes.
class StringEngine
{
public:
    static constexpr int maxVoices = 128;

    StringEngine();

    void prepare (double sampleRate);
    void reset();
    void setParameters (const EngineParameters& newParameters);
    const EngineParameters& getParameters() const noexcept { return params; }

    // Renders numSamples into both outputs (either may be null).
    void render (float* left, float* right, int numSamples);

    double stringGauge (int stringIndex) const;

    int getLiveCount() const noexcept { return liveCount; }
    const StringVoice& getVoice (int slot) const noexcept { return voices[(std::size_t) slot]; }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    EngineParameters params;
    double sampleRate = 44100.0;
    int liveCount = 0;
    std::array<StringVoice, 2 * maxVoices> voices {};
};

} // namespace pg
