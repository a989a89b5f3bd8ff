/*
 * Builds the controls of one editor tab, places them in fixed design coordinates and paints the
 * cards and captions behind them. The constructor creates everything through the PageBuilder.
 * Attachments tie some controls to parameters, while handlers report user changes to the
 * PvmsPanel, and a control may have both. layOut shows or hides the whole set, and paint draws
 * what is not a component. detach and disconnectHandlers cut the two kinds of link separately, so
 * the page can be silenced before it is destroyed.
 */
#include "editor/BasicPage.h"

#include "editor/EditorPalette.h"
#include "editor/EditorText.h"
#include "editor/PvmsPanel.h"

namespace pg::ui
{

namespace
{

const juce::Colour knobBandColour { 0xff1b1f25u }, cardRuleColour { 0xff2b3037u };
constexpr int designWidth = PvmsPanel::designWidth;
constexpr float smallText = 12.0f;
constexpr int numCards = 3;
constexpr int controlLabelRole = 3, valueRole = 4; // Style::drawText roles

// The six knobs on the cards: the knob table index and the centre x.
const std::pair<int, int> cardKnobs[] { { 2, 92 }, { 9, 250 }, { 0, 420 }, { 1, 578 }, { 3, 748 }, { 14, 906 } };
// The rule under the card titles is painted at y 474, so the knobs start 6 units below it. Moving
// one means moving the other.
constexpr int cardKnobTop = 480;

} // namespace

// Each control gets its starting value, or its attachment, before its handler is assigned, so
// setting up the page does not call back into the panel. The handlers capture panel by reference:
// it must outlive them, or disconnectHandlers must run first.
BasicPage::BasicPage (PageBuilder& builder, PvmsPanel& panel)
    : style (builder.getLook()), look (builder.getLook()), processor (builder.getProcessor())
{
    // The handles are kept in table order in knobs, which layOut later passes to hideKnobs and
    // placeKnobs.
    for (const auto& [index, centre] : cardKnobs)
        knobs.push_back (builder.addKnob (index, centre, cardKnobTop));

    // The two profile boxes show the processor's values without loading a profile.
    builder.addChoice (guitarModelChoice, guitarModelBox);
    // Item IDs are the 0-based parameter value plus 1, because a combo box uses ID 0 for "nothing
    // selected". Model 0 is therefore item 1.
    guitarModelChoice.setSelectedId ((int) currentValue (processor, param::guitarModel) + 1,
                                     juce::dontSendNotification);
    guitarModelChoice.onChange = [&panel] { panel.onGuitarModelChanged(); };

    for (auto* arrow : { &previousModelButton, &nextModelButton })
        builder.addVisibleChild (*arrow, Stacking::modelArrows);
    previousModelButton.setName ("Previous guitar model");
    nextModelButton.setName ("Next guitar model");
    previousModelButton.onClick = [&panel] { panel.onPreviousModelClicked(); };
    nextModelButton.onClick = [&panel] { panel.onNextModelClicked(); };

    builder.addChoice (guitarTypeChoice, guitarTypeBox);
    guitarTypeChoice.setSelectedId ((int) currentValue (processor, param::guitarRange) + 1,
                                    juce::dontSendNotification);

    // Unlike the two profile boxes, this box is attached, so it needs no selection set by hand.
    builder.addChoice (stringCountChoice, stringCountBox);
    stringCountAttachment = builder.attachChoice (stringCountChoice, stringCountBox);
    guitarTypeChoice.onChange = [&panel] { panel.onGuitarTypeChanged(); };
    stringCountChoice.onChange = [&panel] { panel.onStringLayoutChanged(); };

    builder.addChoice (allocationChoice, allocationBox);
    allocationModeAttachment = builder.attachChoice (allocationChoice, allocationBox);
    allocationChoice.onChange = [&panel] { panel.onPlayingModeChanged(); };

    builder.addChoice (polyphonyChoice, polyphonyBox);
    polyphonyAttachment = builder.attachChoice (polyphonyChoice, polyphonyBox);

    // The attachment pointer is handed over with the toggle and stays owned by the page, so detach
    // can reset it later. Legato has no click handler here; the strum and fretless toggles get one
    // because the panel reacts to them too.
    builder.addToggle (legatoToggle, legatoToggleIndex, legatoAttachment, false);
    builder.addToggle (strumToggle, strumToggleIndex, strumModeAttachment, false);
    strumToggle.onClick = [&panel] { panel.onPlayingModeChanged(); };

    builder.addToggle (fretlessToggle, fretlessToggleIndex, fretlessAttachment, false);
    fretlessToggle.onClick = [&panel] { panel.onStringLayoutChanged(); };

    builder.addVisibleChild (pickupBlendSlider, Stacking::pickupBlend);
    pickupBlendSlider.setName ("Pickup blend");
    pickupBlendSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    pickupBlendSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    pickupBlendSlider.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    pickupBlendSlider.setTooltip (pickupBlendTooltip);
    const char* const blendId = parameterId (param::pickupBlend);
    pickupBlendAttachment = std::make_unique<SliderAttachment> (processor.parameters, blendId, pickupBlendSlider);

    // getDefaultValue is normalised to 0..1, while the slider works in the parameter's own units,
    // so the default is converted before it becomes the double-click value.
    if (auto* blend = processor.parameters.getParameter (blendId))
        pickupBlendSlider.setDoubleClickReturnValue (true, blend->convertFrom0to1 (blend->getDefaultValue()));

    builder.addChoice (bridgePickupChoice, bridgePickupBox);
    builder.addChoice (neckPickupChoice, neckPickupBox);
    pickupTypeBridgeAttachment = builder.attachChoice (bridgePickupChoice, bridgePickupBox);
    pickupTypeNeckAttachment = builder.attachChoice (neckPickupChoice, neckPickupBox);
    bridgePickupChoice.onChange = [&panel] { panel.onPickupTypeChanged(); };
    neckPickupChoice.onChange = [&panel] { panel.onPickupTypeChanged(); };
}

// Visibility is set for both states, but bounds only when the page is shown; a hidden page keeps
// its old ones. A control added to the page must be added to the list here as well, or it stays
// visible on other tabs.
void BasicPage::layOut (bool shown)
{
    for (auto* c : std::initializer_list<juce::Component*> {
             &guitarModelChoice, &previousModelButton, &nextModelButton, &pickupBlendSlider, &guitarTypeChoice,
             &stringCountChoice, &allocationChoice, &polyphonyChoice, &legatoToggle, &fretlessToggle,
             &bridgePickupChoice, &neckPickupChoice, &strumToggle })
        c->setVisible (shown);

    // The knobs are hidden in both cases; only a shown page goes on to placeKnobs.
    hideKnobs (knobs);

    if (! shown)
        return;

    guitarModelChoice.setBounds (400, 87, 200, 45);
    previousModelButton.setBounds (360, 87, 40, 45);
    nextModelButton.setBounds (600, 87, 40, 45);
    pickupBlendSlider.setBounds (355, 345, 290, 24);
    guitarTypeChoice.setBounds (30, 95, 170, 31);
    stringCountChoice.setBounds (222, 95, 88, 31);
    allocationChoice.setBounds (690, 95, 174, 31);
    polyphonyChoice.setBounds (886, 95, 84, 31);
    strumToggle.setBounds (30, 345, 150, 24);
    legatoToggle.setBounds (185, 345, 140, 24);
    fretlessToggle.setBounds (30, 382, 150, 24);
    bridgePickupChoice.setBounds (690, 345, 135, 31);
    neckPickupChoice.setBounds (835, 345, 135, 31);
    placeKnobs (knobs, false);

    // The guitar-model box rebuilds its label, which has its own font.
    guitarModelChoice.lookAndFeelChanged();
}

// Works in the same design coordinates as layOut, so a control moved there needs its painted
// caption moved here. The caller passes in the strum state, which only decides whether the key
// hint is drawn.
void BasicPage::paint (juce::Graphics& g, bool strum) const
{
    g.setColour (knobBandColour);
    // The band spans y 430 to 630 and the cards 440 to 620, which leaves 10 units of band above
    // and below them.
    g.fillRect (0, 430, designWidth, 200);

    for (int i = 0; i < numCards; ++i)
    {
        // The cards start at x 16, 344 and 672 with gaps of 18 between them; the last is 2 units
        // wider and ends at 984.
        const float x = 16.0f + 328.0f * (float) i, w = i < 2 ? 310.0f : 312.0f;
        g.setColour (cardColour.brighter (0.025f));
        g.fillRoundedRectangle (x, 440.0f, w, 180.0f, 4.0f);
        g.setColour (lineColour);
        // The half-unit inset centres the 1-unit outline inside the filled card, so the stroke
        // does not spill over its edge.
        g.drawRoundedRectangle (x + 0.5f, 440.5f, juce::jmax (0.0f, w - 1.0f), 179.0f, 4.0f, 1.0f);
        g.setColour (cardRuleColour);
        g.fillRect (juce::Rectangle<float> (x + 13.0f, 474.0f, w - 26.0f, 1.0f));
        drawUiText (g, style, cardTitles[(size_t) i], { x + 14.0f, 447.0f, w - 28.0f, 20.0f }, 16.0f, textColour,
                    juce::Justification::centredLeft);
    }

    paintCaptions (g, style, PaintedPage::basic);

    look.drawText (g, "Bridge", { 355.0f, 367.6f, 80.0f, 17.0f }, controlLabelRole, brightColour,
                   juce::Justification::centredLeft, false, false);
    look.drawText (g, "Pickup blend", { 420.0f, 367.6f, 160.0f, 20.0f }, controlLabelRole, brightColour,
                   juce::Justification::centred, false, false);
    look.drawText (g, "Neck", { 580.0f, 367.6f, 60.0f, 17.0f }, controlLabelRole, brightColour,
                   juce::Justification::centredRight, false, false);
    // The parameter holds a fraction: 0.5 is shown as "50.0 %". It is read at each paint, so the
    // text is only as fresh as the last repaint.
    look.drawText (g, juce::String (currentValue (processor, param::pickupBlend) * 100.0f, 1) + " %",
                   { 460.0f, 388.0f, 80.0f, 16.0f }, valueRole, brightColour, juce::Justification::centred, false,
                   false);

    // The hint fills the space right of the fretless toggle, which ends at x 180, and under the
    // legato toggle, which ends at y 369.
    if (strum)
        drawUiText (g, style, "F6 Up / G6 Down", { 185.0f, 383.0f, 140.0f, 22.0f }, smallText, mutedColour,
                    juce::Justification::centredLeft);
}

// Afterwards the controls stay on screen with their last values but no longer follow or change
// their parameters. Calling it twice is harmless, as resetting an empty pointer does nothing.
void BasicPage::detach()
{
    for (auto* a : { &legatoAttachment, &fretlessAttachment, &strumModeAttachment })
        a->reset();
    pickupBlendAttachment.reset();
    for (auto* a : { &stringCountAttachment, &allocationModeAttachment, &polyphonyAttachment,
                     &pickupTypeBridgeAttachment, &pickupTypeNeckAttachment })
        a->reset();
}

// Drops the lambdas that hold a reference to the panel. The polyphony box, the legato toggle and
// the blend slider are not listed because this page gives them no handler.
void BasicPage::disconnectHandlers()
{
    for (auto* box : { &guitarModelChoice, &guitarTypeChoice, &stringCountChoice, &allocationChoice,
                       &bridgePickupChoice, &neckPickupChoice })
        box->onChange = nullptr;

    for (auto* button : std::initializer_list<juce::Button*> { &strumToggle, &fretlessToggle, &previousModelButton,
                                                               &nextModelButton })
        button->onClick = nullptr;
}

// Sends no notification, so the panel can call this to mirror a profile without its own change
// handlers running in answer. A range of 2 selects item 3, and chosenGuitarRange gives 2 back.
void BasicPage::showProfile (int guitarRange, int guitarModel)
{
    guitarTypeChoice.setSelectedId (guitarRange + 1, juce::dontSendNotification);
    guitarModelChoice.setSelectedId (guitarModel + 1, juce::dontSendNotification);
}

} // namespace pg::ui
