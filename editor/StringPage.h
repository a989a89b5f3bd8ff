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
class StringPage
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

    template <typename Visit>
    void forEachKnob (Visit&& visit)
    {
        for (auto& place : knobs)
            visit (*place.knob);
    }

    DornKnob* findKnob (const juce::String& parameterId) const { return findKnobIn (knobs, parameterId); }

private:
    PvmsProcessor& processor;
    const Style& style;
    ResponsePlot envelopePlot;
    std::vector<PlacedKnob> knobs;
    std::array<juce::TextButton, maxStrings> woundToggles;
    DornChoice stringCharacterChoice;
    std::array<std::unique_ptr<ButtonAttachment>, maxStrings> woundAttachments;
    std::unique_ptr<ComboAttachment> stringCharacterAttachment;
};

} // namespace pg::ui
