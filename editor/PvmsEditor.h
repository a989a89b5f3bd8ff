#pragma once

#include "editor/PvmsPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace pg::ui
{

// The editor window: resizable at the panel's fixed 1000:660 aspect, it owns
// the one panel and scales it as one transform.
class PvmsEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int minimumWidth = 500, minimumHeight = 330, maximumWidth = 2000, maximumHeight = 1320;
    // Also the editor's juce::ResizableWindow::backgroundColourId, so that a
    // window around it can fill what the editor does not cover in the same colour.
    static constexpr juce::uint32 backgroundColour = 0xff242831u;

    explicit PvmsEditor (PvmsProcessor& processor);
    ~PvmsEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    PvmsPanel& getPanel() noexcept { return *panel; }

private:
    std::unique_ptr<PvmsPanel> panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PvmsEditor)
};

} // namespace pg::ui
