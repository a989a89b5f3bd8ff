/*
 * Checks where the panel puts its controls, which of them each page shows, and how the window
 * scales it all. The expected places stand in one table of pages; tests open a page with showPage,
 * look controls up by ID or name, and compare bounds and visibility. Others change parameters and
 * check that string slots and readouts follow. All rectangles are in the panel's own 1000 by 660
 * coordinates, which the window's scaling does not alter.
 */
#include "PanelTestSupport.h"
#include "editor/PanelTables.h"

#include <algorithm>
#include <set>
#include <vector>

namespace
{

using pg::test::PanelTest;

// One expected control. The text is a plain pointer, so it must be a literal or otherwise outlive
// the table.
struct Placed
{
    const char* control; // component ID, or name where the control has none
    juce::Rectangle<int> bounds;
};

// One page with the showPage arguments that open it; the title only labels failures. Every knob
// the page shows has to be listed, because the knob sets are compared exactly. Other controls may
// be left out and are then simply not checked.
struct Page
{
    const char* title;
    int tab, subTab, section;
    std::vector<Placed> controls;
};

// Gives a knob's bounds from its horizontal centre and its top edge. A compact knob at centre 300
// starts at 300 - 81 = 219 and is 162 wide; a full one at centre 92 starts at 92 - 43 = 49 and is
// 86 wide. Both widths are even, so halving loses nothing.
juce::Rectangle<int> knobAt (int centre, int top, bool compact)
{
    const int w = compact ? 162 : 86;
    return { centre - w / 2, top, w, 129 };
}

const std::vector<Page>& pages()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid in every test.
    static const std::vector<Page> table {
        { "BASIC", 0, 0, 0,
          { { "pg-guitarModel-control", { 400, 87, 200, 45 } }, { "Previous guitar model", { 360, 87, 40, 45 } },
            { "Next guitar model", { 600, 87, 40, 45 } }, { "Pickup blend", { 355, 345, 290, 24 } },
            { "pg-guitarRange-control", { 30, 95, 170, 31 } }, { "pg-stringCount-control", { 222, 95, 88, 31 } },
            { "String allocation", { 690, 95, 174, 31 } }, { "pg-polyphony-control", { 886, 95, 84, 31 } },
            { "pg-strumMode-control", { 30, 345, 150, 24 } }, { "Legato", { 185, 345, 140, 24 } },
            { "pg-fretless-control", { 30, 382, 150, 24 } }, { "pg-pickupTypeBridge-control", { 690, 345, 135, 31 } },
            { "pg-pickupTypeNeck-control", { 835, 345, 135, 31 } }, { "pg-fretboard", { 30, 150, 940, 180 } },
            { "pg-brightness-control", knobAt (92, 480, false) }, { "pg-pickNoise-control", knobAt (250, 480, false) },
            { "pg-decay-control", knobAt (420, 480, false) }, { "pg-release-control", knobAt (578, 480, false) },
            { "pg-stiffness-control", knobAt (748, 480, false) }, { "pg-scaleLength-control", knobAt (906, 480, false) },
            { "BASIC", { 0, 630, 250, 30 } }, { "FX & CAB", { 750, 630, 250, 30 } } } },
        { "STRING", 1, 0, 0,
          { { "pg-response-plot", { 30, 343, 588, 132 } }, { "pg-gaugeLow-control", knobAt (737, 333, true) },
            { "pg-gaugeHigh-control", knobAt (902, 333, true) }, { "pg-stringCharacter-control", { 420, 289, 198, 31 } },
            { "pg-fretboard", { 30, 88, 940, 170 } }, { "pg-wound0-control", { 30, 536, 141, 31 } },
            { "pg-wound1-control", { 187, 536, 141, 31 } }, { "pg-wound5-control", { 813, 536, 141, 31 } } } },
        { "PERFORMANCE / Performance", 2, 0, 0,
          { { "pg-prePickMs-control", { 29, 343, 162, 129 } }, { "pg-fretNoise-control", knobAt (300, 343, true) },
            { "pg-muteNoise-control", knobAt (490, 343, true) }, { "pg-pluckMin-control", knobAt (110, 486, true) },
            { "pg-pluckMax-control", knobAt (300, 486, true) }, { "pg-variation-control", knobAt (490, 486, true) },
            { "Random seed", { 668, 359, 272, 31 } }, { "Lock seed", { 668, 399, 155, 22 } },
            { "New seed", { 827, 395, 113, 31 } }, { "pg-articulationEnabled-control", { 668, 445, 272, 24 } },
            { "pg-articulationMode-control", { 668, 477, 272, 31 } }, { "pg-slapVelocity-control", { 668, 525, 122, 51 } },
            { "pg-popVelocity-control", { 818, 525, 122, 51 } }, { "pg-performance-section-0", { 30, 289, 470, 37 } },
            { "pg-performance-section-1", { 500, 289, 470, 37 } } } },
        { "PERFORMANCE / Keys", 2, 1, 0,
          { { "pg-keyswitch-0", { 30, 399, 147, 32 } }, { "pg-keyswitch-1", { 187, 399, 147, 32 } },
            { "pg-keyswitch-5", { 813, 399, 147, 32 } }, { "pg-techniqueEnabled-control", { 30, 475, 600, 24 } } } },
        { "FX / Drive", 3, 0, 0,
          { { "pg-fx-section-0", { 30, 289, 157, 37 } }, { "pg-fx-section-1", { 187, 289, 157, 37 } },
            { "pg-fx-section-2", { 343, 289, 157, 37 } }, { "pg-fx-section-5", { 813, 289, 157, 37 } },
            { "pg-driveEnabled-control", { 40, 296, 22, 22 } }, { "pg-modEnabled-control", { 197, 296, 22, 22 } },
            { "pg-delayEnabled-control", { 353, 296, 22, 22 } }, { "pg-reverbEnabled-control", { 510, 296, 22, 22 } },
            { "pg-cabEnabled-control", { 667, 296, 22, 22 } }, { "pg-driveType-control", { 30, 366, 272, 31 } },
            { "pg-driveDb-control", knobAt (320, 430, true) }, { "pg-driveMix-control", knobAt (680, 430, true) } } },
        { "FX / Mod", 3, 0, 1,
          { { "pg-modType-control", { 30, 366, 272, 31 } }, { "pg-modRate-control", knobAt (180, 430, true) },
            { "pg-modDepth-control", knobAt (500, 430, true) }, { "pg-modMix-control", knobAt (820, 430, true) } } },
        { "FX / Delay", 3, 0, 2,
          { { "pg-delayMs-control", knobAt (180, 430, true) }, { "pg-delayFeedback-control", knobAt (500, 430, true) },
            { "pg-delayMix-control", knobAt (820, 430, true) } } },
        { "FX / Reverb", 3, 0, 3,
          { { "pg-reverbSize-control", knobAt (180, 430, true) }, { "pg-reverbDamping-control", knobAt (500, 430, true) },
            { "pg-reverbMix-control", knobAt (820, 430, true) } } },
        { "FX / Cab", 3, 0, 4,
          { { "Load IR", { 30, 366, 150, 31 } }, { "Reset IR", { 194, 366, 124, 31 } },
            { "pg-cabMix-control", knobAt (180, 430, true) }, { "pg-cabLowCut-control", knobAt (500, 430, true) },
            { "pg-cabHighCut-control", knobAt (820, 430, true) } } },
        { "FX / Output", 3, 0, 5, { { "pg-outputDb-control", knobAt (680, 430, true) } } },
    };
    return table;
}

