/*
 * Takes a cabinet impulse response from bytes, a file or the embedded default, and hands out what
 * was stored. Every load ends in loadCabinetData, which gives the bytes to the effects rack first
 * and replaces the stored data, name and hash only on success. The file and default loaders tell
 * the host after a successful load; loadCabinetData and loadDefaultCabinetData leave that to their
 * callers.
 */
#include "processor/PvmsProcessor.h"

#include "processor/CabinetHash.h"
#include "processor/EmbeddedResources.h"

namespace pg
{

namespace
{
void notifyNonParameterStateChange (juce::AudioProcessor& processor)
{
    processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}
} // namespace

juce::Result PvmsProcessor::loadCabinetData (const juce::MemoryBlock& bytes, const juce::String& name)
{
    const juce::ScopedLock lock (presetLock);

    // Decoded, checked and handed to the audio thread before anything is stored,
    // so a failure leaves the current response sounding and in the state.
    auto result = effectsRack.loadImpulseResponse (bytes.getData(), bytes.getSize());
    if (result.failed())
        return result;

    cabinetData = bytes;
    // The name is cut before hashing, so the hash matches the name as stored.
    cabinetName = name.substring (0, maxCabinetNameLength);
    cabinetHash = makeCabinetHash (cabinetData, cabinetName);
    return result;
}

juce::Result PvmsProcessor::loadCabinetFile (const juce::File& file)
{
    // A missing file counts as size 0 and fails the same check as an empty one; a file of exactly
    // maxFileBytes passes.
    const auto size = file.existsAsFile() ? file.getSize() : 0;
    if (size <= 0 || size > (juce::int64) ImpulseResponseLimits::maxFileBytes)
        return juce::Result::fail ("IR must be a WAV or AIFF file under 8 MiB.");

    juce::MemoryBlock bytes;
    {
        juce::FileInputStream in (file);
        // A short read is a failure too, so a truncated response never reaches the decoder.
        if (in.failedToOpen() || in.readIntoMemoryBlock (bytes, (ssize_t) size) != (size_t) size)
            return juce::Result::fail ("Cannot read this IR file.");
    }

    auto result = loadCabinetData (bytes, file.getFileNameWithoutExtension());
    if (result.wasOk())
        notifyNonParameterStateChange (*this);
    return result;
}

void PvmsProcessor::loadDefaultCabinet()
{
    if (loadDefaultCabinetData())
        notifyNonParameterStateChange (*this);
}

bool PvmsProcessor::loadDefaultCabinetData()
{
    int size = 0;
    const char* data = EmbeddedResources::getNamedResource ("TestCabinetIR_wav", size);
    // The null test must come first, since a resource that is not found has no bytes to copy.
    return data != nullptr && loadCabinetData (juce::MemoryBlock (data, (size_t) size), defaultCabinetName).wasOk();
}

juce::String PvmsProcessor::getCabinetName() const
{
    const juce::ScopedLock lock (presetLock);
    return cabinetName;
}

juce::String PvmsProcessor::getCabinetHash() const { return cabinetHash; }

juce::MemoryBlock PvmsProcessor::getCabinetData() const
{
    const juce::ScopedLock lock (presetLock);
    return cabinetData;
}

} // namespace pg
