/*
 * Saves the plugin's state as binary XML, restores it, and tracks whether the sound has moved away
 * from its preset. Host states and preset files both arrive at applyStateTree, which checks the
 * tree into local variables before it takes presetLock and changes members. captureSound gives the
 * snapshot that the modified check and the refusal notice compare against. When a host state is
 * refused, the reason is kept until it is dismissed, the sound changes or another state is
 * applied.
 */
#include "processor/PvmsProcessor.h"
#include "processor/CabinetHash.h"
#include "processor/EmbeddedResources.h"
#include "processor/FactoryPresetNames.h"
#include "processor/StoredDataGuards.h"

namespace pg
{

namespace
{
// 16 MiB, or 16,777,216 bytes; a larger block is refused unread.
constexpr int maxStateBytes = 16 * 1024 * 1024;
constexpr int maxPresetNameLength = 256;
const char* const restoredPresetName = "Custom / Restored";
const char* const unreadableState = "The state could not be read.";
} // namespace

ParameterBounds PvmsProcessor::makeParameterBounds (juce::AudioProcessorValueTreeState& state)
{
    ParameterBounds bounds;
    for (int i = 0; i < numParameters; ++i)
    {
        // Each id in ParameterIds must exist in the parameter layout, since its range is read
        // right after this.
        auto* p = state.getParameter (ParameterIds[(size_t) i]);
        jassert (p != nullptr);
        const auto& range = p->getNormalisableRange();
        auto& bound = bounds[(size_t) i];
        bound.min = range.start;
        bound.max = range.end;
        // Snapped so that the default is itself a value the range allows.
        bound.defaultValue = range.snapToLegalValue (p->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getDefaultValue())));
        // Integer, switch and choice parameters take whole numbers only; a float parameter matches
        // none of these casts.
        bound.whole = dynamic_cast<juce::AudioParameterInt*> (p) != nullptr
                  || dynamic_cast<juce::AudioParameterBool*> (p) != nullptr
                  || dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr;
    }
    return bounds;
}

juce::ValueTree PvmsProcessor::normaliseParameterTree (const juce::ValueTree& tree, bool strict) const
{
    return normaliseStoredParameterTree (tree, strict, parameterBounds);
}

void PvmsProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Held until the tree is built, so the parameters, cabinet, name and baseline all belong to
    // one sound.
    const juce::ScopedLock lock (presetLock);
    applyHostProgram(); // a program the host asked for is part of what it saves

    auto state = parameters.copyState();
    // Always the same properties in the same order, whatever the last applied tree held.
    state.removeAllProperties (nullptr);
    // applyStateTree checks a tree with this version strictly, so a change to what is stored needs
    // a new version number for older states to load leniently.
    state.setProperty (stateIds::version, currentStateVersion, nullptr);
    state.setProperty (stateIds::cabinetName, cabinetName, nullptr);
    // The cabinet travels inside the state, so restoring it needs no audio file on disk.
    state.setProperty (stateIds::cabinetData, cabinetData.toBase64Encoding(), nullptr);
    state.setProperty (stateIds::presetIndex, currentPresetIndex.load(), nullptr);
    state.setProperty (stateIds::presetName, presetName, nullptr);
    const auto notes = keySwitches.getKeySwitches();
    for (int k = 0; k < KeySwitchSet::numSlots; ++k)
        state.setProperty (stateIds::keySwitch (k), notes[(size_t) k], nullptr);

    // Removed before the current one is added, so the tree never carries two baselines.
    state.removeChild (state.getChildWithName (stateIds::presetBaseline), nullptr);
    state.appendChild (presetBaseline.toTree(), nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void PvmsProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Empty input is ignored without recording a refusal, unlike data that is present but
    // unreadable.
    if (data == nullptr || sizeInBytes < 1)
        return;

    // Parsed only after its size, nesting and declarations are checked.
    const auto xml = sizeInBytes <= maxStateBytes ? readStateXml (data, sizeInBytes) : nullptr;
    const auto applied = xml != nullptr && xml->getTagName().equalsIgnoreCase (stateIds::stateType.toString())
                             ? applyStateTree (juce::ValueTree::fromXml (*xml))
                             : juce::Result::fail (unreadableState);

    // A state that cannot be applied changes nothing; the editor says so.
    if (applied.failed())
        recordStateRefusal (applied.getErrorMessage());
}