class PanelLayout : public PanelTest
{
protected:
    // Collects IDs into a set, so the comparison does not depend on the order in which the panel
    // visits its knobs. It reads each knob's own visible flag, which does not need the window to
    // be on screen.
    std::set<juce::String> visibleKnobs()
    {
        std::set<juce::String> ids;
        panel().forEachKnob ([&ids] (juce::Component& knob)
        {
            if (knob.isVisible())
                ids.insert (knob.getComponentID());
        });
        return ids;
    }

    // A control that is not a button counts as not selected.
    bool isSelected (const juce::String& idOrName)
    {
        auto* button = dynamic_cast<juce::Button*> (&control (idOrName));
        return button != nullptr && button->getToggleState();
    }
};

// Every page places its controls where the design puts them and shows them,
// shows no knob of another page, and selects its own tabs.
TEST_F (PanelLayout, EveryPagePlacesItsControls)
{
    // The order matches the tab numbers, so the index of a name is the tab it opens.
    const char* navigation[] { "BASIC", "STRING", "PERFORMANCE", "FX & CAB" };

    for (const auto& page : pages())
    {
        SCOPED_TRACE (page.title);
        showPage (page.tab, page.subTab, page.section);
        std::set<juce::String> expectedKnobs;

        for (const auto& placed : page.controls)
        {
            auto& c = control (placed.control);
            EXPECT_EQ (c.getBounds(), placed.bounds) << placed.control;
            EXPECT_TRUE (c.isVisible()) << placed.control;

            if (dynamic_cast<pg::ui::DornKnob*> (&c) != nullptr)
            {
                // The table names knobs by component ID, the same key that visibleKnobs collects,
                // so the two sets can be compared directly.
                expectedKnobs.insert (placed.control);
                // Compact knobs paint their own caption; full ones show the label.
                auto& knob = dynamic_cast<pg::ui::DornKnob&> (c);
                // Only tab 0 uses full knobs with a separate caption label. This is the same split
                // that knobAt makes between 86 and 162 pixels.
                EXPECT_EQ (knob.isCompact(), page.tab != 0) << placed.control;
                EXPECT_EQ (knob.getCaptionLabel().isVisible(), page.tab == 0) << placed.control;
            }
        }

        // Equality works both ways: it fails for a listed knob that is hidden and for a visible
        // knob that is not listed. On "FX / Output", for example, only the output knob may be
        // visible.
        EXPECT_EQ (visibleKnobs(), expectedKnobs);

        // Checks the unselected tabs as well, so that two tabs lit at once would fail.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (isSelected (navigation[k]), k == page.tab) << navigation[k];

        if (page.tab == 2)
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ (isSelected ("pg-performance-section-" + juce::String (i)), i == page.subTab);

        if (page.tab == 3)
            for (int j = 0; j < 6; ++j)
                EXPECT_EQ (isSelected ("pg-fx-section-" + juce::String (j)), j == page.section);
    }
}

