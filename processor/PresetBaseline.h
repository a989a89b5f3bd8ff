#pragma once

#include "processor/KeySwitchSet.h"
#include "processor/ParameterTreeMigration.h"

#include <juce_core/juce_core.h>

#include <array>

namespace pg
{

// The snapshot against which the current preset counts as modified.
struct PresetBaseline
{
    std::array<float, numParameters> values {};
    KeySwitchSet::Notes keySwitchNotes { 0, 1, 2, 3, 4, 5, 6, 7 };
    juce::String cabinetHash;

    // True when the current values, notes or cabinet differ from this baseline.
    // Values compare with a relative tolerance of 2^-22 and an absolute one of 0.00001.
    bool differsFrom (const std::array<float, numParameters>& currentValues, const KeySwitchSet::Notes& currentNotes,
                      const juce::String& currentCabinetHash) const;

    // One value against its baseline, in single precision.
    static bool valueDiffers (float current, float baseline) noexcept;

    // The "PRESET_BASELINE" child of a saved state.
    juce::ValueTree toTree() const;

    // Restores a stored baseline child of a state of this version over this
    // baseline (which holds the state just applied). Values and notes change
    // together or not at all; a text cabinet hash applies from version 7 on
    // even when the values cannot be read. Returns whether the values were read.
    bool restoreFrom (const juce::ValueTree& stored, int version, const ParameterBounds& bounds);
};

} // namespace pg
