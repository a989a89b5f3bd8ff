#pragma once

#include "engine/common/VoiceTags.h"

#include <cstdint>

namespace pg
{

// A timed event of the performance scheduler, copied whole into and out of its queue.
struct PerformanceEvent
{
    enum Type : int
    {
        noteOn = 0,
        noteOff = 1,
        prePickNoise = 2,
        cutPickNoise = 3,
        sustain = 4,
        pitchBend = 5,
        allNotesOff = 6,
        allSoundOff = 7,
        resetControllers = 8,
        stringStrike = 9,
        slideTag = 10,
        releaseTag = 11,
        stringPrePickNoise = 12,
        strumStrike = 13,
        stopTag = 14,
        strumNoise = 15
    };

    int type = noteOn;
    int channel = 1;          // MIDI channel 1 .. 16
    int note = 60;
    int string = -1;          // -1 lets the engine choose
    int lead = 0;             // samples of noise before its note
    float amount = 0.0f;      // velocity, semitones or pedal value
    float fretPosition = 0.0f;
    bool legato = false;
    int articulation = 0;
    std::uint64_t time = 0;
    std::uint64_t sequence = 0;
    std::uint64_t tag = 0;
};

} // namespace pg
