#pragma once

#include "processor/FactoryPresetNames.h"
#include "processor/ParameterIds.h"

namespace pg
{

// One parameter write of a factory preset, in its own units.
struct PresetWrite
{
    int index;
    float value;
};

struct FactoryPreset
{
    int guitarType;            // applied before the values; -1 for none
    const PresetWrite* writes; // in the order they are applied
    int numWrites;
    const PresetWrite* tail;   // written after the calibration
    int numTail;
};

// The 19 factory presets in program order (names in getFactoryPresetNames).
const FactoryPreset& getFactoryPreset (int index) noexcept;

} // namespace pg
