/*
 * Drives a preset browser through its key and mouse handlers and through direct calls, then checks
 * its state and the callbacks it fires. The fixture records callbacks in order in one list, so a
 * test clears that list after its preparation and compares the exact sequence that follows. Two
 * coordinate systems are in use: findHitTarget takes points of the 1000 x 660 design, while the
 * mouse handlers take points scaled to the browser's size. Scroll values count rows, not pixels,
 * and a position eases towards a separate target on timer ticks, which the tests trigger by
 * calling timerCallback themselves.
 */
#include "PresetBrowserFixture.h"

#include <cmath>

namespace
{

using Fixture = pg::test::PresetBrowserFixture;
// Needs no display, so a test that ticks a visible browser belongs in PresetBrowserScrollTest
// further down instead.
class PresetBrowserModelTest : public Fixture {};

// Each category adds one header row followed by its entries, so 26 rows with 7 headers leave 19
// presets. A header carries entry -1, which must not be used as an index.
TEST_F (PresetBrowserModelTest, RowsFlattenTheCatalogueAndTheScrollTargetIsLimitedToTheLastRow)
{
    ASSERT_EQ (browser->rows.size(), 26u);
    EXPECT_TRUE (browser->rows[0].header);
    EXPECT_EQ (browser->rows[0].entry, -1);
    EXPECT_FALSE (browser->rows[1].header);
    EXPECT_EQ (browser->rows[1].category, 0);
    EXPECT_EQ (browser->rows[1].entry, 0);

    int headers = 0;
    for (const auto& row : browser->rows)
        headers += row.header ? 1 : 0;
    EXPECT_EQ (headers, 7);

    // The target is limited to the range 0 to rows - 1, here 0 to 25. Passing false moves the
    // position along with the target at once and leaves the timer stopped.
    browser->setScrollTarget (99.0f, false);
    EXPECT_FLOAT_EQ (browser->scrollPosition, 25.0f);
    EXPECT_FLOAT_EQ (browser->scrollTarget, 25.0f);
    browser->setScrollTarget (-3.0f, false);
    EXPECT_FLOAT_EQ (browser->scrollPosition, 0.0f);
    EXPECT_FALSE (browser->isTimerRunning());

    // findRow takes a category and an entry index, not a program number. Entry 0 of category 0 is
    // row 1 because the header takes row 0, and an index outside the catalogue gives -1.
    EXPECT_EQ (browser->findRow (0, 0), 1);
    EXPECT_EQ (browser->findRow (0, 99), -1);
    EXPECT_EQ (browser->findRow (-1, 0), -1);

    EXPECT_EQ (browser->getName(), "Preset browser");
    EXPECT_EQ (browser->getComponentID(), "pg-preset-browser");
}

// The opening position is the selected row minus 7, not below 0: row 25 gives 18, and row 7 gives
// 0. Opening also fires no callback, which the empty call list at the end confirms.
TEST_F (PresetBrowserModelTest, ShowOpensScrolledToTheSelectionWithoutEasing)
{
    // Program 11 is the last row: it opens as the eighth visible row.
    ASSERT_EQ (rowOfProgram (11), 25);
    browser->show (11);
    EXPECT_TRUE (browser->isVisible());
    EXPECT_EQ (browser->getSelectedProgram(), 11);
    EXPECT_EQ (browser->focusedCategory, browser->selectedCategory);
    EXPECT_FLOAT_EQ (browser->scrollTarget, 18.0f);
    EXPECT_FLOAT_EQ (browser->scrollPosition, 18.0f);
    EXPECT_FALSE (browser->isTimerRunning());
    EXPECT_EQ (browser->currentProgram, 11);

    ASSERT_EQ (rowOfProgram (3), 7);
    browser->show (3);
    EXPECT_FLOAT_EQ (browser->scrollPosition, 0.0f);

    // A program outside the catalogue (a custom sound) selects nothing.
    browser->show (-1, "My Sound");
    EXPECT_EQ (browser->getSelectedEntry(), nullptr);
    EXPECT_EQ (browser->getSelectedProgram(), -1);
    EXPECT_EQ (browser->focusedCategory, 0);
    EXPECT_FLOAT_EQ (browser->scrollPosition, 0.0f);
    EXPECT_EQ (browser->currentProgram, -1);
    EXPECT_EQ (browser->currentSoundName, "My Sound");
    EXPECT_TRUE (calls.empty());
}

// Opened on a custom sound, the browser claims no factory program: Confirm
// (button, Return) keeps the sound, reported as program -1, and a selection
// made by key or double click works as on a factory program.
TEST_F (PresetBrowserModelTest, ACustomSoundStaysUntilSomethingIsSelected)
{
    // Program -1 leaves no entry selected, but the focus still rests on category 0, so the arrow
    // keys have a place to start from.
    browser->show (-1, "My Sound");
    releaseAt (800.0f, 515.0f); // confirm button
    EXPECT_FALSE (browser->isVisible());
    EXPECT_EQ (calls, (std::vector<Call> { { "load", -1 } }));

    calls.clear();
    browser->show (-1, "My Sound");
    EXPECT_TRUE (press (juce::KeyPress::returnKey));
    EXPECT_EQ (calls, (std::vector<Call> { { "load", -1 } }));

    // Up and Down select the focused category's first entry.
    for (int key : { juce::KeyPress::upKey, juce::KeyPress::downKey })
    {
        // Clearing inside the loop makes each key start from the unselected state. Without the
        // fresh show, the second key would move on from the entry the first one selected.
        calls.clear();
        browser->show (-1, "My Sound");
        EXPECT_TRUE (press (key));
        EXPECT_EQ (calls, (std::vector<Call> { { "select", browser->categories[0].entries[0].program } })) << key;
    }

    calls.clear();
    browser->show (-1, "My Sound");
    const int row = rowOfProgram (0);
    // Row r starts at design y 99 + 51 * r, and 20 more lands inside its 48-unit height. The
    // formula has no scroll term, so it holds only while the list is at position 0. Only the
    // release with click count 2 is sent, so that one event must both select and load.
    releaseAt (400.0f, 99.0f + 51.0f * (float) row + 20.0f, 2);
    EXPECT_EQ (calls, (std::vector<Call> { { "select", 0 }, { "load", 0 } }));
}

// Each category starts on its first entry, so Up has to wrap to n - 1 and Down has to wrap back to
// 0. With a single entry both steps land on the same program, and no select is reported.
TEST_F (PresetBrowserModelTest, UpAndDownWrapInsideTheSelectedCategory)
{
    for (int c = 0; c < (int) browser->categories.size(); ++c)
    {
        const auto& entries = browser->categories[(size_t) c].entries;
        const int n = (int) entries.size();
        browser->show (entries.front().program);
        calls.clear();

        EXPECT_TRUE (press (juce::KeyPress::upKey));
        EXPECT_EQ (browser->selectedEntry, n - 1) << "category " << c;
        EXPECT_TRUE (press (juce::KeyPress::downKey));
        EXPECT_EQ (browser->selectedEntry, 0) << "category " << c;

        if (n > 1)
            EXPECT_EQ (calls, (std::vector<Call> { { "select", entries.back().program }, { "select", entries.front().program } }));
        else
            EXPECT_TRUE (calls.empty()) << "the same program again is no new selection";
    }

    // The order inside a category is the catalogue's, not that of the program numbers: Down from
    // 15 reaches 6, and Up returns to 15.
    browser->show (15);
    calls.clear();
    press (juce::KeyPress::downKey);
    press (juce::KeyPress::upKey);
    EXPECT_EQ (calls, (std::vector<Call> { { "select", 6 }, { "select", 15 } }));
}

// Focus and selection are separate states. Left and Right change focusedCategory and the scroll
// target without a callback; Up and Down work on the focused category and bring the selection into
// it.
TEST_F (PresetBrowserModelTest, LeftAndRightMoveOnlyTheFocusAndUpOrDownThenSelectItsFirstEntry)
{
    browser->show (0);
    calls.clear();

    // Left from category 0 wraps to 6, the last of the seven, and Right wraps from 6 back to 0
    // below.
    EXPECT_TRUE (press (juce::KeyPress::leftKey));
    EXPECT_EQ (browser->focusedCategory, 6);
    EXPECT_EQ (browser->selectedCategory, 0);
    EXPECT_EQ (browser->getSelectedProgram(), 0);
    EXPECT_TRUE (calls.empty());
    // The list eases to the focused category's header, row 24.
    EXPECT_FLOAT_EQ (browser->scrollTarget, 24.0f);
    // The target has changed but the list has not arrived yet, so the timer must be running; it
    // ticks every 16 ms.
    EXPECT_TRUE (browser->isTimerRunning());
    EXPECT_EQ (browser->getTimerInterval(), 16);

    EXPECT_TRUE (press (juce::KeyPress::downKey));
    EXPECT_EQ (browser->getSelectedProgram(), 11);
    EXPECT_EQ (browser->selectedCategory, 6);
    EXPECT_EQ (calls, (std::vector<Call> { { "select", 11 } }));
    // Row 25 is already visible below the header at the top: no further scrolling.
    EXPECT_FLOAT_EQ (browser->scrollTarget, 24.0f);

    EXPECT_TRUE (press (juce::KeyPress::rightKey));
    EXPECT_EQ (browser->focusedCategory, 0);
    EXPECT_FLOAT_EQ (browser->scrollTarget, 0.0f);

    // Focus moved to category 1: Up selects its first entry, not an entry above.
    press (juce::KeyPress::rightKey);
    calls.clear();
    EXPECT_TRUE (press (juce::KeyPress::upKey));
    EXPECT_EQ (browser->selectedCategory, 1);
    EXPECT_EQ (browser->selectedEntry, 0);
    EXPECT_EQ (calls, (std::vector<Call> { { "select", browser->categories[1].entries[0].program } }));
}

// The return value of a key press tells whether the browser consumed it. In JUCE an unconsumed key
// goes on to the parent component, so returning true for a key that is not handled would swallow
// it.
TEST_F (PresetBrowserModelTest, KeysWithModifiersAndOtherKeys)
{
    browser->show (4);
    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
    const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);

