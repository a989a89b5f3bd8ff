#pragma once

#include <algorithm>
#include <cmath>

namespace pg
{

constexpr int maxStrings = 8;
// Highest fret of the neck; slides and editor strikes stop here.
constexpr int maxFret = 24;

// A fret position from outside (the editor) may be anything: bounded, and 0
// when not finite, so rounding it stays defined.
inline double boundedFret (float fretPosition) noexcept
{
    return std::isfinite (fretPosition) ? std::clamp ((double) fretPosition, -1000.0, 1000.0) : 0.0;
}

// MIDI note of an open string (0 = thickest) for a guitar type (0 standard,
// 1 baritone, 2 or more bass) and a string count (clamped to 1 .. 8);
// -1 for a string outside the count.
int openStringNote (int guitarType, int stringCount, int stringIndex);

// Open notes of strings 0 .. 7, -1 beyond the count.
void openStringNotes (int (&notes)[maxStrings], int guitarType, int stringCount);

// Gauge of a string (0 = thickest) of a set whose gauges fall geometrically from
// the thickest to the thinnest; the index is clamped to the count. A thickest
// gauge that is not above 0 is returned as it is.
double stringGaugeAt (double thickest, double thinnest, int stringIndex, int stringCount);

} // namespace pg
