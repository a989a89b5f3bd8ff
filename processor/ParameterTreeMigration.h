#pragma once

#include "processor/ParameterIds.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>

namespace pg
{

// What stored data is checked against: range, default and whether only whole
// numbers are legal (integer, bool and choice parameters).
struct ParameterBound
{
    float min = 0.0f, max = 1.0f, defaultValue = 0.0f;
    bool whole = false;
};

using ParameterBounds = std::array<ParameterBound, numParameters>;

// The current stored-state version; trees of versions 0 .. currentStateVersion are read.
constexpr int currentStateVersion = 11;

// The one reader of numbers from stored data: an int, 64-bit int or finite
// double, or text that is exactly one plain decimal number (white space around
// it allowed). Independent of the C locale.
bool readStrictNumber (const juce::var& value, double& out);

// Checks a stored "PVMS_STATE" tree of any version 0 .. 11 and completes older
// ones to a current tree of exactly the 90 parameters, the eight key switches
// and version 11. Returns an invalid tree when anything is wrong; never a partial one.
juce::ValueTree normaliseStoredParameterTree (const juce::ValueTree& tree, bool strict, const ParameterBounds& bounds);

// The gauge pair older trees take from their gauge set (0 .. 3).
float gaugeLowForSet (int gaugeSet) noexcept;
float gaugeHighForSet (int gaugeSet) noexcept;

// The scale length older trees take: bass 34, the humbucker profile 24.75, else 25.5.
float scaleLengthFor (int guitarRange, int guitarModel) noexcept;

namespace stateIds
{
inline const juce::Identifier stateType { "PVMS_STATE" };
inline const juce::Identifier param { "PARAM" };
inline const juce::Identifier id { "id" };
inline const juce::Identifier value { "value" };
inline const juce::Identifier version { "version" };
inline const juce::Identifier presetBaseline { "PRESET_BASELINE" };
inline const juce::Identifier cabinetName { "cabinetName" };
inline const juce::Identifier cabinetData { "cabinetData" };
inline const juce::Identifier cabinetHash { "cabinetHash" };
inline const juce::Identifier presetIndex { "presetIndex" };
inline const juce::Identifier presetName { "presetName" };

// "keySwitch0" .. "keySwitch7".
const juce::Identifier& keySwitch (int slot);

// The ID of parameter index (0 .. 89) as an identifier.
const juce::Identifier& parameter (int index);
} // namespace stateIds

} // namespace pg
