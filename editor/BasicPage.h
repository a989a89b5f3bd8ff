#pragma once

#include "editor/PageBuilder.h"

#include <vector>

namespace pg::ui
{

class PvmsPanel;

// The BASIC tab: the guitar model and type, the string layout and playing
// modes, the pickups and their blend, and the six main knobs on their cards.
class BasicPage : public PageKnobs
{
public:
    BasicPage (PageBuilder& builder, PvmsPanel& panel);

    void layOut (bool shown);
    void paint (juce::Graphics& g, bool strum) const;
    void detach();
    void disconnectHandlers();

    // The profile boxes show the processor's guitar type and model (0-based) without loading them.
    void showProfile (int guitarRange, int guitarModel);
    // The chosen item of the profile boxes, 0-based, or -1 when none is chosen.
    int chosenGuitarModel() const { return guitarModelChoice.getSelectedId() - 1; }
    int chosenGuitarRange() const { return guitarTypeChoice.getSelectedId() - 1; }

private:
    const Style& style;
    DornLookAndFeel& look;
    PvmsProcessor& processor;
    DornChoice guitarModelChoice;
    ModelArrow previousModelButton { 0 };
    ModelArrow nextModelButton { 1 };
    DornChoice guitarTypeChoice, stringCountChoice, allocationChoice, polyphonyChoice;
    juce::ToggleButton legatoToggle, strumToggle, fretlessToggle;
    juce::Slider pickupBlendSlider;
    DornChoice bridgePickupChoice, neckPickupChoice;
    std::unique_ptr<ComboAttachment> stringCountAttachment, allocationModeAttachment, polyphonyAttachment,
        pickupTypeBridgeAttachment, pickupTypeNeckAttachment;
    std::unique_ptr<SliderAttachment> pickupBlendAttachment;
    std::unique_ptr<ButtonAttachment> legatoAttachment, fretlessAttachment, strumModeAttachment;
};

} // namespace pg::ui
