#pragma once

#include "editor/PageBuilder.h"

#include <memory>
#include <vector>

namespace pg::ui
{

class PvmsPanel;

// One section of the FX & CAB tab, shown under its section tab: its knobs,
// its own controls (the drive or modulation type, the cabinet's file buttons)
// and what it paints (its captions, the cabinet's name, the output meters).
class FxSection : public PageKnobs
{
public:
    FxSection (PageBuilder& builder, PvmsPanel& panel, int section);

    void layOut (bool shown);
    void paint (juce::Graphics& g) const;
    void detach();
    void disconnectHandlers();

private:
    const int section;
    PvmsProcessor& processor;
    const Style& style;
    // The drive and modulation sections' type box.
    std::unique_ptr<DornChoice> typeChoice;
    std::unique_ptr<ComboAttachment> typeAttachment;
    // The cabinet section's file buttons.
    std::unique_ptr<juce::TextButton> loadIrButton, resetIrButton;
};

} // namespace pg::ui
