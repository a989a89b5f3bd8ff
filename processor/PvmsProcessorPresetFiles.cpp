/*
 * Loads and saves preset files through the same state tree that the host's saves use. Loading
 * checks the file, parses it into a tree and hands it to applyStateTree, which reports any
 * refusal. Saving captures the state with getStateInformation, normalises it and writes the text
 * beside the target. Only after the rename has worked do the saved values become the new baseline,
 * under presetLock.
 */
#include "processor/PvmsProcessor.h"
#include "processor/CabinetHash.h"
#include "processor/PresetFile.h"
#include "processor/StoredDataGuards.h"

#include <filesystem>

namespace pg
{

namespace
{
// Writes the text into a new file with a short hidden name in the target's
// folder and renames it over the target, so a failure leaves the target as it
// was. The temporary name adds nothing to the target's own, which may already
// be as long as the file system allows.
juce::Result writeBeside (const juce::File& target, const juce::String& text)
{
    // A sibling stays in the target's folder, so the rename doesn't have to move data between file
    // systems. The random part keeps two saves from sharing a temporary file.
    const auto temporary = target.getSiblingFile (".pvg-" + juce::Uuid().toString() + ".tmp");

    bool written = false;
    {
        // The inner block closes the stream before the file is renamed or deleted.
        juce::FileOutputStream out (temporary);
        written = out.openedOk() && out.writeText (text, false, false, "\r\n");
        // Text may still sit in the stream's buffer, so a full disk may only show in the status
        // after this flush.
        out.flush();
        written = written && out.getStatus().wasOk();
    }

    std::error_code error;
    if (written)
        std::filesystem::rename (temporary.getFullPathName().toStdString(), target.getFullPathName().toStdString(), error);
    if (written && ! error)
        return juce::Result::ok();

    // Reached after a failed write or a failed rename. A failed write leaves error clear and so
    // reports cannotSave.
    temporary.deleteFile();
    return juce::Result::fail (error == std::errc::filename_too_long ? presetFile::nameTooLong : presetFile::cannotSave);
}
} // namespace

juce::Result PvmsProcessor::loadPresetFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return juce::Result::fail (presetFile::notAPresetFile);
    const auto size = file.getSize();
    // Checked before the file is read, so an oversized file is never loaded into memory.
    if (size < 1 || size > presetFile::maxFileBytes)
        return juce::Result::fail (presetFile::notAPresetFile);

    juce::ValueTree state;
    if (const auto parsed = presetFile::parse (file.loadFileAsString(), file.getFileNameWithoutExtension(), state);
        parsed.failed())
        return parsed;

    if (const auto applied = applyStateTree (state); applied.failed())
        return applied;

    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails{}.withProgramChanged (true).withNonParameterStateChanged (true));
    return juce::Result::ok();
}

juce::Result PvmsProcessor::savePresetFile (const juce::File& file)
{
    juce::MemoryBlock stateData;
    getStateInformation (stateData);

    const auto xml = getXmlFromBinary (stateData.getData(), (int) stateData.getSize());
    if (xml == nullptr)
        return juce::Result::fail (presetFile::cannotCapture);
    const auto captured = juce::ValueTree::fromXml (*xml);
    // Strict, because the tree was captured just now in the current version.
    const auto normalised = normaliseParameterTree (captured, true);
    if (! normalised.isValid())
        return juce::Result::fail (presetFile::cannotCapture);

    // The baseline's cabinet is the one saved in the file.
    juce::MemoryBlock savedCabinet;
    const auto savedCabinetName = captured.getProperty (stateIds::cabinetName).toString();
    // The hash comes from the bytes written to the file, not from the live cabinet, which could
    // change while the file is being written.
    if (! decodeCabinetText (captured.getProperty (stateIds::cabinetData), savedCabinet))
        return juce::Result::fail (presetFile::cannotCapture);
    const auto savedCabinetHash = makeCabinetHash (savedCabinet, savedCabinetName);

    const auto name = file.getFileNameWithoutExtension();
    const auto text = presetFile::write (normalised, name, captured.getProperty (stateIds::cabinetName),
                                         captured.getProperty (stateIds::cabinetData));

    if (const auto written = writeBeside (file, text); written.failed())
        return written;

    {
        const juce::ScopedLock lock (presetLock);
        for (int i = 0; i < numParameters; ++i)
        {
            // Taken from the saved tree and not from the live parameters, so an edit made during
            // the write still counts as a modification.
            const auto child = normalised.getChildWithProperty (stateIds::id, juce::String (ParameterIds[(size_t) i]));
            presetBaseline.values[(size_t) i] = (float) (double) child.getProperty (stateIds::value);
        }
        for (int k = 0; k < KeySwitchSet::numSlots; ++k)
            presetBaseline.keySwitchNotes[(size_t) k] = (int) normalised.getProperty (stateIds::keySwitch (k));
        // -1 stands for no factory preset, so any program the host picks next differs from it and
        // is applied.
        currentPresetIndex.exchange (-1);
        presetName = name;
        presetBaseline.cabinetHash = savedCabinetHash;
    }

    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails{}.withNonParameterStateChanged (true));
    return juce::Result::ok();
}

} // namespace pg
