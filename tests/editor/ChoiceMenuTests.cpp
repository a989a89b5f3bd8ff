/*
 * Exercises the popup menu of the editor's choice box: placement, opening and closing animation,
 * mouse and key input, lifetime and painting. The shared fixture puts one box on a panel carrying
 * the look; a test fills the box, opens its menu and feeds events straight to the menu's handlers,
 * so no real mouse or window is needed. Apart from one test that lets the timer run, animation
 * time is set by hand. A finished close removes the menu through a posted message, so tests that
 * wait for that must run the queue. Hiding the box removes the menu at once and serves as the
 * reset between cases.
 */
#include "editor/ChoiceMenu.h"
#include "editor/DornChoice.h"
#include "editor/DornLookAndFeel.h"

#include "EditorTestSupport.h"
#include "RunMessages.h"

#include <memory>
#include <vector>

namespace
{

using pg::test::anyPixel;
using pg::test::hasInk;
using pg::ui::ChoiceMenu;
using pg::ui::DornChoice;

// Dispatches what is already queued and returns as soon as nothing is pending. The cap of 100
// keeps a test from hanging when a handler goes on posting new messages.
void runPostedMessages()
{
    for (int i = 0; i < 100 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// Builds an event as the framework would deliver it to c: both positions are in c's own
// coordinates, and c is also the originator, so a receiver that is not c can convert them. The
// dragged flag is the framework's own verdict that the press became a drag, independent of the
// distance between the two positions.
juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods,
                             juce::Point<float> downPosition, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             mods,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             &c,
             &c,
             now,
             downPosition,
             now,
             1,
             dragged };
}

const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);

// An editor-sized panel carrying the look, with one choice box on it.
class ChoiceTest : public pg::test::EditorTest
{
protected:
    // The look is set on the panel alone; the box and its menu inherit it as children. The other
    // component lies at 10..50 px, clear of the menus that tests open from a box at 400, 87, and
    // stands for any foreign child of the panel.
    void SetUp() override
    {
        EditorTest::SetUp();
        panel.setLookAndFeel (&look);
        panel.setSize (1000, 660);
        panel.addAndMakeVisible (box);
        panel.addAndMakeVisible (other);
        other.setBounds (10, 10, 40, 40);
    }

    // The children go first and the look is detached while it still exists, since a framework
    // component must not be left using a look that is being destroyed.
    void TearDown() override
    {
        panel.removeAllChildren();
        panel.setLookAndFeel (nullptr);
        EditorTest::TearDown();
    }

    // Replaces the items with "Item 1" to "Item count", whose ids run from 1. Row index and id
    // therefore differ by one: row 2 has id 3. Id 0 is left for "nothing selected", and a count of
    // 0 leaves the box empty.
    void fill (int count)
    {
        box.clear (juce::dontSendNotification);

        for (int i = 0; i < count; ++i)
            box.addItem ("Item " + juce::String (i + 1), i + 1);
    }

    // Opens the box's menu and runs its animation to the end.
    ChoiceMenu& openFully()
    {
        // The box must have no menu yet: on an open one this call would close it, and on a closing
        // one it would do nothing. The returned reference holds only until the box is hidden or
        // the close callback has run.
        box.showPopup();
        auto* menu = box.getMenu();
        EXPECT_NE (menu, nullptr);
        // Jumps to the end time directly, so the menu has its full size and accepts clicks without
        // the test waiting for the timer.
        menu->advanceAnimation (menu->getAnimationStartMs() + ChoiceMenu::animationMs);
        return *menu;
    }

    // Centre of a row in menu coordinates, below the 4 px top padding: with 31 px rows, row 2
    // gives 4 + 2.5 * 31 = 81.5. It holds for a full menu, and for a partial one that opens below;
    // a partial menu above the box has its rows shifted up.
    juce::Point<float> rowCentre (const ChoiceMenu& menu, int row) const
    {
        return { (float) menu.getWidth() * 0.5f, 4.0f + ((float) row + 0.5f) * (float) menu.getRowHeight() };
    }

