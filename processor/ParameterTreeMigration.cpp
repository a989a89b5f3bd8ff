/*
 * Turns a stored parameter tree of an older or current version into a complete current one, or
 * into an invalid tree when a check fails. normaliseStoredParameterTree copies the stored values
 * after strict checks, fills what the version may lack from defaults, gauge tables or the saved
 * instrument profile, then settles the key-switch notes and stamps the new version. It builds a
 * separate result and leaves the input alone, so a failure halfway has no side effect. storedInt
 * reads loosely for the fill values, while readStrictNumber decides what is accepted.
 */
#include "processor/ParameterTreeMigration.h"
#include "engine/common/CalibrationTable.h"
#include "engine/common/EngineParameters.h"
#include "processor/KeySwitchSet.h"

#include <charconv>
#include <cmath>
#include <string>

namespace pg
{

namespace stateIds
{
// The identifiers are built once, on the first call, and shared afterwards. A slot outside the
// range is clamped, so -1 reads slot 0.
const juce::Identifier& keySwitch (int slot)
{
    static const juce::Identifier ids[KeySwitchSet::numSlots] = {
        "keySwitch0", "keySwitch1", "keySwitch2", "keySwitch3",
        "keySwitch4", "keySwitch5", "keySwitch6", "keySwitch7",
    };
    return ids[juce::jlimit (0, KeySwitchSet::numSlots - 1, slot)];
}

const juce::Identifier& parameter (int index)
{
    static const auto ids = [] {
        std::array<juce::Identifier, numParameters> made;
        for (int i = 0; i < numParameters; ++i)
            made[(size_t) i] = ParameterIds[(size_t) i];
        return made;
    }();
    return ids[(size_t) juce::jlimit (0, numParameters - 1, index)];
}
} // namespace stateIds

namespace
{
bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

// An optional "-", digits, an optional fraction of at least one digit, and an
// optional exponent. No "+", no leading point, no hexadecimal, no words.
bool isPlainDecimal (const std::string& t) noexcept
{
    // from_chars would also take words such as "inf" and forms such as ".5", so the text is
    // screened first: "-1.5e3" passes, while "1.", "+2" and "1e" fail.
    size_t i = 0;
    const size_t n = t.size();
    auto digits = [&] {
        const size_t start = i;
        while (i < n && isDigit (t[i]))
            ++i;
        return i > start;
    };

    if (i < n && t[i] == '-')
        ++i;
    if (! digits())
        return false;
    if (i < n && t[i] == '.')
    {
        ++i;
        if (! digits())
            return false;
    }
    if (i < n && (t[i] == 'e' || t[i] == 'E'))
    {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-'))
            ++i;
        if (! digits())
            return false;
    }
    return i == n;
}

const float gaugeLows[] = { 0.042f, 0.046f, 0.049f, 0.054f };
const float gaugeHighs[] = { 0.009f, 0.01f, 0.011f, 0.012f };

// The "value" of the first PARAM child with the parameter's id, read loosely as an
// integer (text "2" and the double 2.0 both give 2), or missing when there is none.
int storedInt (const juce::ValueTree& tree, param::Index index, int missing)
{
    for (const auto& child : tree)
        if (child.hasType (stateIds::param) && child.getProperty (stateIds::id).toString() == parameterId (index))
            return (int) child.getProperty (stateIds::value);
    return missing;
}

bool isWholeNote (double x) noexcept
{
    return x >= 0.0 && x <= (double) KeySwitchSet::maxNote && x == std::floor (x);
}

// The first parameter index a tree of this version may lack, or numParameters when it may lack none.
int firstOptionalIndex (int version) noexcept
{
    // State version = file version + 4, so version 7 pairs with the 64 parameters of file version
    // 3, and everything from polyphony on may be absent. Versions 0 to 5 may lack any of them; the
    // current version may lack none.
    switch (version)
    {
        case 6:  return param::scaleLength;
        case 7:  return param::polyphony;
        case 8:  return param::pickupTypeBridge;
        case 9:  return param::stringCharacter;
        case 10: return param::strumDynamics;
        default: return version >= 0 && version <= 5 ? 0 : numParameters;
    }
}
} // namespace

float gaugeLowForSet (int gaugeSet) noexcept { return gaugeLows[juce::jlimit (0, 3, gaugeSet)]; }
float gaugeHighForSet (int gaugeSet) noexcept { return gaugeHighs[juce::jlimit (0, 3, gaugeSet)]; }

float scaleLengthFor (int guitarRange, int guitarModel) noexcept
{
    if (guitarRange == GuitarRange::bass)
        return 34.0f;
    return guitarModel == 2 ? 24.75f : 25.5f;
}

bool readStrictNumber (const juce::var& value, double& out)
{
    // A bool or void var is neither number nor text and is refused. out is written only on
    // success.
    if (value.isInt() || value.isInt64())
    {
        out = (double) (juce::int64) value;
        return true;
    }

    if (value.isDouble())
    {
        const double d = (double) value;
        if (! std::isfinite (d))
            return false;
        out = d;
        return true;
    }

    if (! value.isString())
        return false;

    const auto text = value.toString().trim().toStdString();
    if (! isPlainDecimal (text))
        return false;

    // from_chars ignores the C locale, so a decimal-comma host reads "1.5" as 1.5.
    double d = 0.0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars (text.data(), end, d);
    // An overflow such as "1e999" comes back as an error code, not as infinity.
    if (ec != std::errc() || ptr != end || ! std::isfinite (d))
        return false;
    out = d;
    return true;
}

juce::ValueTree normaliseStoredParameterTree (const juce::ValueTree& tree, bool strict, const ParameterBounds& bounds)
{
    if (! tree.isValid() || tree.getType() != stateIds::stateType)
        return {};

    const int version = (int) tree.getProperty (stateIds::version, 0);
    if (version < 0 || version > currentStateVersion)
        return {};

    const bool oldRange = version <= 6;

    // Older trees fill their calibration from the profile they were saved with.
    EngineParameters profile;
    // Up to version 6 a range other than bass counts as standard, so it is folded before the
    // calibration is applied, in line with the change made to the result at the end.
    profile.guitarRange = storedInt (tree, param::guitarRange, 0);
    if (oldRange && profile.guitarRange != GuitarRange::bass)
        profile.guitarRange = GuitarRange::standard;
    profile.applyProfileCalibration (storedInt (tree, param::guitarModel, 0));

    juce::ValueTree result (stateIds::stateType);
    std::array<bool, numParameters> met {};

    auto append = [&result] (int index, float value) {
        juce::ValueTree child (stateIds::param);
        child.setProperty (stateIds::id, juce::String (ParameterIds[(size_t) index]), nullptr);
        child.setProperty (stateIds::value, (double) value, nullptr);
        result.appendChild (child, nullptr);
    };

    // Copied children keep their stored order and filled ones follow. Children of other types are
    // skipped, so they do not reach the result.
    for (const auto& child : tree)
    {
        if (! child.hasType (stateIds::param))
            continue;

        const int index = parameterIndex (child.getProperty (stateIds::id).toString().toRawUTF8());
        if (index < 0 || met[(size_t) index])
            return {};
        met[(size_t) index] = true;

        double x = 0.0;
        if (! readStrictNumber (child.getProperty (stateIds::value), x))
            return {};

        const auto& bound = bounds[(size_t) index];
        // The margin accepts decimals that a float bound misses slightly: 0.15 lies below 0.15f,
        // which is about 0.150000006. The clamp further down then puts the value exactly on the
        // bound.
        if (x < (double) bound.min - 0.00001 || x > (double) bound.max + 0.00001)
            return {};
        if (bound.whole && std::abs (x - std::round (x)) > 0.000001)
            return {};

        append (index, (float) juce::jlimit ((double) bound.min, (double) bound.max, x));
    }

    const int firstOptional = strict ? numParameters : firstOptionalIndex (version);
    for (int i = 0; i < numParameters; ++i)
    {
        if (met[(size_t) i])
            continue;
        if (i < firstOptional)
            return {};

        float fill = bounds[(size_t) i].defaultValue;
        switch (i)
        {
            case param::gaugeLow:         fill = gaugeLowForSet (storedInt (tree, param::gaugeSet, 1)); break;
            case param::gaugeHigh:        fill = gaugeHighForSet (storedInt (tree, param::gaugeSet, 1)); break;
            case param::scaleLength:
                fill = scaleLengthFor (storedInt (tree, param::guitarRange, 1), storedInt (tree, param::guitarModel, 0));
                break;
            case param::pickupBlend:      fill = 0.0f; break;
            case param::techniqueEnabled: fill = 0.0f; break;
            // This is a choice position, not a count: item 4 gives 1 << 4 = 16 voices.
            case param::polyphony:        fill = 4.0f; break;
            case param::pickupTypeBridge: fill = (float) profile.pickupTypeBridge; break;
            case param::pickupTypeNeck:   fill = (float) profile.pickupTypeNeck; break;
            case param::ordinaryPassiveContact: fill = profile.ordinaryPassiveContact ? 1.0f : 0.0f; break;
            default:
                // Calibration parameters follow their table row by row, so index minus anchor
                // finds the profile field to read.
                if (i >= param::materialLossAnchor && i < param::materialLossAnchor + numCalibrationRows)
                    fill = profile.*calibrationTable[i - param::materialLossAnchor].target;
                break;
        }
        append (i, fill);
    }

    // Key switches. A default for a missing slot avoids the notes that any other
    // stored slot holds, so an old tree is not refused only because of slot order.
    constexpr int numSlots = KeySwitchSet::numSlots;
    constexpr int numNotes = KeySwitchSet::maxNote + 1;
    std::array<int, numSlots> stored {};
    // Reading all slots ahead lets a default for an early slot avoid a note stored in a later one.
    // An unreadable slot becomes -1, which matches no note; the next loop refuses it.
    for (int j = 0; j < numSlots; ++j)
    {
        double x = -1.0;
        const auto& key = stateIds::keySwitch (j);
        stored[(size_t) j] = tree.hasProperty (key) && readStrictNumber (tree.getProperty (key), x) && isWholeNote (x)
                                 ? (int) x : -1;
    }

    std::array<bool, numNotes> taken {};
    for (int j = 0; j < numSlots; ++j)
    {
        const auto& key = stateIds::keySwitch (j);
        double x = 0.0;

        if (! tree.hasProperty (key))
        {
            if (strict || version >= 7)
                return {};

            // taken covers the slots already settled, the inner loop those still to come.
            auto busy = [&] (int note) {
                if (taken[(size_t) note])
                    return true;
                for (int k = j + 1; k < numSlots; ++k)
                    if (stored[(size_t) k] == note)
                        return true;
                return false;
            };

            // Up to version 5 the first six slots start from notes 24 to 29, the others from their
            // own number. If slot 0 is missing and slot 3 holds 24, slot 0 moves on to 25 when
            // that is free.
            int d = version <= 5 && j <= 5 ? j + 24 : j;
            if (busy (d))
            {
                int next = d + 1;
                while (next < numNotes && busy (next))
                    ++next;
                if (next == numNotes)
                {
                    next = 0;
                    while (next < numNotes && busy (next))
                        ++next;
                }
                if (next == numNotes)
                    return {};
                d = next;
            }
            x = d;
        }
        else if (! readStrictNumber (tree.getProperty (key), x))
        {
            return {};
        }

        // The whole-note test must come first, since it keeps the index into taken in range; two
        // slots on one note refuse the tree.
        if (! isWholeNote (x) || taken[(size_t) x])
            return {};
        taken[(size_t) x] = true;
        result.setProperty (key, (int) x, nullptr);
    }

    // Older trees keep a stored 2, and any other range becomes 0: a stored 1 ends as 0. The child
    // exists by now, because the loop above filled what was missing.
    if (oldRange)
    {
        auto range = result.getChildWithProperty (stateIds::id, juce::String (parameterId (param::guitarRange)));
        if ((double) range.getProperty (stateIds::value) != 2.0)
            range.setProperty (stateIds::value, 0.0, nullptr);
    }

    result.setProperty (stateIds::version, currentStateVersion, nullptr);
    return result;
}

} // namespace pg
