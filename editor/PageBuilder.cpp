/*
 * Turns rows of the panel's tables into controls and adds them to the panel in one sorted batch.
 * The add methods set a control up and note a bare pointer to it with its layer;
 * addChildrenToPanel later sorts those notes and makes the controls children of the panel.
 * Ownership stays with the pages, so a control has to stay alive and at the same address until
 * that call. The free functions serve the finished pages: they place, hide and find knobs, paint
 * captions and read parameter values.
 */
#include "editor/PageBuilder.h"

#include "editor/EditorPalette.h"
#include "editor/EditorText.h"
#include "editor/PanelTables.h"

namespace pg::ui
{

namespace
{
// Both knob widths are even, so halving them in placeKnobs loses no pixel: a compact knob centred
// at 320 spans 239 to 401.
constexpr int knobHeight = 129, compactKnobWidth = 162, fullKnobWidth = 86;
constexpr float editorFontHeight = 18.0f;

// The drive and modulation type boxes take the default, so a new box without a case of its own
// lands in their layer.
Stacking stackingOfChoice (int box)
{
    switch (box)
    {
        case guitarModelBox: return Stacking::guitarModel;
        case guitarTypeBox: return Stacking::guitarType;
        case stringCountBox: return Stacking::stringCount;
        case allocationBox: return Stacking::allocation;
        case polyphonyBox: return Stacking::polyphony;
        case bridgePickupBox:
        case neckPickupBox: return Stacking::pickups;
        case stringCharacterBox: return Stacking::stringCharacter;
        case articulationModeBox: return Stacking::articulationMode;
        default: return Stacking::effectTypes;
    }
}

Stacking stackingOfToggle (int toggle)
{
    switch (toggle)
    {
        case legatoToggleIndex:
        case strumToggleIndex: return Stacking::legatoAndStrum;
        case fretlessToggleIndex: return Stacking::fretless;
        case seedLockToggleIndex: return Stacking::seedLock;
        case articulationToggleIndex: return Stacking::articulationToggle;
        default: return Stacking::articulationReadouts; // the held techniques, after the readouts
    }
}

Stacking stackingOfReadout (int readout)
{
    return readout == strumTimeIndex || readout == strumDynamicsIndex ? Stacking::strumReadouts
                                                                       : Stacking::articulationReadouts;
}

} // namespace

// The parameter stores a value from 0 to 1, which is converted to its own range. For a choice
// parameter the result is the item index as a float.
float currentValue (const PvmsProcessor& processor, param::Index parameter)
{
    auto* p = processor.parameters.getParameter (parameterId (parameter));
    return p != nullptr ? p->convertFrom0to1 (p->getValue()) : 0.0f;
}

void paintCaptions (juce::Graphics& g, const Style& style, PaintedPage page)
{
    for (const auto& caption : paintedCaptions)
        if (caption.page == page)
            drawUiText (g, style, caption.text, { caption.x, caption.y, caption.w, caption.h }, caption.fontHeight,
                        juce::Colour (caption.colour), juce::Justification (caption.justification));
}

void placeKnobs (std::vector<PlacedKnob>& knobs, bool compact)
{
    const int w = compact ? compactKnobWidth : fullKnobWidth;

    for (auto& place : knobs)
    {
        place.knob->setCompact (compact);
        place.knob->setBounds (place.centre - w / 2, place.top, w, knobHeight);
        place.knob->setVisible (true);
    }
}

void hideKnobs (std::vector<PlacedKnob>& knobs)
{
    for (auto& place : knobs)
        place.knob->setVisible (false);
}

// The match is on the component ID, so a knob is found only if its ID has exactly this form. The
// vector keeps ownership of the knob returned.
DornKnob* findKnobIn (const std::vector<PlacedKnob>& knobs, const juce::String& parameterId)
{
    for (const auto& place : knobs)
        if (place.knob->getComponentID() == "pg-" + parameterId + "-control")
            return place.knob.get();

    return nullptr;
}

// Only references are kept, so the panel, processor, look and list of choices must outlive the
// builder.
PageBuilder::PageBuilder (juce::Component& p, PvmsProcessor& proc, DornLookAndFeel& l, RegisteredChoices& choices)
    : panel (p), processor (proc), look (l), registeredChoices (choices)
{
}

PlacedKnob PageBuilder::addKnob (int tableIndex, int centre, int top)
{
    const auto& k = knobTable[(size_t) tableIndex];
    auto knob = std::make_unique<DornKnob> (processor, &look, parameterId (k.parameter), tableText (k.caption),
                                            k.unit, juce::Colour (k.accent), tableText (k.tooltip));
    // The table row serves as the order within the layer, so knobs stack in table order whichever
    // page is built first. The noted pointer stays valid after the move below, since moving a
    // unique_ptr leaves the knob where it is.
    addChild (*knob, Stacking::knobs, tableIndex);
    return { std::move (knob), centre, top };
}

void PageBuilder::addChoice (DornChoice& box, int tableIndex)
{
    const auto& row = choiceTable[(size_t) tableIndex];
    juce::StringArray items;

    for (const auto* item : row.items)
        items.add (tableText (item));

    addChild (box, stackingOfChoice (tableIndex));
    box.setName (tableText (row.name));
    box.setColour (juce::ComboBox::textColourId, textColour);

    // Item IDs start at 1 because a JUCE combo box uses 0 for no selection.
    for (int k = 0; k < items.size(); ++k)
        box.addItem (items[k], k + 1);

    // The English texts are stored beside the box so that it can be relabelled later from the same
    // keys. The list holds a bare pointer, which must not be used once the box is gone.
    registeredChoices.emplace_back (&box, items);

    if (row.componentId != nullptr)
        box.setComponentID (row.componentId);

    if (row.tooltip != nullptr)
        box.setTooltip (tableText (row.tooltip));
}

// Call it after addChoice, for the attachment maps the parameter to the items already in the box.
// The guitar model and guitar type rows carry noParameter, so they have nothing to attach.
std::unique_ptr<ComboAttachment> PageBuilder::attachChoice (DornChoice& box, int tableIndex)
{
    return std::make_unique<ComboAttachment> (processor.parameters,
                                              parameterId (choiceTable[(size_t) tableIndex].parameter), box);
}

void PageBuilder::addToggle (juce::ToggleButton& toggle, int tableIndex,
                             std::unique_ptr<ButtonAttachment>& attachment, bool visible)
{
    const auto& row = toggleTable[(size_t) tableIndex];
    toggle.setVisible (visible);
    addChild (toggle, stackingOfToggle (tableIndex));
    toggle.setName (tableText (row.name));
    toggle.setButtonText (tableText (row.name));

    if (row.componentId != nullptr)
        toggle.setComponentID (row.componentId);

    toggle.setTooltip (tableText (row.tooltip));
    // Making the attachment sets the toggle to the parameter's current value. It goes into the
    // caller's pointer because it must be destroyed before the toggle.
    attachment = std::make_unique<ButtonAttachment> (processor.parameters, parameterId (row.parameter), toggle);
}

std::unique_ptr<DornReadout> PageBuilder::addReadout (int tableIndex, bool allowOff)
{
    const auto& row = readoutTable[(size_t) tableIndex];
    auto readout = std::make_unique<DornReadout> (processor, &look, parameterId (row.parameter),
                                                  tableText (row.caption), allowOff, row.unit,
                                                  tableText (row.tooltip));
    addChild (*readout, stackingOfReadout (tableIndex));
    return readout;
}

void PageBuilder::addChild (juce::Component& child, Stacking stacking, int order)
{
    children.push_back ({ stacking, order, &child });
}

void PageBuilder::addVisibleChild (juce::Component& child, Stacking stacking, int order)
{
    child.setVisible (true);
    addChild (child, stacking, order);
}

void PageBuilder::addChildrenToPanel()
{
    // Pairs compare by layer first, then by order. The sort is stable, so equal entries keep their
    // call order: Load IR and Reset IR share a layer and order 0, and Load IR stays first.
    std::stable_sort (children.begin(), children.end(), [] (const Child& a, const Child& b)
                      { return std::pair { a.stacking, a.order } < std::pair { b.stacking, b.order }; });

    // Unlike addAndMakeVisible, addChildComponent leaves visibility alone, so controls meant to
    // start hidden stay hidden.
    for (const auto& child : children)
        panel.addChildComponent (*child.component);

    // Forgetting the pointers means that a further call adds only what was noted since.
    children.clear();
}

// The tab is not noted as a child here; the caller has to pass it to addChild or addVisibleChild.
std::unique_ptr<SectionTab> PageBuilder::makeSectionTab (const juce::String& text)
{
    auto tab = std::make_unique<SectionTab> (text, &look);
    tab->setName (text);
    tab->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    return tab;
}

void PageBuilder::setUpTextEditor (juce::TextEditor& editor, const juce::String& name, int maxLength,
                                   const juce::String& tooltip)
{
    editor.setName (name);
    // The font applies only to text inserted later, so it comes before any text.
    editor.setFont (look.getRegularFont (editorFontHeight));
    editor.setJustification (juce::Justification::centred);
    // The filter limits which characters are typed and how many, not the number they form: 0 or
    // leading zeros pass.
    editor.setInputRestrictions (maxLength, "0123456789");
    editor.setSelectAllWhenFocused (true);
    editor.setTooltip (tooltip);
}

} // namespace pg::ui