juce::Result PvmsProcessor::applyStateTree (const juce::ValueTree& tree)
{
    // Everything is checked before anything changes.
    const int version = (int) tree.getProperty (stateIds::version, 0);
    // The unsigned comparison also refuses negative versions: -1 turns into the largest unsigned
    // value.
    if ((unsigned) version > (unsigned) currentStateVersion)
        return juce::Result::fail ("Unsupported state version.");

    // Older versions are read leniently, because they may predate some of today's parameters.
    const auto normalised = normaliseParameterTree (tree, version == currentStateVersion);
    if (! normalised.isValid())
        return juce::Result::fail ("Missing, unknown or invalid parameter data.");

    // States before version 7 hold no cabinet and take the embedded default.
    juce::MemoryBlock cabinetBytes;
    juce::String storedCabinetName;
    if (version < 7)
    {
        int size = 0;
        const char* data = EmbeddedResources::getNamedResource ("TestCabinetIR_wav", size);
        if (data != nullptr)
            cabinetBytes.replaceAll (data, (size_t) size);
        storedCabinetName = defaultCabinetName;
    }
    else
    {
        const auto nameValue = tree.getProperty (stateIds::cabinetName);
        // A missing name isn't a string, so a state from version 7 on must carry the property.
        if (! nameValue.isString() || ! decodeCabinetText (tree.getProperty (stateIds::cabinetData), cabinetBytes))
            return juce::Result::fail ("Invalid embedded cabinet IR.");
        storedCabinetName = nameValue.toString();
    }

    const juce::ScopedLock lock (presetLock);

    // The last step that can fail, so it comes before the key switches, parameters and preset name
    // are replaced.
    if (const auto loaded = loadCabinetData (cabinetBytes, storedCabinetName); loaded.failed())
        return loaded;

    hostProgram.cancel(); // the state restored last wins over a program asked for before it

    KeySwitchSet::Notes notes {};
    for (int k = 0; k < KeySwitchSet::numSlots; ++k)
        notes[(size_t) k] = (int) normalised.getProperty (stateIds::keySwitch (k));
    keySwitches.setNotes (notes);

    parameters.replaceState (normalised);

    // Out-of-range indexes are pulled in, so 5000 becomes the last preset and -7 becomes -1, no
    // factory preset.
    currentPresetIndex.exchange (juce::jlimit (-1, numFactoryPresets - 1, (int) tree.getProperty (stateIds::presetIndex, -1)));

    presetName = tree.getProperty (stateIds::presetName, restoredPresetName).toString().substring (0, maxPresetNameLength);
    // Covers a name stored as empty text; the default above only covers a missing one.
    if (presetName.isEmpty())
        presetName = restoredPresetName;

    // The restored sound is the baseline unless the state brings its own. Without a stored one,
    // the preset therefore shows as unmodified; with one, edits made before saving still show.
    capturePresetBaseline();
    const auto storedBaseline = tree.getChildWithName (stateIds::presetBaseline);
    if (storedBaseline.isValid())
        presetBaseline.restoreFrom (storedBaseline, version, parameterBounds);

    // An applied state replaces whatever an earlier refusal left.
    stateRefusal.reset();
    stopAudition();
    resetRequested.exchange (true);
    return juce::Result::ok();
}

// The lock can be taken again by a thread that holds it, so callers may already have it.
PresetBaseline PvmsProcessor::captureSound() const
{
    const juce::ScopedLock lock (presetLock);
    PresetBaseline sound;
    for (int i = 0; i < numParameters; ++i)
        sound.values[(size_t) i] = raw (i);
    sound.keySwitchNotes = keySwitches.getKeySwitches();
    sound.cabinetHash = cabinetHash;
    return sound;
}

void PvmsProcessor::capturePresetBaseline()
{
    const juce::ScopedLock lock (presetLock);
    presetBaseline = captureSound();
}

bool PvmsProcessor::isPresetModified() const
{
    const juce::ScopedLock lock (presetLock);
    const auto current = captureSound();
    // Compares parameters, key switches and cabinet only; a different preset name or index is no
    // modification.
    return presetBaseline.differsFrom (current.values, current.keySwitchNotes, current.cabinetHash);
}

void PvmsProcessor::recordStateRefusal (const juce::String& reason)
{
    const juce::ScopedLock lock (presetLock);
    // Each refusal gets a new serial, so a late dismissal of an earlier one can't remove this one.
    stateRefusal = StateRefusal { ++lastRefusalSerial, reason, {} };
    soundAtRefusal = captureSound();
}

// Asking can also clear the refusal: once the sound differs from the one in place when the state
// was refused, the notice no longer applies.
std::optional<PvmsProcessor::StateRefusal> PvmsProcessor::getStateRefusal()
{
    const juce::ScopedLock lock (presetLock);
    if (stateRefusal.has_value())
    {
        const auto current = captureSound();
        if (soundAtRefusal.differsFrom (current.values, current.keySwitchNotes, current.cabinetHash))
            stateRefusal.reset();
    }
    return stateRefusal;
}

void PvmsProcessor::dismissStateRefusal (int serial)
{
    const juce::ScopedLock lock (presetLock);
    // If refusal 4 has replaced refusal 3, dismissing 3 leaves 4 in place.
    if (stateRefusal.has_value() && stateRefusal->serial == serial)
        stateRefusal.reset();
}

void PvmsProcessor::setStateRefusalCopy (const juce::File& copy)
{
    const juce::ScopedLock lock (presetLock);
    // The refusal may have been cleared since the caller looked, and then there is nothing to
    // attach the copy to.
    if (stateRefusal.has_value())
        stateRefusal->keptCopy = copy;
}

juce::String PvmsProcessor::getCurrentPresetName() const
{
    const juce::ScopedLock lock (presetLock);
    return presetName;
}

} // namespace pg
