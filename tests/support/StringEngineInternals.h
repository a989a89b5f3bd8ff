#pragma once

#include "engine/strings/StringEngine.h"

namespace pg
{

// The string engine's own steps, for tests that check one law at the step
// where it is applied (a slide of a chosen voice, a fret contact, a noise
// voice's shape) and for the benchmarks of those steps. Played behaviour is
// tested through the engine's public operations.
struct StringEngineInternals
{
    StringEngine& e;

    StringVoice* startVoice (double pitch, float velocity, int channelIndex, int string, std::uint64_t tag,
                             int articulation)
    {
        return e.startVoice (pitch, velocity, channelIndex, string, tag, articulation);
    }
    StringVoice& voiceAt (int slot) noexcept { return e.voiceAt (slot); }
    void slideFretless (StringVoice& v, float fretPosition) { e.slideFretless (v, fretPosition); }
    void slideFretted (StringVoice& v, float fretPosition) { e.slideFretted (v, fretPosition); }
    void stepFret (StringVoice& v, int newFret) { e.stepFret (v, newFret); }
    void moveVoiceToTail (int slot) { e.moveVoiceToTail (slot); }
    std::uint32_t nextRandom (int note, float velocity, int string, std::uint32_t salt)
    {
        return e.nextRandom (note, velocity, string, salt);
    }

    void setTensionModulation (StringVoice& v, const StringPhysics& p) const { e.setTensionModulation (v, p); }
    void setModePickupGains (StringModes& modes, int modeIndex, double modeFrequency, const StringPhysics& p,
                             int stringIndex, bool snap) const
    {
        e.setModePickupGains (modes, modeIndex, modeFrequency, p, stringIndex, snap);
    }
    void updateModeRotation (StringModes& modes, int modeIndex, double polarisationRatio, double bend) const
    {
        e.updateModeRotation (modes, modeIndex, polarisationRatio, bend);
    }

    int allocateTransient (int type, int channelIndex, int length, double amplitude, double tone, std::uint32_t seed,
                           bool exempt)
    {
        return e.allocateTransient (type, channelIndex, length, amplitude, tone, seed, exempt);
    }
    void shapeTransient (int slot, const StringPhysics& p, int string, double strength, std::uint32_t seed)
    {
        e.shapeTransient (slot, p, string, strength, seed);
    }
    double renderTransient (int slot) { return e.renderTransient (slot); }
    void resolveFretContact (StringVoice& v, double freeDisplacement, double displacement, double compliance)
    {
        e.resolveFretContact (v, freeDisplacement, displacement, compliance);
    }
};

inline StringEngineInternals internals (StringEngine& e) noexcept { return { e }; }

} // namespace pg
