#pragma once

#include <cstdint>

namespace pg
{

// Codes of guitarRange.
struct GuitarRange
{
    static constexpr int standard = 0;
    static constexpr int baritone = 1; // a standard guitar tuned five semitones down
    static constexpr int bass = 2;
};

// Codes of allocationMode: how a note finds its string.
struct AllocationMode
{
    static constexpr int automatic = 0;  // the engine chooses the string
    static constexpr int manual = 1;     // the key switches choose the next note's string
    static constexpr int freeVoices = 2; // no string is owned: every note is a free voice
};

// The parameters that lay the strings out. A change of any of them silences
// the instrument, since voices and scheduled notes belong to the old layout.
struct StringLayout
{
    // The default is no layout parameters can produce, so a first comparison differs.
    int allocationMode = -1, guitarRange = -1, stringCount = -1;
    bool fretless = false;
    float gaugeLow = 0.0f, gaugeHigh = 0.0f, scaleLength = 0.0f;
    std::uint32_t woundMask = 0;

    // Floats compare exactly, so a NaN always counts as a change.
    bool operator== (const StringLayout& o) const noexcept
    {
        return allocationMode == o.allocationMode && guitarRange == o.guitarRange && stringCount == o.stringCount
            && fretless == o.fretless && gaugeLow == o.gaugeLow && gaugeHigh == o.gaugeHigh
            && woundMask == o.woundMask && scaleLength == o.scaleLength;
    }
    bool operator!= (const StringLayout& o) const noexcept { return ! (*this == o); }
};

} // namespace pg