    // A whole press in the framework's order: down, a drag only if the pointer moved, then up. The
    // release carries no buttons, as in real events, so the menu has to judge the button from the
    // press.
    void click (ChoiceMenu& menu, juce::Point<float> down, juce::Point<float> up, juce::ModifierKeys mods = leftButton,
                bool dragged = false)
    {
        menu.mouseDown (mouseEvent (menu, down, mods, down));

        if (up != down)
            menu.mouseDrag (mouseEvent (menu, up, mods, down, dragged));

        menu.mouseUp (mouseEvent (menu, up, juce::ModifierKeys(), down, dragged));
    }

    // Declared before the components so that it is destroyed after them.
    pg::ui::DornLookAndFeel look;
    juce::Component panel;
    DornChoice box;
    juce::Component other;
};

// Rows are as high as the box but at least 27 px, the menu adds 8 px of padding and is at least
// 118 px wide, and a 4 px gap separates it from the box. First case: 7 * 31 + 8 = 225 high, and
// 345 - 4 - 225 = 116 is the top.
TEST_F (ChoiceTest, MenuIsChildOfTheBoxParentPlacedByTheRoomAroundTheBox)
{
    // The menu rectangle is in the panel's coordinates, like the box, because the menu is the
    // panel's child and not the box's. Its top may be negative when neither side has room.
    struct Case
    {
        juce::Rectangle<int> host, box;
        int items;
        juce::Rectangle<int> menu;
        bool above;
    };

    // Second case: the 278 px menu does not fit in the 83 px above the box, so it starts at 87 +
    // 45 + 4 = 136. Third case: 118 px wide at x 940 would pass the right edge, so x becomes 1000
    // - 118 = 882. In the last case the shift stops at 0, although the menu still overhangs the
    // panel.
    const std::vector<Case> cases {
        { { 1000, 660 }, { 690, 345, 135, 31 }, 7, { 690, 116, 135, 225 }, true },  // fits above: above
        { { 1000, 660 }, { 400, 87, 200, 45 }, 6, { 400, 136, 200, 278 }, false },  // fits only below
        { { 1000, 660 }, { 940, 300, 60, 20 }, 3, { 882, 207, 118, 89 }, true },    // 27 px rows, shifted left
        { { 1000, 660 }, { 0, 0, 150, 32 }, 1, { 0, 36, 150, 40 }, false },         // one item
        { { 1000, 200 }, { 10, 80, 100, 30 }, 10, { 10, -232, 118, 308 }, true },   // fits nowhere: above
        { { 100, 660 }, { 20, 300, 60, 30 }, 2, { 0, 228, 118, 68 }, true },        // host narrower than the menu
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.box.toString());
        panel.setSize (c.host.getWidth(), c.host.getHeight());
        box.setBounds (c.box);
        fill (c.items);

        // Counted before opening, so the checks show that exactly one child is added and later
        // taken away again.
        const auto childrenBefore = panel.getNumChildComponents();
        auto& menu = openFully();
        EXPECT_EQ (menu.getParentComponent(), &panel);
        EXPECT_EQ (panel.getNumChildComponents(), childrenBefore + 1);
        // The last child is the frontmost one, so the menu covers its siblings.
        EXPECT_EQ (panel.getChildComponent (panel.getNumChildComponents() - 1), &menu);
        EXPECT_EQ (menu.getComponentID(), "pg-choice-menu");
        EXPECT_EQ (menu.getName(), "Choice menu");
        EXPECT_EQ (menu.getBounds(), c.menu);
        EXPECT_EQ (menu.isOpenAbove(), c.above);
        EXPECT_EQ (menu.getFullHeight(), c.menu.getHeight());
        EXPECT_FLOAT_EQ (menu.getAlpha(), 1.0f);

        // Hiding the box removes the menu at once.
        box.setVisible (false);
        EXPECT_EQ (box.getMenu(), nullptr);
        EXPECT_EQ (panel.getNumChildComponents(), childrenBefore);
        // Shown again for the next case, which starts without a menu.
        box.setVisible (true);
    }
}

