/*
 * Converts between the JSON text of a preset file and the state tree used by the rest of the
 * plug-in. parse checks the header, the parameter names and the number types, then builds a tree
 * that still has to pass normaliseStoredParameterTree for ranges and notes. write expects a tree
 * that has already been through it and puts out the current version.
 */
#include "processor/PresetFile.h"
#include "processor/KeySwitchSet.h"
#include "processor/ParameterTreeMigration.h"
#include "processor/StoredDataGuards.h"

namespace pg::presetFile
{

namespace
{
const juce::Identifier formatKey { "format" }, versionKey { "version" }, nameKey { "name" },
    parametersKey { "parameters" }, keySwitchesKey { "keySwitches" };

bool isJsonInteger (const juce::var& v) noexcept { return v.isInt() || v.isInt64(); }
bool isJsonNumber (const juce::var& v) noexcept { return v.isInt() || v.isInt64() || v.isDouble(); }
} // namespace

int parameterCountForVersion (int fileVersion) noexcept
{
    // Each later version adds to the end of the same ID list, so a count alone says which
    // parameters a file holds.
    static constexpr int counts[] = { 23, 36, 64, 65, 88, 89, 90 };
    return fileVersion >= 1 && fileVersion <= currentVersion ? counts[fileVersion - 1] : 0;
}

juce::Result parse (const juce::String& text, const juce::String& presetName, juce::ValueTree& state)
{
    const auto json = parseStoredJson (text);
    if (! json.isObject())
        return juce::Result::fail (damagedFile);

    const auto format = json.getProperty (formatKey, {});
    const auto fileVersion = json.getProperty (versionKey, {});
    if (format.toString() != "PVGuitar" || ! isJsonInteger (fileVersion))
        return juce::Result::fail (damagedFile);

    // The range is tested in 64 bits before narrowing: 4294967303 would shrink to a plausible 7 as
    // an int.
    const auto v64 = (juce::int64) fileVersion;
    if (v64 < 1 || v64 > currentVersion)
        return juce::Result::fail (damagedFile);
    const int v = (int) v64;
    const int n = parameterCountForVersion (v);

    const auto parameters = json.getProperty (parametersKey, {});
    const auto keySwitches = json.getProperty (keySwitchesKey, {});
    auto* object = parameters.getDynamicObject();
    if (! parameters.isObject() || object == nullptr || ! keySwitches.isArray()
        || keySwitches.size() != (v == 1 ? 6 : KeySwitchSet::numSlots)
        || object->getProperties().size() != n)
        return juce::Result::fail (missingParameters);
    // With the size already equal to n, finding the first n IDs proves that no unknown or extra
    // name is present.
    for (int i = 0; i < n; ++i)
        if (! object->hasProperty (ParameterIds[(size_t) i]))
            return juce::Result::fail (missingParameters);

    juce::ValueTree tree (stateIds::stateType);
    // File version 1 becomes state version 5, whose two missing key switches the migration
    // supplies.
    tree.setProperty (stateIds::version, v + 4, nullptr);

    for (const auto& member : object->getProperties())
    {
        // Numbers written as text are refused here, although readStrictNumber would accept them.
        if (! isJsonNumber (member.value))
            return juce::Result::fail (invalidValues);
        juce::ValueTree child (stateIds::param);
        child.setProperty (stateIds::id, member.name.toString(), nullptr);
        child.setProperty (stateIds::value, member.value, nullptr);
        tree.appendChild (child, nullptr);
    }

    // The notes are checked by the parameter-tree validation.
    for (int k = 0; k < keySwitches.size(); ++k)
        tree.setProperty (stateIds::keySwitch (k), keySwitches[k], nullptr);

    for (const auto& key : { stateIds::cabinetName, stateIds::cabinetData })
        if (json.hasProperty (key))
            tree.setProperty (key, json.getProperty (key, {}), nullptr);

    tree.setProperty (stateIds::presetName, presetName, nullptr);
    tree.setProperty (stateIds::presetIndex, -1, nullptr);
    // state is assigned only here, so a failed parse leaves the caller's tree as it was.
    state = tree;
    return juce::Result::ok();
}

juce::String write (const juce::ValueTree& normalisedState, const juce::String& name, const juce::var& cabinetName,
                    const juce::var& cabinetData)
{
    // The bare pointers are reference-counted objects; wrapping them in a var further down gives
    // them an owner.
    auto* parameters = new juce::DynamicObject();
    for (const auto& child : normalisedState)
        if (child.hasType (stateIds::param))
            parameters->setProperty (child.getProperty (stateIds::id).toString(), child.getProperty (stateIds::value));

    juce::Array<juce::var> keySwitches;
    for (int k = 0; k < KeySwitchSet::numSlots; ++k)
        keySwitches.add (normalisedState.getProperty (stateIds::keySwitch (k)));

    auto* file = new juce::DynamicObject();
    file->setProperty (formatKey, "PVGuitar");
    file->setProperty (versionKey, currentVersion);
    file->setProperty (nameKey, name);
    file->setProperty (parametersKey, juce::var (parameters));
    file->setProperty (keySwitchesKey, keySwitches);
    file->setProperty (stateIds::cabinetName, cabinetName);
    file->setProperty (stateIds::cabinetData, cabinetData);

    // true keeps the text on a single line, and 15 is the number of decimal places.
    return juce::JSON::toString (juce::var (file), true, 15);
}

} // namespace pg::presetFile
