/*
 * Builds the tabs, enable toggles and section contents of one page, and shows one section at a
 * time. A tab click goes to the panel; the selected index comes back through layOut and paint, as
 * the page stores none itself. Detaching releases the parameter connections of the sections first,
 * then those of the toggles.
 */
#include "editor/FxPage.h"

#include "editor/PvmsPanel.h"

namespace pg::ui
{

FxPage::FxPage (PageBuilder& builder, PvmsPanel& panel)
{
    auto& parameters = builder.getProcessor().parameters;

    for (int j = 0; j < numFxSections; ++j)
    {
        auto& tab = fxSectionTabs[(size_t) j];
        tab = builder.makeSectionTab (fxSectionTexts[(size_t) j]);
        // Tabs take even positions and toggles the odd ones just above: section 3 uses 6 and 7.
        builder.addChild (*tab, Stacking::fxSections, 2 * j); // each tab below its enable box
        tab->setComponentID ("pg-fx-section-" + juce::String (j));
        // The index is captured by value, but the panel by reference, so the panel has to exist
        // whenever a tab is clicked.
        tab->onClick = [&panel, j] { panel.onFxSectionClicked (j); };

        // Sections beyond the end of the toggle array get a tab without an enable box.
        if (j < (int) fxEnableToggles.size())
        {
            auto& toggle = fxEnableToggles[(size_t) j];
            const juce::String id (parameterId (fxEnableParameters[(size_t) j]));
            const juce::String name = juce::String (fxSectionTexts[(size_t) j]) + " enabled";
            builder.addChild (toggle, Stacking::fxSections, 2 * j + 1);
            toggle.setName (name);
            toggle.setComponentID ("pg-" + id + "-control");
            toggle.setTooltip (name);
            // Connecting also sets the toggle to the parameter's current state.
            fxEnableAttachments[(size_t) j] = std::make_unique<ButtonAttachment> (parameters, id, toggle);
        }
    }

    for (int j = 0; j < numFxSections; ++j)
        sections[(size_t) j] = std::make_unique<FxSection> (builder, panel, j);
}

void FxPage::layOut (bool shown, int section)
{
    for (auto& tab : fxSectionTabs)
        tab->setVisible (shown);
    for (auto& toggle : fxEnableToggles)
        toggle.setVisible (shown);

    // The tabs have their places whatever the page.
    const float sectionWidth = contentWidth / (float) numFxSections;

    for (int j = 0; j < numFxSections; ++j)
    {
        fxSectionTabs[(size_t) j]->setBounds (columnX (j, sectionWidth), 289, 157, 37);
        // Without notification, because a notified change would run the tab's click handler and
        // call back into the panel.
        fxSectionTabs[(size_t) j]->setToggleState (j == section, juce::dontSendNotification);
    }

    // Each box sits 10 px into its column and spans y 296 to 318, within the tab's 289 to 326.
    for (int j = 0; j < (int) fxEnableToggles.size(); ++j)
        fxEnableToggles[(size_t) j].setBounds (juce::roundToInt (contentLeft + (float) j * sectionWidth + 10.0f), 296,
                                               22, 22);

    // Every section is laid out, so the one previously shown gets hidden.
    for (int j = 0; j < numFxSections; ++j)
        sections[(size_t) j]->layOut (shown && j == section);
}

void FxPage::paint (juce::Graphics& g, int section) const
{
    // An index out of range is limited to the first or last section instead of reading past the
    // array.
    sections[(size_t) juce::jlimit (0, numFxSections - 1, section)]->paint (g);
}

void FxPage::detach()
{
    // Sections detach in the reverse of the order they were created in.
    for (auto it = sections.rbegin(); it != sections.rend(); ++it)
        (*it)->detach();
    for (auto& a : fxEnableAttachments)
        a.reset();
}

void FxPage::disconnectHandlers()
{
    for (auto& section : sections)
        section->disconnectHandlers();
}

// Asks the sections in order and returns the first match, or null if none has a knob for this
// parameter.
DornKnob* FxPage::findKnob (const juce::String& parameterId) const
{
    for (const auto& section : sections)
        if (auto* knob = section->findKnob (parameterId))
            return knob;

    return nullptr;
}

} // namespace pg::ui
