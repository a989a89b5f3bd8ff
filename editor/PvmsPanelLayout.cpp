/*
 * Places the panel's controls at fixed design coordinates and shows the current tab's page, or
 * none of the pages while the About panel is open. The modes it lays out for are recorded, so the
 * timer can tell when they have moved on.
 */
#include "editor/PvmsPanel.h"

namespace pg::ui
{

void PvmsPanel::resized()
{
    const bool open = ! aboutShown;

    factoryPresetButton.setBounds (382, 0, 236, 58);
    aboutButton.setBounds (0, 0, 259, 58);
    factoryPresetButton.setVisible (open);
    aboutButton.setVisible (open);

    presetBrowser.setBounds (0, 0, designWidth, designHeight);
    aboutPanel.setBounds (0, 0, designWidth, designHeight);

    const int articulationMode = (int) parameter (param::articulationMode);
    const bool strum = strumOn();
    // timerCallback() compares against these two; if they were not stored, it would lay out on
    // each tick.
    lastArticulationMode = articulationMode;
    lastStrumMode = strum;
    const int n = stringCount();

    basicPage->layOut (open && currentTab == basicTab);
    stringPage->layOut (open && currentTab == stringTab, n);
    performancePage->layOut (open && currentTab == performanceTab, perfSubTab, n, articulationMode, strum);
    fxPage->layOut (open && currentTab == fxCabTab, fxSection);

    fretboard.setVisible (open);
    fretboard.setBounds (currentTab == basicTab ? juce::Rectangle<int> (30, 150, 940, 180)
                                                : juce::Rectangle<int> (30, 88, 940, 170));

    for (int k = 0; k < numMainTabs; ++k)
    {
        auto& tab = *navigationTabs[(size_t) k];
        tab.setVisible (open);
        tab.setBounds (250 * k, 630, 250, 30);
        // Sent without notification, so setting the state here does not act as another click on
        // the tab.
        tab.setToggleState (k == currentTab, juce::dontSendNotification);
    }
}

} // namespace pg::ui