// Both directions are cubic: opening follows 1 - (1 - t)^3, closing multiplies the openness it
// started from by (1 - t)^3, with t the elapsed share of 150 ms. Starting from the current
// openness keeps a close in mid-opening from jumping.
TEST_F (ChoiceTest, AnimationEasesOpenAndClosedOverItsDuration)
{
    box.setBounds (400, 87, 200, 45);
    fill (6);
    box.showPopup();
    auto& menu = *box.getMenu();
    const auto start = menu.getAnimationStartMs();

    // The first tick runs at once: closed, 1 px high, 0.45 alpha.
    EXPECT_TRUE (menu.isAnimating());
    EXPECT_FLOAT_EQ (menu.getOpenness(), 0.0f);
    EXPECT_EQ (menu.getBounds(), juce::Rectangle<int> (400, 136, 200, 1));
    EXPECT_NEAR (menu.getAlpha(), 115.0f / 255.0f, 1.0e-3f);

    // 50 ms: 1 - (2/3)^3 of the way.
    menu.advanceAnimation (start + 50.0);
    EXPECT_NEAR (menu.getOpenness(), 19.0f / 27.0f, 1.0e-4f);
    // 278 * 19 / 27 is 195.6, so the height is rounded to 196 px.
    EXPECT_EQ (menu.getHeight(), juce::roundToInt (278.0f * 19.0f / 27.0f));
    EXPECT_LT (menu.getAlpha(), 1.0f);
    EXPECT_TRUE (menu.isAnimating());

    // A close now shrinks back from the current openness.
    menu.close();
    // Closing restarts the clock, so later times must be counted from this new start and not from
    // the opening one.
    const auto closeStart = menu.getAnimationStartMs();
    EXPECT_TRUE (menu.isClosing());
    EXPECT_NEAR (menu.getOpenness(), 19.0f / 27.0f, 1.0e-4f);
    menu.advanceAnimation (closeStart + 75.0);
    // Halfway through, t is 0.5 and the factor is 0.5^3 = 0.125: about 0.088 openness is left.
    EXPECT_NEAR (menu.getOpenness(), 19.0f / 27.0f * 0.125f, 1.0e-4f);
    EXPECT_TRUE (menu.isVisible());

    menu.advanceAnimation (closeStart + 150.0);
    EXPECT_FLOAT_EQ (menu.getOpenness(), 0.0f);
    EXPECT_FALSE (menu.isAnimating());
    // At the end the menu is only hidden. It still exists until the posted callback runs, so the
    // animation step does not delete the object it is running in.
    EXPECT_FALSE (menu.isVisible());
    EXPECT_NE (box.getMenu(), nullptr); // deleted only by the posted callback

    runPostedMessages();
    EXPECT_EQ (box.getMenu(), nullptr);
    EXPECT_FALSE (box.isPopupActive());
}

// Covers what the hand-set times bypass: that the timer starts by itself, passes through
// intermediate states and stops at the full size.
TEST_F (ChoiceTest, AnimationRunsOnTheTimerWithRealElapsedTime)
{
    box.setBounds (690, 345, 135, 31);
    fill (7);
    box.showPopup();
    auto& menu = *box.getMenu();

    // The framework's timer drives the ticks; run the message loop until they end.
    bool sawPartial = false;
    EXPECT_TRUE (pg::test::runMessagesUntil ([&]
    {
        // Remembers whether any state strictly between closed and open was seen; a menu that
        // jumped straight to its end would leave this false.
        sawPartial = sawPartial || (menu.getOpenness() > 0.0f && menu.getOpenness() < 1.0f);
        return ! menu.isAnimating();
    }));

    EXPECT_TRUE (sawPartial);
    // Both values come from the same millisecond clock. The animation may end late, as timers do,
    // but not before its full duration.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - menu.getAnimationStartMs(), ChoiceMenu::animationMs);
    EXPECT_FLOAT_EQ (menu.getOpenness(), 1.0f);
    EXPECT_EQ (menu.getBounds(), juce::Rectangle<int> (690, 116, 135, 225));
    EXPECT_FALSE (menu.isAnimating());
}

