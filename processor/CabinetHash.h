#pragma once

#include <juce_core/juce_core.h>

namespace pg
{

// Display name of the embedded default cabinet impulse response. Saved states
// and presets compare cabinet hashes, which include this name: keep it fixed.
inline constexpr const char* defaultCabinetName = "Test Cabinet 1x12";

// Cabinet names are kept (and hashed) to at most this many characters.
inline constexpr int maxCabinetNameLength = 256;

// Identity of a cabinet response: lowercase hexadecimal FNV-1a 64 of the file
// bytes, ":", the name.
juce::String makeCabinetHash (const juce::MemoryBlock& bytes, const juce::String& name);

} // namespace pg
