#pragma once

#include "editor/PageBuilder.h"
#include "editor/ResponsePlot.h"

#include <array>
#include <vector>

namespace pg::ui
{

class PvmsPanel;

// The STRING tab: the envelope plot, the string character, the gauge knobs
// and each string slot's construction with its gauge.
class StringPage : public PageKnobs
{
public:
    StringPage (PageBuilder& builder, PvmsPanel& panel);

    void layOut (bool shown, int stringCount);
    void paint (juce::Graphics& g, int stringCount) const;
    void detach();
    void disconnectHandlers();

    // Each wound button shows its string number and construction.
    void refreshWoundCaptions (int stringCount);
    ResponsePlot& getEnvelopePlot() noexcept { return envelopePlot; }

private:
    PvmsProcessor& processor;
    const Style& style;
    ResponsePlot envelopePlot;
    std::array<juce::TextButton, maxStrings> woundToggles;
    DornChoice stringCharacterChoice;
    std::array<std::unique_ptr<ButtonAttachment>, maxStrings> woundAttachments;
    std::unique_ptr<ComboAttachment> stringCharacterAttachment;
};

} // namespace pg::ui
