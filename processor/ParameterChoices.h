#pragma once

#include <array>

namespace pg::choices
{

// Item texts of the choice parameters that the editor's choice boxes show as
// they are; the parameter layout and the panel's boxes both take them from here.
inline constexpr std::array<const char*, 3> guitarRange { "Standard", "Baritone", "Bass" };
inline constexpr std::array<const char*, 8> polyphony { "1", "2", "4", "8", "16", "32", "64", "128" };
inline constexpr std::array<const char*, 7> pickupType { "S / Single coil", "T / Single coil", "Humbucker",
                                                         "P / Split coil",  "J / Single coil", "MM / Humbucker",
                                                         "Off" };
inline constexpr std::array<const char*, 2> stringCharacter { "Bright strings", "Vintage strings" };
inline constexpr std::array<const char*, 2> articulationMode { "Velocity", "Key split" };
inline constexpr std::array<const char*, 3> driveType { "Overdrive", "Distortion", "Fuzz" };
inline constexpr std::array<const char*, 4> modType { "Chorus", "Flanger", "Phaser", "Tremolo" };

} // namespace pg::choices
