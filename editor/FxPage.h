#pragma once

#include "editor/PageBuilder.h"

#include <array>
#include <vector>

namespace pg::ui
{

class PvmsPanel;

// The FX & CAB tab: the six section tabs with the five effects' enable boxes,
// and the section shown below them (its knobs, the drive or modulation type,
// the cabinet's file buttons and name, the output meters).
class FxPage
{
public:
    FxPage (PageBuilder& builder, PvmsPanel& panel);

    // Shows the page with the given section, or hides it.
    void layOut (bool shown, int section);
    void paint (juce::Graphics& g, int section) const;
    void detach();
    void disconnectHandlers();

    template <typename Visit>
    void forEachKnob (Visit&& visit)
    {
        for (auto& section : sections)
            for (auto& place : section)
                visit (*place.knob);
    }

    DornKnob* findKnob (const juce::String& parameterId) const;

private:
    PvmsProcessor& processor;
    const Style& style;
    std::array<std::vector<PlacedKnob>, numFxSections> sections;
    std::array<std::unique_ptr<SectionTab>, numFxSections> fxSectionTabs;
    std::array<juce::ToggleButton, 5> fxEnableToggles;
    DornChoice driveTypeChoice, modTypeChoice;
    juce::TextButton loadIrButton, resetIrButton;
    std::array<std::unique_ptr<ButtonAttachment>, 5> fxEnableAttachments;
    std::unique_ptr<ComboAttachment> driveTypeAttachment, modTypeAttachment;
};

} // namespace pg::ui
