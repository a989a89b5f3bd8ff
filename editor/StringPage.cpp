/*
 * Sets up and runs the STRING tab. The constructor registers the plot, knobs, choice and wound
 * buttons with the page builder and ties the buttons to their parameters. layOut places the
 * controls and paint draws the gauges beneath the buttons; both must get the same string count,
 * since each works out the column width for itself. detach and disconnectHandlers cut the ties to
 * the parameters and to the panel.
 */
#include "editor/StringPage.h"

#include "editor/EditorPalette.h"
#include "editor/EditorText.h"
#include "editor/PvmsPanel.h"

namespace pg::ui
{

namespace
{
constexpr int gaugeKnobTop = 333;
// The wound buttons take columns of at least a quarter of the content width.
constexpr int minColumns = 4;
} // namespace

StringPage::StringPage (PageBuilder& builder, PvmsPanel& panel)
    : processor (builder.getProcessor()), style (builder.getLook()), envelopePlot (processor, builder.getLook())
{
    builder.addChild (envelopePlot, Stacking::envelopePlot);

    for (const auto& [index, centre] : { std::pair { 12, 737 }, std::pair { 13, 902 } })
        knobs.push_back (builder.addKnob (index, centre, gaugeKnobTop));

    for (int i = 0; i < (int) woundToggles.size(); ++i)
    {
        auto& wound = woundToggles[(size_t) i];
        builder.addChild (wound, Stacking::stringSlots, 2 * i); // each wound button below its key-switch editor
        wound.setName ("String slot " + juce::String (i + 1) + " construction");
        wound.setComponentID ("pg-wound" + juce::String (i) + "-control");
        wound.setClickingTogglesState (true);
        wound.setTooltip (woundTooltip);
        // Slot i binds to param::wound0 + i, so the wound parameters must stay consecutive and in
        // slot order. onClick is set only afterwards, so the attachment's first sync of the button
        // does not call the panel.
        woundAttachments[(size_t) i] = std::make_unique<ButtonAttachment> (
            processor.parameters, parameterId ((param::Index) (param::wound0 + i)), wound);
        wound.onClick = [&panel] { panel.onWoundToggled(); };
    }

    builder.addChoice (stringCharacterChoice, stringCharacterBox);
    stringCharacterAttachment = builder.attachChoice (stringCharacterChoice, stringCharacterBox);
}

// n must not exceed maxStrings, as the placing loop at the end indexes the buttons unchecked.
void StringPage::layOut (bool shown, int n)
{
    // Runs over every slot, so buttons beyond a reduced string count are hidden too.
    for (int i = 0; i < (int) woundToggles.size(); ++i)
        woundToggles[(size_t) i].setVisible (shown && i < n);

    stringCharacterChoice.setVisible (shown);
    envelopePlot.setVisible (shown);
    hideKnobs (knobs);
    stringCharacterChoice.setBounds (420, 289, 198, 31);

    if (! shown)
        return;

    envelopePlot.setBounds (30, 343, 588, 132);
    placeKnobs (knobs, true);
    // n = 2 divides the width by 4 and n = 8 by 8; the lower bound also keeps n = 0 from dividing
    // by zero.
    const float u = contentWidth / (float) juce::jmax (minColumns, n);

    for (int i = 0; i < n; ++i)
        woundToggles[(size_t) i].setBounds (columnX (i, u), 536, juce::roundToInt (u - 16.0f), 31);
}

void StringPage::paint (juce::Graphics& g, int n) const
{
    paintCaptions (g, style, PaintedPage::string);
    g.setColour (lineColour);
    g.fillRect (659, 343, 1, 132);
    const float d = contentWidth / (float) juce::jmax (minColumns, n);

    for (int i = 0; i < n; ++i)
        drawUiText (g, style, juce::String (processor.getStringGauge (i), 4) + " in",
                    { contentLeft + (float) i * d, 575.0f, d - 16.0f, 15.0f }, 10.0f, mutedColour,
                    juce::Justification::centred);
}

void StringPage::detach()
{
    stringCharacterAttachment.reset();
    for (auto& a : woundAttachments)
        a.reset();
}

void StringPage::disconnectHandlers()
{
    // The lambdas hold the panel by reference, so they must not be called once it is gone.
    for (auto& wound : woundToggles)
        wound.onClick = nullptr;
}

void StringPage::refreshWoundCaptions (int n)
{
    for (int i = 0; i < (int) woundToggles.size(); ++i)
    {
        // Numbers run down: with n = 6, slot 0 shows 6 and slot 5 shows 1. Slots from n upwards
        // would show 0 or less, but layOut hides them.
        auto& wound = woundToggles[(size_t) i];
        wound.setButtonText (juce::String (n - i) + " / "
                             + style.translate (wound.getToggleState() ? "Wound" : "Plain"));
    }
}

} // namespace pg::ui