    // Space previews only when the owner allows it, but is always consumed.
    EXPECT_TRUE (press (juce::KeyPress::spaceKey, shift));
    EXPECT_TRUE (calls.empty());
    // canPreview is asked about the selected program, 4 here. Space also works with Shift held,
    // unlike the other keys, which are refused below when Ctrl or Alt is down.
    browser->canPreview = [] (int p) { return p == 4; };
    EXPECT_TRUE (press (juce::KeyPress::spaceKey, shift));
    EXPECT_EQ (calls, (std::vector<Call> { { "preview", 4 } }));
    browser->canPreview = [] (int) { return false; };
    EXPECT_TRUE (press (juce::KeyPress::spaceKey));
    EXPECT_EQ (calls.size(), 1u);

    calls.clear();
    for (int key : { juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::leftKey, juce::KeyPress::rightKey,
                     juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        EXPECT_FALSE (press (key, ctrl)) << key;
        EXPECT_FALSE (press (key, juce::ModifierKeys (juce::ModifierKeys::altModifier))) << key;
    }
    EXPECT_FALSE (press ('a'));
    // The list does not page or jump, so these keys are left unconsumed and change neither the
    // selection nor the call list.
    for (int key : { juce::KeyPress::pageUpKey, juce::KeyPress::pageDownKey, juce::KeyPress::homeKey, juce::KeyPress::endKey })
        EXPECT_FALSE (press (key)) << key;
    EXPECT_TRUE (calls.empty());
    EXPECT_EQ (browser->getSelectedProgram(), 4);
    EXPECT_TRUE (browser->isVisible());

    // Return with nothing selected keeps the sound: it closes with program -1.
    browser->selectedEntry = 99;
    EXPECT_EQ (browser->getSelectedEntry(), nullptr);
    EXPECT_TRUE (press (juce::KeyPress::returnKey));
    EXPECT_EQ (calls, (std::vector<Call> { { "load", -1 } }));
    EXPECT_FALSE (browser->isVisible());

    // Up or Down still select inside the focused category from there.
    EXPECT_TRUE (press (juce::KeyPress::downKey));
    EXPECT_NE (browser->getSelectedEntry(), nullptr);

    // An entry without a factory program is not confirmed: Return is consumed and does nothing.
    auto catalogue = pg::ui::makeFactoryPresetCatalogue();
    catalogue[0].entries[0].program = -1;
    browser->setCategories (catalogue);
    browser->show (4);
    // Row 0 is the header, so row 1 is the entry just changed. This differs from having no
    // selection: with a null entry Return closes and reports -1, while an entry whose own program
    // is -1 keeps the browser open and reports nothing.
    browser->selectRow (1);
    ASSERT_NE (browser->getSelectedEntry(), nullptr);
    calls.clear();
    EXPECT_TRUE (press (juce::KeyPress::returnKey));
    EXPECT_TRUE (browser->isVisible());
    EXPECT_TRUE (calls.empty());
}

// Both keys hide the browser but report differently: Return sends load with the selected program,
// Escape sends close and no load.
TEST_F (PresetBrowserModelTest, ReturnConfirmsAndEscapeCancels)
{
    browser->show (7);
    EXPECT_TRUE (press (juce::KeyPress::returnKey));
    EXPECT_FALSE (browser->isVisible());
    EXPECT_EQ (calls, (std::vector<Call> { { "load", 7 } }));

    browser->show (7);
    calls.clear();
    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    EXPECT_FALSE (browser->isVisible());
    EXPECT_EQ (calls, (std::vector<Call> { { "close", -1 } }));

    // Hiding is silent, and callbacks that are not set are skipped.
    browser->show (7);
    calls.clear();
    browser->hide();
    EXPECT_FALSE (browser->isVisible());
    browser->onClose = nullptr;
    browser->onLoad = nullptr;
    browser->show (7);
    browser->confirm();
    browser->show (7);
    browser->cancel();
    EXPECT_TRUE (calls.empty());
}

TEST_F (PresetBrowserModelTest, HitTestsFollowTheDesignRectanglesAndTheScrollPosition)
{
    browser->show (0);
    // The index depends on the kind: the row for a preset, the category for a category, 0 for the
    // buttons and -1 for no target. A preset index counts headers too, so it is not an entry
    // index.
    struct Case { float x, y; Kind kind; int index; };
    // Right and bottom edges are exclusive: x 829.9 hits save and 830 does not. List rows are 51
    // apart and 48 high, so row 1 covers 150 to 198 and y 148 falls into the gap above it. At y
    // 225, (225 - 99) / 51 is about 2.47, which is row 2. Categories are 62 apart from y 98, so
    // the second starts at 160.
    const Case cases[] = {
        { 800.0f, 100.0f, Kind::save, 0 },     { 829.9f, 129.9f, Kind::save, 0 },  { 830.0f, 110.0f, Kind::none, -1 },
        { 842.0f, 110.0f, Kind::open, 0 },     { 714.0f, 498.0f, Kind::confirm, 0 }, { 871.9f, 531.9f, Kind::confirm, 0 },
        { 602.0f, 510.0f, Kind::cancel, 0 },   { 700.0f, 510.0f, Kind::none, -1 }, { 575.0f, 515.0f, Kind::none, -1 },
        { 106.0f, 98.0f, Kind::category, 0 },  { 200.0f, 160.0f, Kind::category, 1 }, { 200.0f, 157.0f, Kind::none, -1 },
        { 200.0f, 500.0f, Kind::category, 6 }, { 300.0f, 110.0f, Kind::none, -1 }, { 300.0f, 150.0f, Kind::preset, 1 },
        { 300.0f, 148.0f, Kind::none, -1 },    { 300.0f, 225.0f, Kind::preset, 2 }, { 523.0f, 225.0f, Kind::none, -1 },
        { 300.0f, 503.9f, Kind::preset, 7 },   { 300.0f, 506.9f, Kind::none, -1 },   { 50.0f, 50.0f, Kind::none, -1 },
    };

    for (const auto& c : cases)
    {
        const auto hit = browser->findHitTarget ({ c.x, c.y });
        EXPECT_EQ ((int) hit.kind, (int) c.kind) << c.x << ", " << c.y;
        EXPECT_EQ (hit.index, c.index) << c.x << ", " << c.y;
    }

    // Half a row down, row 1 spans 124.5 to 172.5 and row 2 starts at 175.5; the
    // header above is never a target.
    browser->scrollPosition = 0.5f;
    EXPECT_EQ (browser->findHitTarget ({ 300.0f, 124.0f }).index, -1);
    EXPECT_EQ (browser->findHitTarget ({ 300.0f, 124.5f }).index, 1);
    EXPECT_EQ (browser->findHitTarget ({ 300.0f, 172.4f }).index, 1);
    EXPECT_EQ (browser->findHitTarget ({ 300.0f, 174.0f }).index, -1);
    EXPECT_EQ (browser->findHitTarget ({ 300.0f, 180.0f }).index, 2);
    EXPECT_EQ ((int) browser->findHitTarget ({ 300.0f, 100.0f }).kind, (int) Kind::none);

    browser->scrollPosition = 0.0f;
    browser->canPreview = [] (int) { return true; };
    EXPECT_EQ ((int) browser->findHitTarget ({ 575.0f, 515.0f }).kind, (int) Kind::preview);
    // The button is a target only when canPreview accepts the selected program. Program 0 is
    // selected, so this predicate turns the same point back into no target.
    browser->canPreview = [] (int p) { return p != 0; };
    EXPECT_EQ ((int) browser->findHitTarget ({ 575.0f, 515.0f }).kind, (int) Kind::none);
}

TEST_F (PresetBrowserModelTest, ReleasesSelectConfirmAndCancelInComponentCoordinates)
{
    browser->show (0);
    calls.clear();

    // A single click selects (the owner applies it as a preview of the preset).
    releaseAt (300.0f, 225.0f);
    EXPECT_EQ (calls, (std::vector<Call> { { "select", 1 } }));
    EXPECT_TRUE (browser->isVisible());

    // The same row again is no new selection.
    releaseAt (300.0f, 225.0f);
    EXPECT_EQ (calls.size(), 1u);

    // The second click of a double click confirms.
    browser->show (0);
    calls.clear();
    releaseAt (300.0f, 225.0f, 2);
    EXPECT_EQ (calls, (std::vector<Call> { { "select", 1 }, { "load", 1 } }));
    EXPECT_FALSE (browser->isVisible());

    // Inside the panel on no target nothing happens; the backdrop cancels.
    browser->show (0);
    calls.clear();
    // Design y 148 is in the gap between the header and row 1, and (600, 300) is in the panel to
    // the right of the list. Neither may count as the backdrop, or a near miss would close the
    // browser.
    releaseAt (300.0f, 99.0f + 49.0f);
    releaseAt (600.0f, 300.0f);
    releaseAt (575.0f, 515.0f); // preview without canPreview
    EXPECT_TRUE (calls.empty());
    EXPECT_TRUE (browser->isVisible());
    releaseAt (50.0f, 50.0f);
    EXPECT_EQ (calls, (std::vector<Call> { { "close", -1 } }));
    EXPECT_FALSE (browser->isVisible());
}

TEST_F (PresetBrowserModelTest, ReleasesOnCategoriesAndButtons)
{
    browser->show (0);
    calls.clear();
    browser->canPreview = [] (int) { return true; };

    // The sum is 98 + 186 + 10 = 294, ten units into category 3. A click on a category moves only
    // the focus, so program 0 stays selected and is the one previewed next.
    releaseAt (150.0f, 98.0f + 62.0f * 3.0f + 10.0f);
    EXPECT_EQ (browser->focusedCategory, 3);
    EXPECT_EQ (browser->getSelectedProgram(), 0);
    EXPECT_TRUE (calls.empty());

    releaseAt (575.0f, 515.0f);
    releaseAt (810.0f, 110.0f);
    releaseAt (850.0f, 110.0f);
    EXPECT_EQ (calls, (std::vector<Call> { { "preview", 0 }, { "save", -1 }, { "open", -1 } }));

    calls.clear();
    releaseAt (650.0f, 510.0f);
    EXPECT_EQ (calls, (std::vector<Call> { { "close", -1 } }));

    browser->show (5);
    calls.clear();
    releaseAt (800.0f, 510.0f);
    EXPECT_EQ (calls, (std::vector<Call> { { "load", 5 } }));
}

TEST_F (PresetBrowserModelTest, HoverCursorAndTooltipFollowTheMouse)
{
    // Tooltips are translated when they are asked for, from the style's current language.
    // Comparing with the English text as well catches a missing translation, which the comparison
    // with translate alone would let through.
    style->setLanguage (pg::ui::UiLanguage::japanese);
    browser->show (0);

    browser->mouseMove (mouseAt (810.0f, 110.0f));
    EXPECT_EQ ((int) browser->hover.kind, (int) Kind::save);
    EXPECT_EQ (browser->getTooltip(), pg::ui::translate ("Save preset (.pvg)", pg::ui::UiLanguage::japanese));
    EXPECT_NE (browser->getTooltip(), "Save preset (.pvg)");

    browser->mouseMove (mouseAt (850.0f, 110.0f));
    EXPECT_EQ (browser->getTooltip(), pg::ui::translate ("Open preset (.pvg)", pg::ui::UiLanguage::japanese));

    browser->mouseMove (mouseAt (300.0f, 225.0f));
    EXPECT_EQ ((int) browser->hover.kind, (int) Kind::preset);
    EXPECT_EQ (browser->hover.index, 2);
    EXPECT_EQ (browser->getTooltip(), "");
    EXPECT_EQ (browser->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    browser->mouseMove (mouseAt (600.0f, 300.0f));
    EXPECT_EQ ((int) browser->hover.kind, (int) Kind::none);
    EXPECT_EQ (browser->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    browser->mouseMove (mouseAt (810.0f, 110.0f));
    // The exit event carries a point that is still over the save button, so the hover must be
    // cleared by the event itself and not by a new hit test.
    browser->mouseExit (mouseAt (810.0f, 110.0f));
    EXPECT_EQ ((int) browser->hover.kind, (int) Kind::none);
    EXPECT_EQ (browser->hover.index, -1);
    EXPECT_EQ (browser->getTooltip(), "");
}

// A negative delta scrolls towards the end. The points at x 150 and 700 lie over the categories
// and to the right of the list, where the wheel must leave the target alone.
TEST_F (PresetBrowserModelTest, TheWheelScrollsOnlyOverThePresetList)
{
    browser->show (0);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -1.0f;

    for (auto x : { 150.0f, 700.0f })
    {
        browser->mouseWheelMove (mouseAt (x, 300.0f), wheel);
        EXPECT_FLOAT_EQ (browser->scrollTarget, 0.0f) << x;
    }

    // Only the target moves at once. The position stays at 0 because no tick runs inside the test
    // body.
    browser->mouseWheelMove (mouseAt (300.0f, 300.0f), wheel);
    EXPECT_FLOAT_EQ (browser->scrollTarget, 7.0f);
    EXPECT_FLOAT_EQ (browser->scrollPosition, 0.0f);
    EXPECT_TRUE (browser->isTimerRunning());

    // Repeated steps build on the target, not on the position, and stop at the last row, 25. The
    // point at y 540 lies below the last full row but still counts as the list.
    for (int i = 0; i < 5; ++i)
        browser->mouseWheelMove (mouseAt (270.0f, 540.0f), wheel);
    EXPECT_FLOAT_EQ (browser->scrollTarget, 25.0f);

    // A small positive delta scrolls back towards the start, and the target stops at 0 instead of
    // going negative.
    wheel.deltaY = 50.0f / 256.0f;
    browser->setScrollTarget (1.0f, false);
    browser->mouseWheelMove (mouseAt (300.0f, 300.0f), wheel);
    EXPECT_FLOAT_EQ (browser->scrollTarget, 0.0f);
}

// Progress is limited to the range 0 to 1, so 1.5 is stored as 1 and -2 as 0.
TEST_F (PresetBrowserModelTest, PreviewStateIsStoredLimited)
{
    browser->setPreviewState (true, 1.5f);
    EXPECT_TRUE (browser->previewPlaying);
    EXPECT_FLOAT_EQ (browser->previewProgress, 1.0f);
    browser->setPreviewState (false, -2.0f);
    EXPECT_FALSE (browser->previewPlaying);
    EXPECT_FLOAT_EQ (browser->previewProgress, 0.0f);

    browser->setModified (true);
    EXPECT_TRUE (browser->modified);
}

TEST_F (PresetBrowserModelTest, SetCategoriesResetsSelectionAndScroll)
{
    browser->show (11);
    browser->selectCategory (3);
    // Fills the cached description first; without the check on the next line, the later test for
    // an empty cache could pass without anything having been cleared.
    browser->updateDescriptionLayout (*browser->getSelectedEntry());
    ASSERT_TRUE (browser->cachedDescriptionText.isNotEmpty());

    auto catalogue = pg::ui::makeFactoryPresetCatalogue();
    // With two categories left, the old indices are past the end and are limited to 1, the last
    // one, instead of going back to 0. The selected entry does start again at 0.
    catalogue.resize (2);
    browser->setCategories (catalogue);
    EXPECT_EQ (browser->selectedCategory, 1);
    EXPECT_EQ (browser->focusedCategory, 1);
    EXPECT_EQ (browser->selectedEntry, 0);
    EXPECT_FLOAT_EQ (browser->scrollPosition, 0.0f);
    EXPECT_FLOAT_EQ (browser->scrollTarget, 0.0f);
    EXPECT_FALSE (browser->isTimerRunning());
    EXPECT_TRUE (browser->cachedDescriptionText.isEmpty());

    // Giving the browser its own catalogue only rebuilds the rows.
    browser->setCategories (browser->categories);
    EXPECT_EQ (browser->categories.size(), 2u);

    // An empty catalogue must survive the same calls: the arrow keys are still consumed without
    // indexing or wrapping over zero entries, and the scroll limit is 0 although rows - 1 would be
    // -1.
    browser->setCategories ({});
    EXPECT_TRUE (browser->rows.empty());
    EXPECT_EQ (browser->selectedCategory, 0);
    EXPECT_EQ (browser->getSelectedProgram(), -1);
    EXPECT_TRUE (press (juce::KeyPress::leftKey));
    EXPECT_TRUE (press (juce::KeyPress::downKey));
    browser->setScrollTarget (5.0f, false);
    EXPECT_FLOAT_EQ (browser->scrollPosition, 0.0f);
}

TEST_F (PresetBrowserModelTest, ATickWhileHiddenStopsTheTimer)
{
    browser->show (0);
    browser->setScrollTarget (10.0f, true);
    browser->hide();
    EXPECT_FALSE (browser->isTimerRunning());

    // Scrolling is requested again after hiding, so the tick has to notice the hidden state for
    // itself. It stops the timer and leaves the position at 0.
    browser->setScrollTarget (10.0f, true);
    browser->setVisible (false);
    browser->timerCallback();
    EXPECT_FALSE (browser->isTimerRunning());
    EXPECT_FLOAT_EQ (browser->scrollPosition, 0.0f);
}

// Ticks read the live pointer position, which the framework asks of the window system.
class PresetBrowserScrollTest : public Fixture
{
protected:
    // GTEST_SKIP returns from SetUp, so the browser is never built and the test body does not run.
    // TearDown still does, which works because resetting an empty unique_ptr does nothing.
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "the pointer position needs a display (run under xvfb-run)";
        Fixture::SetUp();
    }
};

TEST_F (PresetBrowserScrollTest, TheListEasesToItsTargetOnElapsedTimeAndStops)
{
    browser->show (0);
    browser->setScrollTarget (10.0f, true);
    ASSERT_TRUE (browser->isTimerRunning());

    // A long pause counts as 100 ms: one step of 1 - e^(-100/60) of the distance.
    juce::Thread::sleep (150);
    browser->timerCallback();
    // The factor is about 0.811, so the position is near 8.11 after the first tick. Without the
    // 100 ms limit, 150 ms would give about 9.18.
    EXPECT_NEAR (browser->scrollPosition, 10.0f * (1.0f - std::exp (-100.0f / 60.0f)), 1.0e-4f);

    float previous = browser->scrollPosition;
    // The count keeps a timer that never stops from hanging the test. In each step the list may
    // neither move back nor overshoot the target.
    for (int i = 0; i < 200 && browser->isTimerRunning(); ++i)
    {
        juce::Thread::sleep (10);
        browser->timerCallback();
        EXPECT_GE (browser->scrollPosition, previous);
        EXPECT_LE (browser->scrollPosition, 10.0f);
        previous = browser->scrollPosition;
    }

    EXPECT_FALSE (browser->isTimerRunning());
    EXPECT_FLOAT_EQ (browser->scrollPosition, 10.0f);
}

TEST_F (PresetBrowserScrollTest, TheHoveredRowFollowsTheMovingList)
{
    browser->show (0);
    // The browser is on no window, so its own coordinates are the screen's.
    juce::Desktop::setMousePosition (fromDesign (300.0f, 225.0f).roundToInt());
    if (browser->getMouseXYRelative() != fromDesign (300.0f, 225.0f).roundToInt())
        GTEST_SKIP() << "the window system did not move the pointer";

    browser->setScrollTarget (1.0f, true);
    for (int i = 0; i < 200 && browser->isTimerRunning(); ++i)
    {
        juce::Thread::sleep (10);
        browser->timerCallback();
    }

    ASSERT_FALSE (browser->isTimerRunning());
    // No mouse event is sent, so the hover can only have been updated by the ticks. One row of
    // scrolling puts (225 - 99) / 51 + 1, about 3.47, under the pointer, which is row 3.
    EXPECT_EQ ((int) browser->hover.kind, (int) Kind::preset);
    EXPECT_EQ (browser->hover.index, 3);
}

} // namespace
