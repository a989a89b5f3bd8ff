#include "processor/PvmsProcessor.h"

namespace pg
{

// Cabinet loading keeps the bytes and name only; validation, decoding and the
// hand-over to the effects rack are still to be built.
juce::Result PvmsProcessor::loadCabinetData (const juce::MemoryBlock& bytes, const juce::String& name)
{
    const juce::ScopedLock lock (presetLock);
    cabinetData = bytes;
    cabinetName = name;
    return juce::Result::ok();
}

juce::Result PvmsProcessor::loadCabinetFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return juce::Result::fail ("The impulse response file could not be read.");
    return loadCabinetData (bytes, file.getFileNameWithoutExtension());
}

void PvmsProcessor::loadDefaultCabinet() {}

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