// The controls of one page are hidden on every other page.
TEST_F (PanelLayout, PageControlsHideOnOtherPages)
{
    // Goes through every ordered pair of different pages: ten pages give 100 pairs, less the ten
    // where a page meets itself.
    for (const auto& shown : pages())
        for (const auto& page : pages())
        {
            if (page.tab == shown.tab && page.subTab == shown.subTab && page.section == shown.section)
                continue;

            showPage (shown.tab, shown.subTab, shown.section);

            for (const auto& placed : page.controls)
            {
                const juce::String id (placed.control);
                // A control listed on both pages has to stay visible. The fretboard, for instance,
                // is listed under both BASIC and STRING.
                const bool shared = std::any_of (shown.controls.begin(), shown.controls.end(),
                                                 [&id] (const Placed& p) { return id == p.control; });
                // Always-visible controls and those of the page's own group stay.
                if (shared || id == "pg-fretboard" || id == "BASIC" || id == "FX & CAB"
                    || (shown.tab == page.tab && id.startsWith ("pg-performance-section"))
                    || (shown.tab == page.tab && (id.startsWith ("pg-fx-section") || id.endsWith ("Enabled-control"))))
                    continue;

                // What reaches this line belongs to the other page alone. The "Enabled-control"
                // suffix is matched for any shared tab, so besides the effect switches it also
                // exempts the articulation and technique switches between the two pages of tab 2.
                EXPECT_FALSE (control (id).isVisible()) << id << " on " << shown.title;
            }
        }
}

