/*
 * Decides which child components are visible and where they sit, in fixed design units. Visibility
 * comes first, from the current tab, its sub-tab or section, the string count and a few
 * parameters; then come the places shared by all pages, and last those of the current page. Knob
 * positions come from tables, while per-string controls are spread over equal columns. paint()
 * draws its texts at matching coordinates, so a control and its caption have to be moved together.
 */
#include "editor/PvmsPanel.h"

namespace pg::ui
{

namespace
{

// The compact form is the wider one; the first tab uses the full form and the other tabs the
// compact one.
constexpr int knobHeight = 129, compactKnobWidth = 162, fullKnobWidth = 86;
// Content runs from x = 30 to x = 970.
constexpr float contentWidth = 940.0f, contentLeft = 30.0f;

// One knob of a page: its index in the knob table, its centre x and top y.
struct KnobPlace
{
    int index, centre, top;
};

// The first number indexes the panel's knobs, so reordering those means renumbering these tables.
const KnobPlace basicKnobs[] { { 2, 92, 480 }, { 9, 250, 480 }, { 0, 420, 480 },
                               { 1, 578, 480 }, { 3, 748, 480 }, { 14, 906, 480 } };
const KnobPlace stringKnobs[] { { 12, 737, 333 }, { 13, 902, 333 } };
const KnobPlace performanceKnobs[] { { 8, 110, 343 }, { 10, 300, 343 }, { 11, 490, 343 },
                                     { 4, 110, 486 }, { 5, 300, 486 },  { 6, 490, 486 } };
constexpr int fxKnobTop = 430;
// One list per effect section, picked by fxSection. The lists differ in length, hence vectors;
// placeKnobs takes these and the plain arrays alike.
const std::vector<KnobPlace> fxKnobs[6] {
    { { 15, 320, fxKnobTop }, { 16, 680, fxKnobTop } },
    { { 17, 180, fxKnobTop }, { 18, 500, fxKnobTop }, { 19, 820, fxKnobTop } },
    { { 20, 180, fxKnobTop }, { 21, 500, fxKnobTop }, { 22, 820, fxKnobTop } },
    { { 23, 180, fxKnobTop }, { 24, 500, fxKnobTop }, { 25, 820, fxKnobTop } },
    { { 26, 180, fxKnobTop }, { 27, 500, fxKnobTop }, { 28, 820, fxKnobTop } },
    { { 7, 680, fxKnobTop } },
};

// The x of slot i of n equal columns across the content width, in design units.
int columnX (int i, float columnWidth) { return juce::roundToInt (contentLeft + (float) i * columnWidth); }

} // namespace

// Also records the articulation mode and strum state it used, which the timer compares with the
// parameters to see whether the layout is out of date.
void PvmsPanel::resized()
{
    // While the About panel is shown this is false, which hides the controls of every page along
    // with the tabs and the fretboard.
    const bool open = ! aboutShown;

    factoryPresetButton.setBounds (382, 0, 236, 58);
    aboutButton.setBounds (0, 0, 259, 58);
    factoryPresetButton.setVisible (open);
    aboutButton.setVisible (open);

    presetBrowser.setBounds (0, 0, designWidth, designHeight);
    aboutPanel.setBounds (0, 0, designWidth, designHeight);

    // All knobs start hidden and placeKnobs shows those of the current page, so none is left over
    // from the page before.
    for (auto& knob : knobs)
        knob->setVisible (false);

    const bool basicPage = open && currentTab == 0;
    const bool stringPage = open && currentTab == 1;
    const bool perfPage = open && currentTab == 2;
    const bool perfMain = perfPage && perfSubTab == 0;
    const bool perfKeys = perfPage && perfSubTab == 1;
    const bool fxPage = open && currentTab == 3;

    const int articulationMode = (int) parameter ("articulationMode");
    const bool strum = strumOn();
    lastArticulationMode = articulationMode;
    lastStrumMode = strum;
    const int n = stringCount();

    for (auto* c : std::initializer_list<juce::Component*> { &seedEditor, &newSeedButton, &seedLockToggle,
                                                             &articulationToggle, &articulationModeChoice })
        c->setVisible (perfMain);

    techniquesToggle.setVisible (perfKeys);
    // Mode 1 swaps the two velocity readouts for the split readout. They share the place at 668,
    // 525, so they must never be visible together.
    slapVelocityReadout->setVisible (perfMain && articulationMode != 1);
    popVelocityReadout->setVisible (perfMain && articulationMode != 1);
    articulationSplitReadout->setVisible (perfMain && articulationMode == 1);

    for (auto* c : std::initializer_list<juce::Component*> {
             &guitarModelChoice, &previousModelButton, &nextModelButton, &pickupBlendSlider, &guitarTypeChoice,
             &stringCountChoice, &allocationChoice, &polyphonyChoice, &legatoToggle, &fretlessToggle,
             &bridgePickupChoice, &neckPickupChoice, &strumToggle })
        c->setVisible (basicPage);

    // With strumming off this space is free, and paint() writes a caption there instead.
    strumTimeReadout->setVisible (perfMain && strum);
    strumDynamicsReadout->setVisible (perfMain && strum);

    for (int i = 0; i < 8; ++i)
    {
        // Eight slots exist throughout; only the first n belong to strings in use.
        woundToggles[(size_t) i].setVisible (stringPage && i < n);
        keySwitchEditors[(size_t) i].setVisible (perfKeys && i < n);
    }

    for (auto& tab : performanceTabs)
        tab->setVisible (perfPage);
    for (auto& tab : fxSectionTabs)
        tab->setVisible (fxPage);
    for (auto& toggle : fxEnableToggles)
        toggle.setVisible (fxPage);

    // The type choices and the cabinet buttons start at the same point further down, so at most
    // one section's set may be visible.
    driveTypeChoice.setVisible (fxPage && fxSection == 0);
    modTypeChoice.setVisible (fxPage && fxSection == 1);
    loadIrButton.setVisible (fxPage && fxSection == 4);
    resetIrButton.setVisible (fxPage && fxSection == 4);
    stringCharacterChoice.setVisible (stringPage);
    envelopePlot.setVisible (stringPage);
    fretboard.setVisible (open);

    for (auto& tab : navigationTabs)
        tab->setVisible (open);

    // Tabs and fixed places, whatever the page.
    for (int i = 0; i < (int) performanceTabs.size(); ++i)
    {
        // Two tabs of 470 start at 30 and 500 and so fill the content width up to 970.
        performanceTabs[(size_t) i]->setBounds (30 + 470 * i, 289, 470, 37);
        performanceTabs[(size_t) i]->setToggleState (i == perfSubTab, juce::dontSendNotification);
    }

    // 940 / 6 is about 156.67, so the tabs start at 30, 187, 343, 500, 657 and 813. The fixed
    // width of 157 leaves no gap after rounding, and the last tab ends at 970.
    const float sectionWidth = contentWidth / 6.0f;

    for (int j = 0; j < (int) fxSectionTabs.size(); ++j)
    {
        fxSectionTabs[(size_t) j]->setBounds (columnX (j, sectionWidth), 289, 157, 37);
        fxSectionTabs[(size_t) j]->setToggleState (j == fxSection, juce::dontSendNotification);
    }

    for (int j = 0; j < (int) fxEnableToggles.size(); ++j)
        fxEnableToggles[(size_t) j].setBounds (juce::roundToInt (contentLeft + (float) j * sectionWidth + 10.0f), 296,
                                               22, 22);

    stringCharacterChoice.setBounds (420, 289, 198, 31);
    // The first tab has a row of choices above the fretboard, so it sits lower there and is
    // slightly taller.
    fretboard.setBounds (currentTab == 0 ? juce::Rectangle<int> (30, 150, 940, 180)
                                         : juce::Rectangle<int> (30, 88, 940, 170));

    for (int k = 0; k < (int) navigationTabs.size(); ++k)
    {
        navigationTabs[(size_t) k]->setBounds (250 * k, 630, 250, 30);
        navigationTabs[(size_t) k]->setToggleState (k == currentTab, juce::dontSendNotification);
    }

    // The page controls are hidden by now and keep their old bounds until the About panel closes.
    if (aboutShown)
        return;

    const bool compact = currentTab != 0;
    const auto placeKnobs = [this, compact] (const auto& places)
    {
        const int w = compact ? compactKnobWidth : fullKnobWidth;

        for (const KnobPlace& place : places)
        {
            auto& knob = *knobs[(size_t) place.index];
            knob.setCompact (compact);
            // Tables give centres, bounds need the left edge: centre 92 with width 86 starts at 92
            // - 43 = 49.
            knob.setBounds (place.centre - w / 2, place.top, w, knobHeight);
            knob.setVisible (true);
        }
    };

    if (currentTab == 0)
    {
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
        placeKnobs (basicKnobs);
    }
    else if (currentTab == 1)
    {
        envelopePlot.setBounds (30, 343, 588, 132);
        placeKnobs (stringKnobs);
        // Counting at least four columns keeps the toggles from growing too wide. Six strings give
        // columns of about 156.67 and toggles 141 wide. paint() uses the same formula for the
        // gauge texts below them.
        const float u = contentWidth / (float) juce::jmax (4, n);

        for (int i = 0; i < n; ++i)
            woundToggles[(size_t) i].setBounds (columnX (i, u), 536, juce::roundToInt (u - 16.0f), 31);
    }
    else if (currentTab == 2 && perfSubTab == 0)
    {
        placeKnobs (performanceKnobs);
        seedEditor.setBounds (668, 359, 272, 31);
        seedLockToggle.setBounds (668, 399, 155, 22);
        newSeedButton.setBounds (827, 395, 113, 31);
        articulationToggle.setBounds (668, 445, 272, 24);
        articulationModeChoice.setBounds (668, 477, 272, 31);
        slapVelocityReadout->setBounds (668, 525, 122, 51);
        popVelocityReadout->setBounds (818, 525, 122, 51);
        articulationSplitReadout->setBounds (668, 525, 140, 51);
        strumTimeReadout->setBounds (668, 577, 122, 47);
        strumDynamicsReadout->setBounds (818, 577, 122, 47);
    }
    else if (currentTab == 2)
    {
        // Here the width is divided by the string count itself, with no minimum of four: five
        // strings give columns of 188 and fields 178 wide. The Keys page in paint() must divide
        // the same way.
        const float u = contentWidth / (float) n;

        for (int i = 0; i < n; ++i)
            keySwitchEditors[(size_t) i].setBounds (columnX (i, u), 399, juce::roundToInt (u - 10.0f), 32);

        techniquesToggle.setBounds (30, 475, 600, 24);
    }
    else if (currentTab == 3)
    {
        driveTypeChoice.setBounds (30, 366, 272, 31);
        modTypeChoice.setBounds (30, 366, 272, 31);
        loadIrButton.setBounds (30, 366, 150, 31);
        resetIrButton.setBounds (194, 366, 124, 31);
        // The clamp keeps an unexpected section number from reading past the six lists.
        placeKnobs (fxKnobs[juce::jlimit (0, 5, fxSection)]);
    }

    // The guitar-model box rebuilds its label, which has its own font.
    guitarModelChoice.lookAndFeelChanged();
}

} // namespace pg::ui
