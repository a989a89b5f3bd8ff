#pragma once

#include "engine/common/StringTuning.h"

#include <array>
#include <cstdint>

namespace pg
{

// Per string index 0 .. 7: the MIDI note of the held chord laid on that string, -1 for none.
using ChordShape = std::array<int, maxStrings>;

// Lays the held notes of one channel out on the strings. Notes held on an
// explicit string take it first (the most recently pressed one wins a string);
// the rest are placed by an exact search that uses as many strings as possible
// and, among those layouts, the lowest frets (a fret d costs 8d² + 3d). Notes
// that find no string are left out. totalCost, when given, receives the cost
// of the chosen layout's searched notes.
ChordShape assignChordToStrings (const int (&openNotes)[maxStrings], int stringCount,
                                 const std::uint8_t (&heldCounts)[128], const int (&explicitStrings)[128],
                                 const std::uint64_t (&serials)[128], int* totalCost = nullptr);

} // namespace pg
