#pragma once

namespace pg
{

constexpr int maxStrings = 8;

// MIDI note of an open string (0 = thickest) for a guitar type (0 standard,
// 1 baritone, 2 or more bass) and a string count (clamped to 1 .. 8);
// -1 for a string outside the count.
int openStringNote (int guitarType, int stringCount, int stringIndex);

// Open notes of strings 0 .. 7, -1 beyond the count.
void openStringNotes (int (&notes)[maxStrings], int guitarType, int stringCount);

} // namespace pg
