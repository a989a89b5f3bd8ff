#pragma once

#include <juce_core/juce_core.h>

namespace pg::test
{

// A fresh folder under the system's temporary folder, deleted with everything
// in it when the object goes. The name is unique and the folder is made at
// once, so test processes running side by side never share one.
class ScratchFolder
{
public:
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("pg-ui-test-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    const juce::File& getFile() const noexcept { return folder; }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScratchFolder)
};

} // namespace pg::test
