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
    int channel = 0;            // 0 .. 15
    std::uint64_t tag = 0;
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

    // Note operations. Channels are MIDI channels 1 .. 16 in these arguments
    // (0 = all channels for allNotesOff and allSoundOff).
    void noteOn (int note, float velocity, int channel, int requestedString, bool legato, int technique);
    void noteOff (int note, int channel);
    void releaseTag (std::uint64_t tag);
    void setSustain (bool on, int channel);
    void setPitchBend (float semitones, int channel);
    void allNotesOff (int channel);
    void allSoundOff (int channel);
    bool isSustainOn (int channelIndex) const noexcept;

    // Starts a voice at a (possibly fractional) MIDI pitch on channel index 0 .. 15.
    StringVoice* startVoice (double pitch, float velocity, int channelIndex, int string, std::uint64_t tag,
                             int articulation);
    void releaseVoice (StringVoice& voice);
    int chooseArticulation (int technique, int note, float velocity) const;

    // Noises. An exempt noise survives an all-sound-off of a single channel.
    void triggerPickNoise (int note, float amount, int channel, int lead, int string, bool legato,
                           std::uint64_t tag, bool exempt, int articulation);
    void cutPickNoise (std::uint64_t tag);

    // Slides and restrikes of tagged voices.
    void slideFretless (StringVoice& voice, float fretPosition);
    void slideFretted (StringVoice& voice, float fretPosition);
    void restrikeString (std::uint64_t tag, int string, float fretPosition, float amount, int articulation,
                         int channel);

    // Tag of the latest editor strike on each string.
    std::array<std::uint64_t, 8> stringTags {};
    std::uint64_t noteOnCounter = 0;

    static constexpr int numVoiceSlots = 2 * maxVoices;
    StringVoice& voiceAt (int slot) noexcept { return voices[(std::size_t) slot]; }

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
