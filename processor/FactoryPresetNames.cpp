/*
 * Holds the preset names in a table built on the first call and returned by reference. A name's
 * position is its preset's index in getFactoryPreset, so both tables must be reordered together.
 */
#include "processor/FactoryPresetNames.h"

namespace pg
{

const std::array<const char*, numFactoryPresets>& getFactoryPresetNames()
{
    static const std::array<const char*, numFactoryPresets> names = {
        "S / Clean Steel", "S / Soft Fingers", "T / Bridge Pick", "LP / Bridge Dynamics", "Palm Muted",
        "Free / Layered Strings", "P / Fingered Bass", "J / Bridge Fingers", "MM / Slap & Pop", "MM / Five String",
        "Short Scale / Muted Bass", "Baritone / Clean", "S / Middle Pickup", "J / Dual Pickup Dynamics",
        "Bass / Bright Slap & Pop", "Bass / Vintage Slap & Pop", "S / Open Strums", "LP / Warm Rhythm",
        "Baritone / Wide Strums",
    };
    return names;
}

} // namespace pg
