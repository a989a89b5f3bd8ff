#pragma once

#include "editor/FxSection.h"
#include "editor/PageBuilder.h"

#include <array>
#include <memory>

namespace pg::ui
{

class PvmsPanel;

// The FX & CAB tab: the six section tabs with the five effects' enable boxes,
// and the chosen section below them.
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
            section->forEachKnob (visit);
    }

    DornKnob* findKnob (const juce::String& parameterId) const;

private:
    std::array<std::unique_ptr<SectionTab>, numFxSections> fxSectionTabs;
    std::array<juce::ToggleButton, 5> fxEnableToggles;
    std::array<std::unique_ptr<ButtonAttachment>, 5> fxEnableAttachments;
    std::array<std::unique_ptr<FxSection>, numFxSections> sections;
};

} // namespace pg::ui
