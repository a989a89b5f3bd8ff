/*
 * Gives one effect section its knobs and extra controls, then shows, hides and paints them on
 * request. The constructor gets the controls set up by the builder and leaves them hidden until
 * layOut is called. paint reads the peak, voice count and cabinet name afresh on each call, so
 * they change on screen only with a repaint. detach and disconnectHandlers cut the links to the
 * parameter and to the panel. A control that a section lacks stays null, and the methods allow for
 * that.
 */
#include "editor/FxSection.h"

#include "editor/EditorPalette.h"
#include "editor/EditorText.h"
#include "editor/PvmsPanel.h"

namespace pg::ui
{

namespace
{

constexpr int knobTop = 430;
constexpr float largeText = 18.0f;
const juce::Rectangle<int> typeChoiceBounds { 30, 366, 272, 31 }, loadIrBounds { 30, 366, 150, 31 },
    resetIrBounds { 194, 366, 124, 31 };

// Each section's knobs: the knob table index and its centre x.
struct SectionKnob
{
    int index, centre;
};

// Rows follow the section numbers, and the first value of a pair is a row of knobTable: 15 and 16
// are Drive and Mix, 7 is Output. Moving rows in either table gives a section the wrong knobs.
const std::vector<SectionKnob> sectionKnobs[numFxSections] {
    { { 15, 320 }, { 16, 680 } },
    { { 17, 180 }, { 18, 500 }, { 19, 820 } },
    { { 20, 180 }, { 21, 500 }, { 22, 820 } },
    { { 23, 180 }, { 24, 500 }, { 25, 820 } },
    { { 26, 180 }, { 27, 500 }, { 28, 820 } },
    { { 7, 680 } },
};

// The first test relies on drive and modulation having the lowest section numbers. Delay and
// reverb end at otherFx, which has no row in paintedCaptions, so they get no captions.
PaintedPage paintedPageOf (int section)
{
    if (section <= modSection)
        return PaintedPage::driveOrMod;

    if (section == cabSection)
        return PaintedPage::cab;

    return section == outputSection ? PaintedPage::output : PaintedPage::otherFx;
}

} // namespace

FxSection::FxSection (PageBuilder& builder, PvmsPanel& panel, int s)
    : section (s), processor (builder.getProcessor()), style (builder.getLook())
{
    for (const auto& k : sectionKnobs[section])
        knobs.push_back (builder.addKnob (k.index, k.centre, knobTop));

    if (section == driveSection || section == modSection)
    {
        const int box = section == driveSection ? driveTypeBox : modTypeBox;
        typeChoice = std::make_unique<DornChoice>();
        builder.addChoice (*typeChoice, box);
        // The attachment selects the parameter's current item as soon as it is made, so addChoice
        // must have filled the box first.
        typeAttachment = builder.attachChoice (*typeChoice, box);
    }

    if (section == cabSection)
    {
        loadIrButton = std::make_unique<juce::TextButton>();
        resetIrButton = std::make_unique<juce::TextButton>();

        for (auto [button, name] : { std::pair { loadIrButton.get(), "Load IR" },
                                     std::pair { resetIrButton.get(), "Reset IR" } })
        {
            builder.addChild (*button, Stacking::irButtons);
            button->setName (name);
            button->setButtonText (name);
        }
        // Both handlers keep a reference to the panel and may run only while it lives;
        // disconnectHandlers clears them.
        loadIrButton->onClick = [&panel] { panel.onLoadIrClicked(); };
        resetIrButton->onClick = [&panel] { panel.onResetIrClicked(); };
    }
}

void FxSection::layOut (bool shown)
{
    hideKnobs (knobs);

    // The casts give the three pairs one type, which the braced list needs.
    for (auto [control, bounds] : { std::pair { (juce::Component*) typeChoice.get(), typeChoiceBounds },
                                    std::pair { (juce::Component*) loadIrButton.get(), loadIrBounds },
                                    std::pair { (juce::Component*) resetIrButton.get(), resetIrBounds } })
    {
        if (control == nullptr)
            continue;

        control->setVisible (shown);

        if (shown)
            control->setBounds (bounds);
    }

    if (shown)
        placeKnobs (knobs, true);
}

void FxSection::paint (juce::Graphics& g) const
{
    paintCaptions (g, style, paintedPageOf (section));

    if (section == cabSection)
    {
        drawUiText (g, style, processor.getCabinetName(), { 350.0f, 366.0f, 620.0f, 31.0f }, 13.0f, textColour,
                    juce::Justification::centredLeft);
    }
    else if (section == outputSection)
    {
        drawUiText (g, style, peakText (processor.peakLevel.load()), { 240.0f, 417.0f, 220.0f, 24.0f }, largeText,
                    textColour, juce::Justification::centredLeft);
        // The parameter is the index of a power of two: 3 gives 1 << 3 = 8 voices, 7 gives 128.
        // The clamp keeps the shift within 0 to 7.
        const int limit = 1 << juce::jlimit (0, 7, (int) currentValue (processor, param::polyphony));
        drawUiText (g, style, juce::String (processor.liveVoiceCount.load()) + " / " + juce::String (limit),
                    { 240.0f, 511.0f, 220.0f, 24.0f }, largeText, textColour, juce::Justification::centredLeft);
    }
}

void FxSection::detach() { typeAttachment.reset(); }

void FxSection::disconnectHandlers()
{
    for (auto* button : { loadIrButton.get(), resetIrButton.get() })
        if (button != nullptr)
            button->onClick = nullptr;
}

} // namespace pg::ui
