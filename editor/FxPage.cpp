#include "editor/FxPage.h"

#include "editor/EditorPalette.h"
#include "editor/EditorText.h"
#include "editor/PvmsPanel.h"

namespace pg::ui
{

namespace
{

constexpr float contentWidth = 940.0f, contentLeft = 30.0f;
constexpr int fxKnobTop = 430;
constexpr float largeText = 18.0f;

// Each section's knobs: the knob table index and its centre x.
struct SectionKnob
{
    int index, centre;
};

const std::vector<SectionKnob> sectionKnobs[numFxSections] {
    { { 15, 320 }, { 16, 680 } },
    { { 17, 180 }, { 18, 500 }, { 19, 820 } },
    { { 20, 180 }, { 21, 500 }, { 22, 820 } },
    { { 23, 180 }, { 24, 500 }, { 25, 820 } },
    { { 26, 180 }, { 27, 500 }, { 28, 820 } },
    { { 7, 680 } },
};

PaintedPage paintedPageOf (int section)
{
    if (section <= modSection)
        return PaintedPage::driveOrMod;

    if (section == cabSection)
        return PaintedPage::cab;

    return section == outputSection ? PaintedPage::output : PaintedPage::otherFx;
}

} // namespace

FxPage::FxPage (PageBuilder& builder, PvmsPanel& panel)
    : processor (builder.getProcessor()), style (builder.getLook())
{
    for (int s = 0; s < numFxSections; ++s)
        for (const auto& k : sectionKnobs[s])
            sections[(size_t) s].push_back (builder.addKnob (k.index, k.centre, fxKnobTop));

    auto& parameters = builder.getProcessor().parameters;

    for (int j = 0; j < numFxSections; ++j)
    {
        auto& tab = fxSectionTabs[(size_t) j];
        tab = builder.makeSectionTab (fxSectionTexts[(size_t) j]);
        builder.addChild (*tab);
        tab->setComponentID ("pg-fx-section-" + juce::String (j));
        tab->onClick = [&panel, j] { panel.onFxSectionClicked (j); };

        if (j < (int) fxEnableToggles.size())
        {
            auto& toggle = fxEnableToggles[(size_t) j];
            const juce::String id (ParameterIds[(size_t) fxEnableParameters[(size_t) j]]);
            const juce::String name = juce::String (fxSectionTexts[(size_t) j]) + " enabled";
            builder.addChild (toggle);
            toggle.setName (name);
            toggle.setComponentID ("pg-" + id + "-control");
            toggle.setTooltip (name);
            fxEnableAttachments[(size_t) j] = std::make_unique<ButtonAttachment> (parameters, id, toggle);
        }
    }

    builder.addChoice (driveTypeChoice, driveTypeBox);
    driveTypeAttachment = builder.attachChoice (driveTypeChoice, driveTypeBox);
    builder.addChoice (modTypeChoice, modTypeBox);
    modTypeAttachment = builder.attachChoice (modTypeChoice, modTypeBox);

    for (auto [button, name] : { std::pair { &loadIrButton, "Load IR" }, std::pair { &resetIrButton, "Reset IR" } })
    {
        builder.addChild (*button);
        button->setName (name);
        button->setButtonText (name);
    }
    loadIrButton.onClick = [&panel] { panel.onLoadIrClicked(); };
    resetIrButton.onClick = [&panel] { panel.onResetIrClicked(); };
}

void FxPage::layOut (bool shown, int section)
{
    for (auto& tab : fxSectionTabs)
        tab->setVisible (shown);
    for (auto& toggle : fxEnableToggles)
        toggle.setVisible (shown);

    driveTypeChoice.setVisible (shown && section == driveSection);
    modTypeChoice.setVisible (shown && section == modSection);
    loadIrButton.setVisible (shown && section == cabSection);
    resetIrButton.setVisible (shown && section == cabSection);

    for (auto& knobs : sections)
        hideKnobs (knobs);

    // The tabs have their places whatever the page.
    const float sectionWidth = contentWidth / (float) numFxSections;

    for (int j = 0; j < numFxSections; ++j)
    {
        fxSectionTabs[(size_t) j]->setBounds (juce::roundToInt (contentLeft + (float) j * sectionWidth), 289, 157, 37);
        fxSectionTabs[(size_t) j]->setToggleState (j == section, juce::dontSendNotification);
    }

    for (int j = 0; j < (int) fxEnableToggles.size(); ++j)
        fxEnableToggles[(size_t) j].setBounds (juce::roundToInt (contentLeft + (float) j * sectionWidth + 10.0f), 296,
                                               22, 22);

    if (! shown)
        return;

    driveTypeChoice.setBounds (30, 366, 272, 31);
    modTypeChoice.setBounds (30, 366, 272, 31);
    loadIrButton.setBounds (30, 366, 150, 31);
    resetIrButton.setBounds (194, 366, 124, 31);
    placeKnobs (sections[(size_t) juce::jlimit (0, numFxSections - 1, section)], true);
}

void FxPage::paint (juce::Graphics& g, int section) const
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
        const int limit = 1 << juce::jlimit (0, 7, (int) currentValue (processor, param::polyphony));
        drawUiText (g, style, juce::String (processor.liveVoiceCount.load()) + " / " + juce::String (limit),
                    { 240.0f, 511.0f, 220.0f, 24.0f }, largeText, textColour, juce::Justification::centredLeft);
    }
}

void FxPage::detach()
{
    modTypeAttachment.reset();
    driveTypeAttachment.reset();
    for (auto& a : fxEnableAttachments)
        a.reset();
}

void FxPage::disconnectHandlers()
{
    loadIrButton.onClick = resetIrButton.onClick = nullptr;
}

DornKnob* FxPage::findKnob (const juce::String& parameterId) const
{
    for (const auto& knobs : sections)
        if (auto* knob = findKnobIn (knobs, parameterId))
            return knob;

    return nullptr;
}

} // namespace pg::ui
