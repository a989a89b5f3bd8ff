#pragma once

#include "engine/common/Articulation.h"

#include <cstdint>

namespace pg
{

// Who the voice is: its note and string, its place among the engine's voices
// and how it was struck. Set when the voice starts; legato moves, fret steps
// and slides move its note, fret and pitch.
struct VoiceIdentity
{
    int note = 0;
    int channel = 0;            // 0 .. 15
    int assignedString = -1;    // string owned in allocation modes 0 and 1; -1 for a free voice
    int string = 0;             // string whose physics the voice uses
    int fret = -1;
    std::uint64_t startNoteOnCount = 0, startTime = 0, serial = 0, tag = 0;
    double pitch = 60.0;
    double velocity = 0.0;
    int articulation = normalPick;

    // The finger on fret f of a string whose open note is openNote.
    void moveToFret (int f, int openNote) noexcept
    {
        fret = f;
        note = f + openNote;
    }
    // A fret step: the string stopped at once on fret f, sounding its note.
    void stopOnFret (int f, int openNote) noexcept
    {
        moveToFret (f, openNote);
        pitch = (double) note;
    }
    // A fretless slide: the pitch follows the finger, position semitones above the open string.
    void slideTo (double position, int openNote) noexcept { pitch = (double) openNote + position; }
    // A legato move to a new note on the same string: the voice now counts as
    // struck at time, for its age and its velocity.
    void restrike (int newNote, int openNote, double newVelocity, std::uint64_t noteOnCount,
                   std::uint64_t time) noexcept
    {
        pitch = (double) newNote;
        moveToFret (newNote - openNote, openNote);
        startNoteOnCount = noteOnCount;
        startTime = time;
        velocity = newVelocity;
    }
};

} // namespace pg
