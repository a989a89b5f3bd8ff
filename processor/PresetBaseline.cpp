/*
 * Holds the values a preset started from, tells whether the current sound has moved away from
 * them, and writes and reads them as a tree. Unlike the main state, that tree has one property per
 * parameter and carries no version, so the caller of restoreFrom has to supply it. Restoring works
 * on copies that replace the members only when all numbers were read, while the cabinet hash is
 * handled apart from them.
 */
#include "processor/PresetBaseline.h"
#include "engine/common/CalibrationTable.h"
#include "engine/common/EngineParameters.h"

#include <cmath>

namespace pg
{

bool PresetBaseline::valueDiffers (float current, float baseline) noexcept
{
    const float a = current, b = baseline;
    // The tolerance grows with the larger magnitude, because float spacing does, but never falls
    // below 0.00001. At 20000 it is about 0.0048, and at 999999 about 0.24, so neighbouring seeds
    // still count as different.
    const float tolerance = std::max (std::max (std::abs (a), std::abs (b)) * std::ldexp (1.0f, -22), 0.00001f);
    return std::abs (b - a) > tolerance;
}

bool PresetBaseline::differsFrom (const std::array<float, numParameters>& currentValues,
                                  const KeySwitchSet::Notes& currentNotes, const juce::String& currentCabinetHash) const
{
    for (int i = 0; i < numParameters; ++i)
        if (valueDiffers (currentValues[(size_t) i], values[(size_t) i]))
            return true;
    // Notes are integers and are compared exactly, slot by slot, so two swapped slots count as a
    // change.
    if (currentNotes != keySwitchNotes)
        return true;
    return currentCabinetHash != cabinetHash;
}

juce::ValueTree PresetBaseline::toTree() const
{
    juce::ValueTree tree (stateIds::presetBaseline);
    for (int i = 0; i < numParameters; ++i)
        tree.setProperty (stateIds::parameter (i), (double) values[(size_t) i], nullptr);
    for (int k = 0; k < KeySwitchSet::numSlots; ++k)
        tree.setProperty (stateIds::keySwitch (k), keySwitchNotes[(size_t) k], nullptr);
    tree.setProperty (stateIds::cabinetHash, cabinetHash, nullptr);
    return tree;
}

bool PresetBaseline::restoreFrom (const juce::ValueTree& stored, int version, const ParameterBounds& bounds)
{
    auto lacks = [&stored] (int index) { return ! stored.hasProperty (stateIds::parameter (index)); };
    auto storedInt = [&stored] (int index, int missing) {
        const auto& id = stateIds::parameter (index);
        return stored.hasProperty (id) ? (int) stored.getProperty (id) : missing;
    };

    // The copies start from the members, so a parameter that is skipped below keeps the value this
    // object had before the call. That makes the prior contents part of the result for old
    // baselines.
    auto working = values;
    auto workingNotes = keySwitchNotes;

    EngineParameters profile;
    profile.guitarRange = storedInt (param::guitarRange, 0);
    if (version < 7 && profile.guitarRange != GuitarRange::bass)
        profile.guitarRange = GuitarRange::standard;
    profile.applyProfileCalibration (storedInt (param::guitarModel, 0));

    // Worked out before readValues, which leaves a missing scale length untouched and so keeps
    // this value. The gauges below depend on the same order.
    if (version <= 6 && lacks (param::scaleLength))
        working[param::scaleLength] = scaleLengthFor (storedInt (param::guitarRange, 1), storedInt (param::guitarModel, 0));

    if (version <= 5)
    {
        const int g = storedInt (param::gaugeSet, 1);
        if (lacks (param::gaugeLow))
            working[param::gaugeLow] = gaugeLowForSet (g);
        if (lacks (param::gaugeHigh))
            working[param::gaugeHigh] = gaugeHighForSet (g);
    }

    auto readValues = [&] {
        for (int j = 0; j < numParameters; ++j)
        {
            const auto& id = stateIds::parameter (j);
            auto& w = working[(size_t) j];
            const bool lacked = lacks (j);

            // The order of the branches matters. strumDynamics and stringCharacter also lie behind
            // pickupTypeBridge, so they are tested first; otherwise a version 8 baseline would
            // take their defaults from bounds instead of the fixed 0.5 and 0.
            if (version <= 10 && j == param::strumDynamics && lacked)
                w = 0.5f;
            else if (version <= 9 && j == param::stringCharacter && lacked)
                w = 0.0f;
            else if (version <= 8 && j >= param::pickupTypeBridge && lacked)
            {
                // Pickup types, fret contact and calibration come from the stored instrument
                // profile, and what remains, such as strumMode and strumTime, from bounds.
                if (j == param::pickupTypeBridge)
                    w = (float) profile.pickupTypeBridge;
                else if (j == param::pickupTypeNeck)
                    w = (float) profile.pickupTypeNeck;
                else if (j == param::ordinaryPassiveContact)
                    w = profile.ordinaryPassiveContact ? 1.0f : 0.0f;
                else if (j >= param::materialLossAnchor && j < param::materialLossAnchor + numCalibrationRows)
                    w = profile.*calibrationTable[j - param::materialLossAnchor].target;
                else
                    w = bounds[(size_t) j].defaultValue;
            }
            else if (version <= 7 && j == param::polyphony && lacked)
                w = 4.0f;
            else if ((version <= 5 && j >= param::guitarRange && lacked)
                     || (version <= 6 && j >= param::scaleLength && lacked))
                continue;
            else
            {
                // A parameter that is missing without a rule above also arrives here: its property
                // reads as void, readStrictNumber refuses it, and the restore fails. The bounds
                // apply without the slack that the main tree gets.
                double x = 0.0;
                const auto& bound = bounds[(size_t) j];
                if (! readStrictNumber (stored.getProperty (id), x) || x < (double) bound.min || x > (double) bound.max)
                    return false;
                w = (float) x;
                // Before version 7 only bass, 2, is kept, so a stored 1 becomes 0.
                if (version < 7 && j == param::guitarRange && w != 2.0f)
                    w = 0.0f;
            }
        }

        for (int k = 0; k < KeySwitchSet::numSlots; ++k)
        {
            const auto& key = stateIds::keySwitch (k);
            // Baselines up to version 5 may lack the last two slots, which then keep their present
            // notes.
            if (version <= 5 && k >= 6 && ! stored.hasProperty (key))
                continue;
            double x = 0.0;
            if (! readStrictNumber (stored.getProperty (key), x) || x < 0.0 || x > (double) KeySwitchSet::maxNote
                || x != std::floor (x))
                return false;
            workingNotes[(size_t) k] = (int) x;
        }
        return true;
    };

    const bool read = readValues();
    // A failed read leaves both members as they were, so values and notes never come from a
    // half-read baseline.
    if (read)
    {
        values = working;
        keySwitchNotes = workingNotes;
    }

    // Taken independently of read, so the hash can change even when the result is false. Before
    // version 7, or when no text is stored, the present hash stays.
    if (version >= 7 && stored.getProperty (stateIds::cabinetHash).isString())
        cabinetHash = stored.getProperty (stateIds::cabinetHash).toString();

    return read;
}

} // namespace pg