// The string slots' buttons and editors share the width among the strings.
TEST_F (PanelLayout, StringSlotsFollowTheStringCount)
{
    // Expected layout for one string count. The two lists hold one left edge per visible string,
    // so each needs exactly as many entries as there are strings.
    struct Case
    {
        int strings;
        std::vector<int> woundX;
        int woundWidth;
        std::vector<int> keyX;
        int keyWidth;
    };

    // The numbers fit an even split of 940 pixels starting at x = 30. With 8 strings the step is
    // 117.5, so the second slot starts at 147.5, rounded to 148; wound buttons are 16 narrower
    // than the step and key editors 10. Wound buttons stop growing at a step of 940 / 4 = 235, so
    // 3 strings and 1 string both give a width of 219. Key editors have no such limit: 3 strings
    // give a step of about 313.3 and a width of 303, and 1 string gives 930.
    const Case cases[] {
        { 8, { 30, 148, 265, 382, 500, 618, 735, 852 }, 102, { 30, 148, 265, 382, 500, 618, 735, 852 }, 108 },
        { 3, { 30, 265, 500 }, 219, { 30, 343, 657 }, 303 },
        { 1, { 30 }, 219, { 30 }, 930 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.strings);
        setParameter ("stringCount", (float) c.strings);

        showPage (1);
        // All eight slots exist whatever the count, and the surplus ones are only hidden.
        for (int i = 0; i < 8; ++i)
        {
            auto& wound = control ("pg-wound" + juce::String (i) + "-control");
            ASSERT_EQ (wound.isVisible(), i < c.strings) << i;
            // The guard also keeps the index inside the list, which has no entries for hidden
            // slots.
            if (i < c.strings)
                EXPECT_EQ (wound.getBounds(), juce::Rectangle<int> (c.woundX[(size_t) i], 536, c.woundWidth, 31)) << i;
        }

        showPage (2, 1);
        for (int i = 0; i < 8; ++i)
        {
            auto& keys = control ("pg-keyswitch-" + juce::String (i));
            ASSERT_EQ (keys.isVisible(), i < c.strings) << i;
            if (i < c.strings)
                EXPECT_EQ (keys.getBounds(), juce::Rectangle<int> (c.keyX[(size_t) i], 399, c.keyWidth, 32)) << i;
        }
    }
}

// Readouts follow the articulation and strum modes, through the timer as a
// host would change them.
TEST_F (PanelLayout, ReadoutsFollowArticulationAndStrumModes)
{
    // The checks up to the first parameter change fix the starting state; without them the later
    // ones could pass with nothing having changed.
    showPage (2, 0);
    auto& slap = control ("pg-slapVelocity-control");
    auto& split = control ("pg-articulationSplit-control");
    auto& strumTime = control ("pg-strumTime-control");
    EXPECT_TRUE (slap.isVisible());
    EXPECT_FALSE (split.isVisible());
    EXPECT_FALSE (strumTime.isVisible());

    setParameter ("articulationMode", 1.0f);
    setParameter ("strumMode", 1.0f);
    // The timer is called by hand, so the test does not depend on a message loop or on real time.
    panel().timerCallback();
    EXPECT_FALSE (slap.isVisible());
    EXPECT_TRUE (split.isVisible());
    // The split readout takes the place of the slap readout, both starting at (668, 525), so the
    // two must not be visible together. It ends at y = 576, one pixel above the strum readouts at
    // 577.
    EXPECT_EQ (split.getBounds(), juce::Rectangle<int> (668, 525, 140, 51));
    EXPECT_TRUE (strumTime.isVisible());
    EXPECT_EQ (strumTime.getBounds(), juce::Rectangle<int> (668, 577, 122, 47));
    EXPECT_EQ (control ("pg-strumDynamics-control").getBounds(), juce::Rectangle<int> (818, 577, 122, 47));
}

// Each knob of the table sits on exactly one page and is found by its
// parameter, as a direct child of the panel named after that parameter.
TEST_F (PanelLayout, EveryKnobBelongsToOnePage)
{
    std::set<juce::Component*> knobs;
    // The insertion fails for a component already in the set, so this also proves that no knob is
    // visited twice.
    panel().forEachKnob ([&knobs] (juce::Component& knob) { EXPECT_TRUE (knobs.insert (&knob).second); });
    // Together with the loop below this gives a one-to-one match: no knob is visited twice, there
    // are as many as table rows, and each row finds its own among them.
    EXPECT_EQ (knobs.size(), pg::ui::knobTable.size());

    for (const auto& row : pg::ui::knobTable)
    {
        // The row's parameter serves as an index into the ID list, so the knob table and that list
        // have to agree.
        const juce::String id (pg::ParameterIds[(size_t) row.parameter]);
        auto* knob = panel().findKnob (id);
        ASSERT_NE (knob, nullptr) << id;
        EXPECT_EQ (knob->getComponentID(), "pg-" + id + "-control");
        EXPECT_EQ (knob->getParentComponent(), &panel()) << id;
        EXPECT_EQ (knobs.count (knob), 1u) << id;
    }

    // An unknown ID gives null, so callers of findKnob have to check the result.
    EXPECT_EQ (panel().findKnob ("noSuchParameter"), nullptr);
}