TEST_F (ChoiceTest, ClickOnARowSelectsItBeforeTheMenuCloses)
{
    box.setBounds (690, 345, 135, 31);
    fill (7);
    box.setSelectedId (1, juce::dontSendNotification);
    auto& menu = openFully();

    int changes = 0;
    // Starts as true so that the check below also fails if the change callback never ran.
    bool closingDuringChange = true;
    box.onChange = [&]
    {
        ++changes;
        closingDuringChange = menu.isClosing();
    };

    // Each handler runs twice, as the menu's own events also reach it as a
    // listener of the host.
    const auto p = rowCentre (menu, 2);
    const auto down = mouseEvent (menu, p, leftButton, p);
    const auto up = mouseEvent (menu, p, juce::ModifierKeys(), p);
    menu.mouseDown (down);
    menu.mouseDown (down);
    menu.mouseUp (up);
    menu.mouseUp (up);

    // No messages are run before this check, so the choice has to be notified within the release
    // itself. The repeated release must find the press already used up and not choose again.
    EXPECT_EQ (changes, 1);
    EXPECT_FALSE (closingDuringChange);
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_EQ (menu.getSelectedIndex(), 2);
    EXPECT_TRUE (menu.isClosing());
}

// A press counts only with the left button alone, less than 6 px of movement and no drag reported
// by the framework.
TEST_F (ChoiceTest, PressesThatAreNotCleanLeftClicksChooseNothing)
{
    box.setBounds (690, 345, 135, 31);
    fill (7);
    box.setSelectedId (1, juce::dontSendNotification);

    // The offset runs from press to release. The frameworkDrag flag is passed separately, so a 1
    // px move can still be reported as a drag.
    struct Case
    {
        const char* name;
        juce::Point<float> offset;
        juce::ModifierKeys mods;
        bool frameworkDrag;
        bool chooses;
    };

    // The distance is the straight line, not each axis by itself: 4.5 and 4.5 give 6.36 px and are
    // refused, while 3 and 4 give exactly 5 px and still choose. A move of exactly 6 px is already
    // a drag.
    const std::vector<Case> cases {
        { "6 px drag", { 6.0f, 0.0f }, leftButton, false, false },
        { "diagonal drag past 6 px", { 4.5f, 4.5f }, leftButton, false, false },
        { "5 px jitter", { 3.0f, 4.0f }, leftButton, false, true },
        { "framework-reported drag", { 1.0f, 0.0f }, leftButton, true, false },
        { "right button", { 0.0f, 0.0f }, rightButton, false, false },
        { "left and right", { 0.0f, 0.0f }, leftButton.withFlags (juce::ModifierKeys::rightButtonModifier), false,
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        box.setSelectedId (1, juce::dontSendNotification);
        auto& menu = openFully();
        const auto p = rowCentre (menu, 3);
        click (menu, p, p + c.offset, c.mods, c.frameworkDrag);
        // Row 3 has id 4; a refused press leaves id 1 selected and the menu open.
        EXPECT_EQ (box.getSelectedId(), c.chooses ? 4 : 1);
        EXPECT_EQ (menu.isClosing(), c.chooses);

        // A refused press leaves the menu open and an accepted one leaves it closing. Hiding the
        // box clears both states, so the next opening gets a fresh menu.
        box.setVisible (false);
        box.setVisible (true);
    }
}

// The same point is clicked twice, so only the openness differs. At 60 ms the menu is already
// about 218 px high and row 1's centre at y 71.5 is inside it: the first click is refused by the
// gate, not for missing the row.
TEST_F (ChoiceTest, ClickDuringEarlyOpeningChoosesNothingAndLeavesTheMenuOpen)
{
    box.setBounds (400, 87, 200, 45);
    fill (6);
    box.setSelectedId (1, juce::dontSendNotification);
    box.showPopup();
    auto& menu = *box.getMenu();

    // 60 ms: openness 1 - 0.6^3 = 0.784, below the 0.92 gate.
    menu.advanceAnimation (menu.getAnimationStartMs() + 60.0);
    ASSERT_LT (menu.getOpenness(), ChoiceMenu::clickableOpenness);
    const auto p = rowCentre (menu, 1);
    click (menu, p, p);
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_FALSE (menu.isClosing());

    // 100 ms: 1 - 0.333^3 = 0.963, clickable.
    menu.advanceAnimation (menu.getAnimationStartMs() + 100.0);
    ASSERT_GE (menu.getOpenness(), ChoiceMenu::clickableOpenness);
    click (menu, p, p);
    EXPECT_EQ (box.getSelectedId(), 2);
}

// An opening menu is a window onto the full list, anchored at the side next to the box. At 40 ms
// openness is about 0.606, so 136 of 225 px show and the full list starts at 136 - 225 = -89 in
// menu coordinates.
TEST_F (ChoiceTest, RowsHangFromTheBoxSideWhileTheMenuGrows)
{
    box.setBounds (690, 345, 135, 31);
    fill (7);
    box.showPopup();
    auto& menu = *box.getMenu();
    menu.advanceAnimation (menu.getAnimationStartMs() + 40.0);

    // Opening above, the last row sits at the bottom of the partial menu.
    const auto top = (float) (menu.getHeight() - menu.getFullHeight());
    EXPECT_EQ (menu.rowAt ({ 20.0f, top + 4.0f + 6.5f * 31.0f }), 6);
    EXPECT_EQ (menu.rowAt ({ 20.0f, (float) menu.getHeight() - 1.0f }), -1); // bottom padding
    // Points just outside the left and right edges hit no row; the right edge itself, x equal to
    // the width, is already outside.
    EXPECT_EQ (menu.rowAt ({ -1.0f, top + 4.0f + 6.5f * 31.0f }), -1);
    EXPECT_EQ (menu.rowAt ({ (float) menu.getWidth(), top + 4.0f + 6.5f * 31.0f }), -1);
}

// A handler returns true only for a key it used, which leaves other keys to the rest of the
// editor. The highlight is clamped at both ends and does not wrap round.
TEST_F (ChoiceTest, KeysMoveTheHighlightChooseAndClose)
{
    box.setBounds (690, 345, 135, 31);
    fill (4);
    using K = juce::KeyPress;
    const K up (K::upKey), down (K::downKey), enter (K::returnKey), escape (K::escapeKey);

    {
        SCOPED_TRACE ("nothing selected");
        box.setSelectedId (0, juce::dontSendNotification);
        auto& menu = openFully();
        EXPECT_FALSE (menu.keyPressed (enter)); // nothing highlighted
        // With nothing highlighted, up goes to the first row and not to the last.
        EXPECT_TRUE (menu.keyPressed (up));
        EXPECT_EQ (menu.getHighlightedIndex(), 0);
        // An arrow with shift, ctrl or alt held is not the menu's key: it is passed on and the
        // highlight stays.
        EXPECT_FALSE (menu.keyPressed (K (K::downKey, juce::ModifierKeys::shiftModifier, 0)));
        EXPECT_FALSE (menu.keyPressed (K (K::downKey, juce::ModifierKeys::ctrlModifier, 0)));
        EXPECT_FALSE (menu.keyPressed (K (K::downKey, juce::ModifierKeys::altModifier, 0)));
        EXPECT_FALSE (menu.keyPressed (K ('a')));
        EXPECT_EQ (menu.getHighlightedIndex(), 0);

        // From row 0 five steps would reach row 5; with four items the highlight stops at row 3,
        // and each extra press still counts as used.
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE (menu.keyPressed (down));

        EXPECT_EQ (menu.getHighlightedIndex(), 3); // stays at the last row
        EXPECT_TRUE (menu.keyPressed (enter));
        EXPECT_EQ (box.getSelectedId(), 4);
        EXPECT_TRUE (menu.isClosing());
        box.setVisible (false);
        box.setVisible (true);
    }
    {
        SCOPED_TRACE ("from the selected row");
        // Id 2 is row 1, where the highlight starts, so two steps down lead to row 3 and id 4.
        box.setSelectedId (2, juce::dontSendNotification);
        auto& menu = openFully();
        EXPECT_TRUE (menu.keyPressed (down));
        EXPECT_TRUE (menu.keyPressed (down));
        EXPECT_EQ (menu.getHighlightedIndex(), 3);
        EXPECT_TRUE (menu.keyPressed (enter));
        EXPECT_EQ (box.getSelectedId(), 4);
        box.setVisible (false);
        box.setVisible (true);
    }
    {
        SCOPED_TRACE ("escape");
        box.setSelectedId (2, juce::dontSendNotification);
        auto& menu = openFully();
        // Closes without choosing, although a row is highlighted.
        EXPECT_TRUE (menu.keyPressed (escape));
        EXPECT_TRUE (menu.isClosing());
        EXPECT_EQ (box.getSelectedId(), 2);
    }
}

TEST_F (ChoiceTest, HoverHighlightsTheRowUnderTheMouse)
{
    box.setBounds (400, 87, 200, 45);
    fill (6);
    auto& menu = openFully();
    const auto p = rowCentre (menu, 4);
    menu.mouseMove (mouseEvent (menu, p, {}, p));
    EXPECT_EQ (menu.getHighlightedIndex(), 4);

    // A move over another child of the panel reaches the menu as well.
    menu.mouseMove (mouseEvent (other, { 5.0f, 5.0f }, {}, { 5.0f, 5.0f }));
    EXPECT_EQ (menu.getHighlightedIndex(), -1);
    menu.mouseMove (mouseEvent (menu, p, {}, p));
    menu.mouseExit (mouseEvent (menu, { -2.0f, -2.0f }, {}, p));
    EXPECT_EQ (menu.getHighlightedIndex(), -1);
}

// The menu is not modal; it learns of presses elsewhere on the panel and closes itself.
TEST_F (ChoiceTest, PressOutsideTheMenuClosesItAndReopeningWorks)
{
    box.setBounds (400, 87, 200, 45);
    fill (6);
    auto& menu = openFully();
    const juce::Point<float> p (5.0f, 5.0f);
    menu.mouseDown (mouseEvent (other, p, leftButton, p));
    EXPECT_TRUE (menu.isClosing());

    // Asking again while it closes changes nothing.
    const auto counter = box.getPopupCounter();
    box.showPopup();
    EXPECT_EQ (box.getMenu(), &menu);
    EXPECT_EQ (box.getPopupCounter(), counter);

    // Both steps are needed before reopening: the animation's end posts the callback, and running
    // the queue removes the menu. Until then the box would ignore the request.
    menu.advanceAnimation (menu.getAnimationStartMs() + ChoiceMenu::animationMs);
    runPostedMessages();
    ASSERT_EQ (box.getMenu(), nullptr);

    auto& reopened = openFully();
    EXPECT_FALSE (reopened.isClosing());
    // Asking while open closes it.
    box.showPopup();
    EXPECT_TRUE (reopened.isClosing());
}

// The queued callback belongs to the first menu. Acting on whatever menu the box holds when it
// arrives would close the second one just after it opened.
TEST_F (ChoiceTest, LateCloseCallbackLeavesANewerMenuAlone)
{
    box.setBounds (400, 87, 200, 45);
    fill (6);
    auto& first = openFully();
    first.close();
    first.advanceAnimation (first.getAnimationStartMs() + ChoiceMenu::animationMs); // callback posted

    // Hidden with the callback still queued, then opened again.
    const auto counter = box.getPopupCounter();
    box.setVisible (false);
    EXPECT_EQ (box.getMenu(), nullptr);
    // Hiding moves the counter on by one, which sets the popup that just ended apart from the
    // next. The first menu must not be used after this point.
    EXPECT_EQ (box.getPopupCounter(), counter + 1);
    box.setVisible (true);
    auto& second = openFully();

    runPostedMessages();
    EXPECT_EQ (box.getMenu(), &second);
    EXPECT_EQ (second.getParentComponent(), &panel);
}

// The menu is the panel's child, so deleting the box does not remove it by the component tree
// alone; the box has to take it along. The panel goes from four children to two.
TEST_F (ChoiceTest, DeletingTheBoxTakesItsMenuAndLateCallbacksDoNothing)
{
    auto doomed = std::make_unique<DornChoice>();
    panel.addAndMakeVisible (*doomed);
    doomed->setBounds (400, 87, 200, 45);
    doomed->addItem ("One", 1);
    doomed->addItem ("Two", 2);
    doomed->showPopup();
    auto* menu = doomed->getMenu();
    ASSERT_NE (menu, nullptr);
    menu->close();
    menu->advanceAnimation (menu->getAnimationStartMs() + ChoiceMenu::animationMs); // callback posted

    const auto children = panel.getNumChildComponents();
    doomed.reset();
    EXPECT_EQ (panel.getNumChildComponents(), children - 2); // the box and its menu
    EXPECT_EQ (panel.findChildWithID ("pg-choice-menu"), nullptr);
    runPostedMessages(); // the late close callback finds no box and does nothing
    EXPECT_EQ (panel.getNumChildComponents(), children - 2);
}

// A request that cannot be met must leave neither a menu nor an active mark, since a box that
// still counts as active would not open on a later click.
TEST_F (ChoiceTest, BoxesThatCannotOpenShowNothingAndStayOpenable)
{
    box.setBounds (400, 87, 200, 45);

    {
        SCOPED_TRACE ("empty");
        fill (0);
        box.showPopup();
        EXPECT_EQ (box.getMenu(), nullptr);
    }
    {
        SCOPED_TRACE ("disabled parent");
        fill (3);
        // Disabling the panel disables the box with it, although the box's own flag stays on.
        panel.setEnabled (false);
        box.showPopup();
        EXPECT_EQ (box.getMenu(), nullptr);
        panel.setEnabled (true);
    }
    {
        SCOPED_TRACE ("not our look");
        juce::LookAndFeel_V4 plain;
        box.setLookAndFeel (&plain);
        box.showPopup();
        EXPECT_EQ (box.getMenu(), nullptr);
        // Detached before the plain look goes out of scope; the box then inherits the panel's look
        // again.
        box.setLookAndFeel (nullptr);
    }
    {
        SCOPED_TRACE ("no parent");
        DornChoice orphan;
        orphan.setLookAndFeel (&look);
        orphan.addItem ("One", 1);
        orphan.setBounds (0, 0, 100, 30);
        orphan.showPopup();
        EXPECT_EQ (orphan.getMenu(), nullptr);
        EXPECT_FALSE (orphan.isPopupActive());
        orphan.setLookAndFeel (nullptr);
    }

    // A click on a box that could not open marks it active first; the mark is
    // cleared so a later click opens it.
    fill (0);
    // A click is carried out through the message queue, so the result is read only after the
    // posted messages have run. The empty box comes first, then the same click with three items
    // has to open.
    box.mouseDown (mouseEvent (box, { 5.0f, 5.0f }, leftButton, { 5.0f, 5.0f }));
    box.mouseUp (mouseEvent (box, { 5.0f, 5.0f }, {}, { 5.0f, 5.0f }));
    runPostedMessages();
    EXPECT_FALSE (box.isPopupActive());
    fill (3);
    box.mouseDown (mouseEvent (box, { 5.0f, 5.0f }, leftButton, { 5.0f, 5.0f }));
    box.mouseUp (mouseEvent (box, { 5.0f, 5.0f }, {}, { 5.0f, 5.0f }));
    runPostedMessages();
    EXPECT_NE (box.getMenu(), nullptr);
}

// Paints into an off-screen image and checks single pixels where the colour is known, and text
// areas by searching for a colour, as glyph shapes depend on the fonts.
TEST_F (ChoiceTest, PaintsRowsSelectionAndHoverInEveryLanguage)
{
    box.setBounds (400, 87, 200, 45);
    box.clear();
    const juce::StringArray texts { "Presets", "Close", "Version", "About" };

    for (int i = 0; i < texts.size(); ++i)
        box.addItem (texts[i], i + 1);

    box.setSelectedId (2, juce::dontSendNotification);
    // From here on the name fill means this colour and hides the fixture's method, so the items
    // are added by hand above.
    const juce::Colour cyan (0xff64d8dfu), fill (0xff14181du), outline (0xff454c55u), hover (0xff282e35u);
    const juce::Colour selectedText (0xfff3f1ecu), otherText (0xffaeb5bdu);
    std::vector<juce::Image> images;

    for (auto language : { pg::ui::UiLanguage::english, pg::ui::UiLanguage::simplifiedChinese,
                           pg::ui::UiLanguage::japanese })
    {
        SCOPED_TRACE ((int) language);
        look.setLanguage (language);
        auto& menu = openFully();
        const auto p = rowCentre (menu, 3);
        menu.mouseMove (mouseEvent (menu, p, {}, p));
        ASSERT_EQ (menu.getBounds(), juce::Rectangle<int> (400, 136, 200, 4 * 45 + 8));

        juce::Image image (juce::Image::ARGB, menu.getWidth(), menu.getHeight(), true);
        {
            // The graphics context ends with this block, so drawing is complete before pixels are
            // read.
            juce::Graphics g (image);
            menu.paint (g);
        }

        // Row 1 (selected) spans y 49..94, row 3 (hovered) 139..184.
        // Read back from premultiplied pixels, so within one step per channel.
        const auto close = [] (juce::Colour a, juce::Colour b)
        {
            return std::abs (a.getAlpha() - b.getAlpha()) <= 1 && std::abs (a.getRed() - b.getRed()) <= 1
                   && std::abs (a.getGreen() - b.getGreen()) <= 1 && std::abs (a.getBlue() - b.getBlue()) <= 1;
        };
        EXPECT_TRUE (close (image.getPixelAt (100, 6), fill.withAlpha ((juce::uint8) 245)));
        EXPECT_TRUE (close (image.getPixelAt (100, 0), outline));
        EXPECT_TRUE (close (image.getPixelAt (0, 100), outline));
        // Row 1 starts at 4 + 45 = 49, so y 71 is its middle, where the bar and the dot are both
        // solid.
        EXPECT_EQ (image.getPixelAt (7, 71), cyan);                                 // selection bar
        EXPECT_EQ (image.getPixelAt (7, 51).getARGB(), image.getPixelAt (7, 6).getARGB()); // bar starts 5 px in
        EXPECT_EQ (image.getPixelAt (200 - 14, 49 + 22), cyan);                     // dot
        EXPECT_EQ (image.getPixelAt (10, 150), hover);
        // The hover fill is inset: at x 3 the hovered row looks the same as the plain first row.
        EXPECT_EQ (image.getPixelAt (3, 150).getARGB(), image.getPixelAt (3, 6).getARGB());

        const auto near = [] (juce::Colour target)
        {
            // The target is captured by value because the returned test outlives the call that
            // made it. Only opaque pixels within 7 steps per channel match, which picks out solid
            // glyph cores and skips blended edges.
            return [target] (juce::Colour c)
            {
                return c.getAlpha() == 255 && std::abs (c.getRed() - target.getRed()) < 8
                       && std::abs (c.getGreen() - target.getGreen()) < 8
                       && std::abs (c.getBlue() - target.getBlue()) < 8;
            };
        };
        // Both areas stay 3 px inside their rows and start at x 16, to the right of the selection
        // bar. The first row is neither selected nor hovered, so it must show only the ordinary
        // text colour.
        const juce::Rectangle<int> selectedRowText (16, 52, 168, 39), firstRowText (16, 7, 168, 39);
        EXPECT_TRUE (anyPixel (image, selectedRowText, near (selectedText)));
        EXPECT_FALSE (anyPixel (image, firstRowText, near (selectedText)));
        EXPECT_TRUE (anyPixel (image, firstRowText, near (otherText)));
        images.push_back (image);

        box.setVisible (false);
        box.setVisible (true);
    }

    // The item texts are translated when drawn: each language draws other glyphs.
    const juce::Rectangle<int> text (16, 7, 168, 39);
    // Compares only the first row's text area. That row has the same state in each image, so a
    // difference there comes from the text drawn.
    const auto differs = [&] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = text.getY(); y < text.getBottom(); ++y)
            for (int x = text.getX(); x < text.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;
        return false;
    };
    EXPECT_TRUE (differs (images[0], images[1]));
    EXPECT_TRUE (differs (images[0], images[2]));
    EXPECT_TRUE (differs (images[1], images[2]));
    look.setLanguage (pg::ui::UiLanguage::english);
}

} // namespace
