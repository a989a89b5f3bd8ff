/*
 * Numbers the parameters and gives each its text ID, as two lists that run in parallel. An index
 * from the enum selects the ID at the same place in the array, and parameterIndex goes the other
 * way, from text to index. The enum's last entry sizes the array and other per-parameter tables,
 * so both lists have to change together.
 */
#pragma once

#include <array>
#include <cstddef>

namespace pg
{

// Indices of the 90 parameters, in the fixed order of the parameter layout,
// presets, the state baseline and migration.
namespace param
{
// Unscoped, so an index converts to int by itself in array subscripts and loops. The reverse needs
// a cast: param::wound0 + 3 is the int 31, which parameterId accepts only as (param::Index) 31.
enum Index : int
{
    // Values count up from decay = 0, so inserting or moving a name renumbers all that follow it.
    // The wound flags are consecutive, 28 to 35, which makes wound0 + i the flag numbered i for i
    // from 0 to 7.
    decay, release, brightness, stiffness, pluckMin, pluckMax, pickup, variation, bodyMix, material,
    seed, seedLock, outputDb, guitarModel, gaugeSet, allocationMode, legato, prePickMs, pickNoise, fretNoise,
    muteNoise, pickupNeck, pickupBlend, guitarRange, stringCount, fretless, gaugeLow, gaugeHigh,
    wound0, wound1, wound2, wound3, wound4, wound5, wound6, wound7,
    scaleLength, articulationEnabled, articulationMode, articulationSplit, slapVelocity, popVelocity,
    techniqueEnabled, driveEnabled, driveType, driveDb, driveMix, modEnabled, modType, modRate, modDepth,
    modMix, delayEnabled, delayMs, delayFeedback, delayMix, reverbEnabled, reverbSize, reverbDamping,
    reverbMix, cabEnabled, cabMix, cabLowCut, cabHighCut, polyphony, pickupTypeBridge, pickupTypeNeck,
    strumMode, strumTime,
    materialLossAnchor, directLossBlend, directLossSqrt, directLossSquare, bendingLossPlain,
    bendingLossWound, bendingGaugeScale, terminationHz1, terminationQ1, terminationMobility1,
    terminationHz2, terminationQ2, terminationMobility2, terminationNutOnly, ordinaryContactStiffness,
    ordinaryContactResistance, ordinaryContactCycles, ordinaryContactSeconds,
    ordinaryPassiveContact, stringCharacter, strumDynamics,
    count
};
} // namespace param

// count is no parameter: it stands one past strumDynamics, the last at 89, and so equals 90.
constexpr int numParameters = param::count;
// Stops the build when a name is added to or dropped from the enum without this number being
// changed too.
static_assert (numParameters == 90, "the instrument has 90 parameters");

// Same order as param::Index, entry for entry. The compiler rejects too many strings, but a
// missing one leaves a null pointer at the end and two swapped ones compile unnoticed.
inline constexpr std::array<const char*, numParameters> ParameterIds = {
    "decay", "release", "brightness", "stiffness", "pluckMin", "pluckMax", "pickup", "variation", "bodyMix", "material",
    "seed", "seedLock", "outputDb", "guitarModel", "gaugeSet", "allocationMode", "legato", "prePickMs", "pickNoise", "fretNoise",
    "muteNoise", "pickupNeck", "pickupBlend", "guitarRange", "stringCount", "fretless", "gaugeLow", "gaugeHigh",
    "wound0", "wound1", "wound2", "wound3", "wound4", "wound5", "wound6", "wound7",
    "scaleLength", "articulationEnabled", "articulationMode", "articulationSplit", "slapVelocity", "popVelocity",
    "techniqueEnabled", "driveEnabled", "driveType", "driveDb", "driveMix", "modEnabled", "modType", "modRate", "modDepth",
    "modMix", "delayEnabled", "delayMs", "delayFeedback", "delayMix", "reverbEnabled", "reverbSize", "reverbDamping",
    "reverbMix", "cabEnabled", "cabMix", "cabLowCut", "cabHighCut", "polyphony", "pickupTypeBridge", "pickupTypeNeck",
    "strumMode", "strumTime",
    "materialLossAnchor", "directLossBlend", "directLossSqrt", "directLossSquare", "bendingLossPlain",
    "bendingLossWound", "bendingGaugeScale", "terminationHz1", "terminationQ1", "terminationMobility1",
    "terminationHz2", "terminationQ2", "terminationMobility2", "terminationNutOnly", "ordinaryContactStiffness",
    "ordinaryContactResistance", "ordinaryContactCycles", "ordinaryContactSeconds",
    "ordinaryPassiveContact", "stringCharacter", "strumDynamics",
};

// The ID of a parameter. Code names parameters by index, so a misspelt name
// does not compile; the text IDs are for the framework, hosts and stored data.
constexpr const char* parameterId (param::Index index) noexcept { return ParameterIds[(std::size_t) index]; }

// Index of a parameter ID, or -1 when no parameter has it.
int parameterIndex (const char* id) noexcept;

} // namespace pg