// A new editor starts on BASIC with only the BASIC controls, the header and the tabs showing.
TEST_F (PanelLayout, NewEditorShowsTheBasicPage)
{
    // Leaves the editor on a different page first, so that a page carried over into the next
    // editor would be noticed.
    showPage (3, 0, 4);
    closeEditor();
    openEditor();

    std::set<juce::String> visible;
    // Looks at direct children only, and falls back to the name where a control has no ID, as the
    // page table does.
    for (auto* child : panel().getChildren())
        if (child->isVisible())
            visible.insert (child->getComponentID().isNotEmpty() ? child->getComponentID() : child->getName());

    // The comparison is exact, so a new control that shows on the first page, or on every page,
    // has to be added here.
    std::set<juce::String> expected { "pg-fretboard", "Factory preset", "About", "pg-guitarModel-control",
                                      "Previous guitar model", "Next guitar model", "Pickup blend",
                                      "pg-guitarRange-control", "pg-stringCount-control", "String allocation",
                                      "pg-polyphony-control", "pg-strumMode-control", "Legato", "pg-fretless-control",
                                      "pg-pickupTypeBridge-control", "pg-pickupTypeNeck-control", "BASIC", "STRING",
                                      "PERFORMANCE", "FX & CAB" };
    for (auto* id : { "pg-brightness-control", "pg-pickNoise-control", "pg-decay-control", "pg-release-control",
                      "pg-stiffness-control", "pg-scaleLength-control" })
        expected.insert (id);

    EXPECT_EQ (visible, expected);
}

// The About panel hides the whole page and leaves the controls where they were.
TEST_F (PanelLayout, AboutHidesEveryPageControl)
{
    panel().onAboutClicked();

    for (auto* child : panel().getChildren())
        if (child != &panel().getAboutPanel())
            EXPECT_FALSE (child->isVisible()) << child->getName();

    EXPECT_TRUE (panel().getAboutPanel().isVisible());
    // Closing the overlay has to bring back the page that was open before, at its old place.
    panel().getAboutPanel().hide();
    EXPECT_TRUE (control ("pg-guitarModel-control").isVisible());
    EXPECT_EQ (control ("pg-guitarModel-control").getBounds(), juce::Rectangle<int> (400, 87, 200, 45));
}

// The window scales the one panel as a transform and keeps its design size.
TEST_F (PanelLayout, WindowScalesThePanel)
{
    // The editor opens at design size. The limits checked below are half and twice that size, with
    // the same proportions, so the scale a user can reach by dragging runs from 0.5 to 2.
    EXPECT_EQ (editor->getWidth(), 1000);
    EXPECT_EQ (editor->getHeight(), 660);
    EXPECT_TRUE (editor->isResizable());
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 1000.0 / 660.0, 1e-9);
    EXPECT_EQ (constrainer->getMinimumWidth(), 500);
    EXPECT_EQ (constrainer->getMinimumHeight(), 330);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2000);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1320);

    // The third case has a different shape from the panel: 1200 / 1000 would allow 1.2, but 660 /
    // 660 allows only 1.0, and the smaller factor has to win for the panel to fit.
    struct Case { int w, h; float scale; };
    for (const auto& c : { Case { 2000, 1320, 2.0f }, Case { 500, 330, 0.5f }, Case { 1200, 660, 1.0f } })
    {
        // Setting the size directly does not pass through the constrainer, which is how the 1200
        // by 660 shape can be reached despite the fixed aspect ratio.
        editor->setSize (c.w, c.h);
        EXPECT_EQ (panel().getBounds(), juce::Rectangle<int> (0, 0, 1000, 660));
        // mat00 is the horizontal scale and mat11 the vertical one; both must be equal, or the
        // panel would be stretched.
        EXPECT_EQ (panel().getTransform().mat00, c.scale) << c.w;
        EXPECT_EQ (panel().getTransform().mat11, c.scale) << c.w;
    }

    // The strip beside the panel shows the editor's background.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    // Relies on the last case above leaving the editor 1200 wide: the panel covers x from 0 to
    // 999, so x = 1100 lies in the strip beside it.
    EXPECT_EQ (image.getPixelAt (1100, 330), juce::Colour (0xff242831u));
}

} // namespace
