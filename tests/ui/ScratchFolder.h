#pragma once

#include <juce_core/juce_core.h>

namespace pg::test
{

// A fresh folder of its own (unique across parallel test processes) under the
// system's temporary folder, deleted with everything in it when the object goes.
class ScratchFolder
{
public:
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("pg-ui-test-" + juce::Uuid().toString()))
    {
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    const juce::File& getFile() const noexcept { return folder; }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScratchFolder)
};

} // namespace pg::test
