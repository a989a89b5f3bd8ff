/*
 * Checks custom-drawn buttons in two ways. The drawing tests render a button into an image and
 * compare pixels, rows or areas with expected colours, while setState and setToggleState imitate
 * hover, press and selection without a mouse. The pointer tests build mouse events by hand and
 * send them to an AboutButton inside a parent, which shows that it follows its own rules for
 * clicks and hover. The event helper reads a shared press position, so that has to be set before a
 * press is sent.
 */
#include "editor/DornLookAndFeel.h"
#include "editor/DrawnButtons.h"
#include "editor/EditorText.h"

#include "EditorTestSupport.h"

#include <vector>

namespace
{

using pg::test::anyPixel;
using pg::test::hasInk;
using pg::test::isRow;
using pg::test::snapshot;

class DrawnButtonTest : public pg::test::EditorTest
{
protected:
    pg::ui::DornLookAndFeel look;
};

// Caption pixels in textColour over a dark fill are redder than blue; mutedColour never is.
bool textTinted (juce::Colour c) { return c.getRed() > c.getBlue() + 2; }

TEST_F (DrawnButtonTest, NavigationButtonBarFillAndCaption)
{
    pg::ui::NavigationButton tab ("BASIC", &look);
    EXPECT_EQ (tab.getName(), "BASIC");
    tab.setSize (250, 30);

    const juce::Colour cyan (0xff64d8dfu), idle (0xff181c21u), line (0xff3b4149u);
    auto isCyan = [cyan] (juce::Colour c) { return c == cyan; };

    tab.setToggleState (true, juce::dontSendNotification);
    auto selected = snapshot (tab);
    EXPECT_TRUE (isRow (selected, 0, cyan));
    EXPECT_TRUE (isRow (selected, 1, cyan));
    // 30 / 14 is about 2.1, so the bar takes rows 0 and 1. Below it the outline runs down column
    // 0, and column 3 is already fill.
    EXPECT_EQ (selected.getPixelAt (0, 2), line);
    EXPECT_EQ (selected.getPixelAt (3, 2), idle);
    EXPECT_EQ (selected.getPixelAt (3, 27), idle);
    EXPECT_TRUE (isRow (selected, 29, line));
    EXPECT_TRUE (anyPixel (selected, { 5, 3, 240, 24 }, textTinted));

    tab.setToggleState (false, juce::dontSendNotification);
    auto unselected = snapshot (tab);
    EXPECT_FALSE (anyPixel (unselected, unselected.getBounds(), isCyan));
    EXPECT_TRUE (isRow (unselected, 0, line));
    EXPECT_EQ (unselected.getPixelAt (3, 1), idle);
    EXPECT_TRUE (hasInk (unselected, { 5, 3, 240, 24 }));
    // Fill and outline have blue values of 0x21 and 0x49, so a value above 0x60 can come only from
    // the caption.
    EXPECT_TRUE (anyPixel (unselected, { 5, 3, 240, 24 }, [] (juce::Colour c) { return c.getBlue() > 0x60; }));
    EXPECT_FALSE (anyPixel (unselected, { 5, 3, 240, 24 }, textTinted));

    // Hover and press lighten the fill in two steps. The state goes back to normal afterwards
    // because the tall image below is compared with the idle fill.
    tab.setState (juce::Button::buttonOver);
    EXPECT_EQ (snapshot (tab).getPixelAt (3, 3).getARGB(), 0xff25282du);
    tab.setState (juce::Button::buttonDown);
    EXPECT_EQ (snapshot (tab).getPixelAt (3, 3).getARGB(), 0xff2d3035u);
    tab.setState (juce::Button::buttonNormal);

    // 56 px high: a 4 px bar (56 / 14).
    tab.setToggleState (true, juce::dontSendNotification);
    tab.setSize (250, 56);
    auto tall = snapshot (tab);
    EXPECT_TRUE (isRow (tall, 3, cyan));
    EXPECT_EQ (tall.getPixelAt (3, 4), idle);
}

TEST_F (DrawnButtonTest, NavigationCaptionFitsWithinItsMargins)
{
    pg::ui::NavigationButton tab ("PERFORMANCE AND A GREAT DEAL MORE", &look);
    tab.setSize (80, 30);

    const auto image = snapshot (tab);
    // Red above 0x50 picks out the caption: the fill has 0x18 and the outline 0x3b. The margins
    // leave 80 - 2 * 5 = 70 px for it.
    auto bright = [] (juce::Colour c) { return c.getRed() > 0x50; };
    EXPECT_TRUE (anyPixel (image, { 5, 3, 70, 24 }, bright));
    EXPECT_FALSE (anyPixel (image, { 1, 2, 4, 26 }, bright));
    EXPECT_FALSE (anyPixel (image, { 75, 2, 4, 26 }, bright));
}

TEST_F (DrawnButtonTest, SectionTabUnderlineAndHover)
{
    pg::ui::SectionTab tab ("Drive", &look);
    EXPECT_EQ (tab.getName(), "Drive");
    EXPECT_EQ (tab.style, &look);
    tab.setSize (157, 37);

    const juce::Colour cyan (0xff64d8dfu), line (0xff3b4149u), hover (0xff272e35u);

    tab.setToggleState (true, juce::dontSendNotification);
    auto selected = snapshot (tab);
    EXPECT_TRUE (isRow (selected, 35, cyan));
    EXPECT_TRUE (isRow (selected, 36, cyan));
    EXPECT_EQ (selected.getPixelAt (2, 34).getAlpha(), 0); // no fill unless hovered
    EXPECT_TRUE (anyPixel (selected, { 0, 0, 157, 31 }, textTinted));

    tab.setToggleState (false, juce::dontSendNotification);
    auto unselected = snapshot (tab);
    EXPECT_TRUE (isRow (unselected, 35, line));
    EXPECT_TRUE (isRow (unselected, 36, line));
    EXPECT_TRUE (hasInk (unselected, { 0, 0, 157, 31 }));
    EXPECT_FALSE (anyPixel (unselected, { 0, 0, 157, 31 }, textTinted));

    tab.setState (juce::Button::buttonOver);
    auto hovered = snapshot (tab);
    EXPECT_EQ (hovered.getPixelAt (2, 2), hover);
    EXPECT_EQ (hovered.getPixelAt (2, 34), hover);
    EXPECT_TRUE (isRow (hovered, 36, line));
    tab.setState (juce::Button::buttonNormal);

    tab.setSize (157, 18);
    auto low = snapshot (tab);
    EXPECT_TRUE (isRow (low, 17, line));
    // This fails only if row 16 is a second full row in the line colour; other ink there is
    // allowed.
    EXPECT_FALSE (hasInk (low, { 0, 16, 157, 1 }) && isRow (low, 16, line));
}

TEST_F (DrawnButtonTest, ModelArrowIsATriangleWithoutBackground)
{
    const juce::Colour text (0xfff3f1ecu), cyan (0xff64d8dfu);

    // Direction 1 points right and 0 left. For direction 1 the tip is at x = 26 and the base at x
    // = 14, so 17 and 23 lie inside, 27 beyond the tip and 12 behind the base.
    struct Case { std::uint8_t direction; juce::Point<int> inside, nearTip, beyondTip, behindBase; };
    // 40 x 45: centre (20, 22.5), tip 6 px to the pointing side, base 6 px to the other.
    const Case cases[] = {
        { 1, { 17, 22 }, { 23, 22 }, { 27, 22 }, { 12, 22 } },
        { 0, { 22, 22 }, { 16, 22 }, { 12, 22 }, { 27, 22 } },
    };

    for (const auto& c : cases)
    {
        pg::ui::ModelArrow arrow (c.direction);
        EXPECT_EQ (arrow.direction, c.direction);
        EXPECT_TRUE (arrow.getButtonText().isEmpty());
        arrow.setSize (40, 45);

        auto idle = snapshot (arrow);
        EXPECT_EQ (idle.getPixelAt (c.inside.x, c.inside.y), text);
        EXPECT_GT (idle.getPixelAt (c.nearTip.x, c.nearTip.y).getAlpha(), 0);
        EXPECT_EQ (idle.getPixelAt (c.beyondTip.x, c.beyondTip.y).getAlpha(), 0);
        EXPECT_EQ (idle.getPixelAt (c.behindBase.x, c.behindBase.y).getAlpha(), 0);
        EXPECT_EQ (idle.getPixelAt (c.inside.x, 14).getAlpha(), 0); // above the base's top at 15.5
        EXPECT_EQ (idle.getPixelAt (2, 2).getAlpha(), 0);

        arrow.setState (juce::Button::buttonOver);
        EXPECT_EQ (snapshot (arrow).getPixelAt (c.inside.x, c.inside.y), cyan);
    }
}

TEST_F (DrawnButtonTest, AboutButtonDrawsNothing)
{
    pg::ui::AboutButton about ("About");
    EXPECT_EQ (about.getName(), "About");
    EXPECT_EQ (about.getButtonText(), "About");
    EXPECT_FALSE (about.isHovered());
    about.setSize (259, 58);

    for (auto state : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
    {
        about.setState (state);
        const auto image = snapshot (about);
        EXPECT_FALSE (hasInk (image, image.getBounds()));
    }
}

//==============================================================================
// Pointer events for an AboutButton on an enabled parent, sent straight to the button.
class AboutClicks : public DrawnButtonTest
{
protected:
    // Event positions are relative to the button, so its area runs from 0 to 100 and from 0 to 40,
    // wherever it sits in the parent.
    void SetUp() override
    {
        DrawnButtonTest::SetUp();
        parent.setSize (400, 100);
        parent.addAndMakeVisible (about);
        about.setBounds (10, 10, 100, 40);
        about.onClick = [this] { ++clicks; };
    }

    // The method is const but MouseEvent takes non-const components, hence the casts. Each event
    // reports downPosition as the place of the press, so a test that sends mouseDown itself sets
    // it first.
    juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys mods, bool dragged = false) const
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 const_cast<pg::ui::AboutButton*> (&about), const_cast<pg::ui::AboutButton*> (&about),
                                 now, downPosition, now, 1, dragged);
    }

    // A press at from, drags through path (reported as framework drags when dragged is
    // set) and a release at to.
    void press (juce::Point<float> from, std::vector<juce::Point<float>> path, juce::Point<float> to,
                juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier, bool dragged = false)
    {
        downPosition = from;
        about.mouseDown (event (from, buttons));

        for (auto p : path)
        {
            // Leaving the button sends an exit ahead of the drag. Points on the right or lower
            // edge already count as outside.
            if (! about.getLocalBounds().toFloat().contains (p))
                about.mouseExit (event (p, buttons, dragged));

            about.mouseDrag (event (p, buttons, dragged));
        }

        // The release carries no button flags, so the button has to remember from the press which
        // ones were down.
        about.mouseUp (event (to, juce::ModifierKeys(), dragged));
    }

    // Declared before the button, so the button is destroyed first and can still detach itself
    // from a living parent.
    juce::Component parent;
    pg::ui::AboutButton about { "About" };
    juce::Point<float> downPosition;
    int clicks = 0;
};

TEST_F (AboutClicks, OnlyAPlainLeftPressReleasedInPlaceClicks)
{
    using P = juce::Point<float>;

    struct Case
    {
        const char* what;
        P from;
        std::vector<P> path;
        P to;
        int buttons;
        bool frameworkDrag;
        int expectedClicks;
    };

    const int left = juce::ModifierKeys::leftButtonModifier;
    // A click needs every point closer than 6 px to the press: the wobble ends (4, 2) away, about
    // 4.5 px, and counts, as does 5.9, but 6 does not. Two rows stay within that distance and fail
    // for leaving the button: x = -1 is 3 px away, and x = 100 is 2 px away but just past the
    // width.
    const Case cases[] = {
        { "release at the press point", { 50, 20 }, {}, { 50, 20 }, left, false, 1 },
        { "a small wobble", { 50, 20 }, { { 53, 22 } }, { 54, 22 }, left, false, 1 },
        { "release 6 px away", { 50, 20 }, {}, { 56, 20 }, left, false, 0 },
        { "release 5.9 px away", { 50, 20 }, {}, { 55.9f, 20 }, left, false, 1 },
        { "dragged 6 px and back", { 50, 20 }, { { 50, 26 } }, { 50, 20 }, left, false, 0 },
        { "dragged out and back in", { 2, 20 }, { { -1, 20 } }, { 2, 20 }, left, false, 0 },
        { "framework reports a drag", { 50, 20 }, { { 51, 20 } }, { 50, 20 }, left, true, 0 },
        { "release outside", { 98, 20 }, {}, { 100, 20 }, left, false, 0 },
        { "right button", { 50, 20 }, {}, { 50, 20 }, juce::ModifierKeys::rightButtonModifier, false, 0 },
        { "left with right", { 50, 20 }, {}, { 50, 20 }, left | juce::ModifierKeys::rightButtonModifier, false, 0 },
        { "left with middle", { 50, 20 }, {}, { 50, 20 }, left | juce::ModifierKeys::middleButtonModifier, false, 0 },
    };

    for (const auto& c : cases)
    {
        clicks = 0;
        press (c.from, c.path, c.to, juce::ModifierKeys (c.buttons), c.frameworkDrag);
        EXPECT_EQ (clicks, c.expectedClicks) << c.what;
    }

    // A moved press does not spoil the next one.
    clicks = 0;
    // This press moves 10 px and does not count. If its movement were still remembered, the next
    // one would fail too and clicks would stay 0.
    press ({ 50, 20 }, { { 50, 30 } }, { 50, 30 });
    press ({ 50, 20 }, {}, { 50, 20 });
    EXPECT_EQ (clicks, 1);
}

TEST_F (AboutClicks, ClicksBypassTheButtonsOwnMachinery)
{
    struct Listener : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override { ++clicked; }
        void buttonStateChanged (juce::Button*) override { ++stateChanges; }
        int clicked = 0, stateChanges = 0;
    } listener;

    about.addListener (&listener);
    // With this setting an ordinary JUCE click flips the toggle state, so an unchanged state shows
    // that the click took another path.
    about.setClickingTogglesState (true);
    press ({ 50, 20 }, {}, { 50, 20 });
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (listener.clicked, 0);
    EXPECT_EQ (listener.stateChanges, 0);
    EXPECT_FALSE (about.getToggleState());
    EXPECT_EQ (about.getState(), juce::Button::buttonNormal);

    // Without a handler a click does nothing.
    about.onClick = nullptr;
    // Calling an empty std::function throws, so the button has to test onClick before it calls it.
    press ({ 50, 20 }, {}, { 50, 20 });
    // The listener is a local that dies before the button, which must not keep a pointer to it.
    about.removeListener (&listener);
}

TEST_F (AboutClicks, DisabledButtonOrParentNeverClicks)
{
    about.setEnabled (false);
    press ({ 50, 20 }, {}, { 50, 20 });
    EXPECT_EQ (clicks, 0);

    about.setEnabled (true);
    // JUCE counts a component as enabled only if its parents are too, so the button's own flag can
    // stay set here.
    parent.setEnabled (false);
    press ({ 50, 20 }, {}, { 50, 20 });
    EXPECT_EQ (clicks, 0);

    parent.setEnabled (true);
    press ({ 50, 20 }, {}, { 50, 20 });
    EXPECT_EQ (clicks, 1);

    // Disabled between press and release: no click either.
    downPosition = { 50, 20 };
    // The press helper would send both halves at once, so they are sent singly to disable the
    // button in between. The expected 1 is left from the press above.
    about.mouseDown (event ({ 50, 20 }, juce::ModifierKeys::leftButtonModifier));
    about.setEnabled (false);
    about.mouseUp (event ({ 50, 20 }, {}));
    EXPECT_EQ (clicks, 1);
}

TEST_F (AboutClicks, HoverFollowsThePointerAndReturnDoesNotClick)
{
    // Hover follows the position, not just the kind of event: a move at x = 100 ends it, and a
    // move back inside restores it without an enter.
    about.mouseEnter (event ({ 5, 5 }, {}));
    EXPECT_TRUE (about.isHovered());
    about.mouseMove (event ({ 100, 5 }, {})); // x = w is outside
    EXPECT_FALSE (about.isHovered());
    about.mouseMove (event ({ 99.5f, 39.5f }, {}));
    EXPECT_TRUE (about.isHovered());
    about.mouseExit (event ({ 120, 5 }, {}));
    EXPECT_FALSE (about.isHovered());

    // The button's own click machinery stays out of it.
    EXPECT_FALSE (about.getWantsKeyboardFocus());
    EXPECT_EQ (about.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

// Records the repaints that reach a component: a component with a cached image
// hands every repaint of itself (whole) or of a child (an area) to that image.
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    // Returning true lets the repaint travel on to the parent; false would stop it at this
    // component.
    bool invalidateAll() override { ++whole; return true; }
    // A child's repaint arrives here as an area, so it leaves whole unchanged. That keeps it apart
    // from a repaint of the component itself.
    bool invalidate (const juce::Rectangle<int>&) override { ++areas; return true; }
    void releaseResources() override {}

    int whole = 0, areas = 0;
};

TEST_F (AboutClicks, HoverChangesRepaintTheButtonAndTheWholeParentOncePerChange)
{
    // A new component starts invisible, and JUCE drops the repaints of an invisible one, so the
    // parent's counter would stay at 0.
    parent.setVisible (true);
    auto* parentRepaints = new RepaintCounter();
    auto* buttonRepaints = new RepaintCounter();
    // The component takes ownership of the image. The raw pointers stay valid until
    // setCachedComponentImage (nullptr) deletes the counters at the end.
    parent.setCachedComponentImage (parentRepaints);
    about.setCachedComponentImage (buttonRepaints);

    auto repaintsAfter = [&] (auto&& action)
    {
        *parentRepaints = {};
        *buttonRepaints = {};
        action();
        return std::pair { parentRepaints->whole, buttonRepaints->whole };
    };

    using Counts = std::pair<int, int>;
    // Entering changes the hover state once and repaints both in full. The parent's count needs a
    // repaint call on the parent itself, since the button's own would reach it as an area.
    EXPECT_EQ (repaintsAfter ([&] { about.mouseEnter (event ({ 5, 5 }, {})); }), Counts (1, 1));
    EXPECT_EQ (repaintsAfter ([&] { about.mouseMove (event ({ 30, 20 }, {})); about.mouseMove (event ({ 60, 20 }, {})); }),
               Counts (0, 0));
    EXPECT_EQ (repaintsAfter ([&] { about.mouseExit (event ({ 150, 20 }, {})); }), Counts (1, 1));
    // The pointer is already outside, so neither event changes the hover state.
    EXPECT_EQ (repaintsAfter ([&] { about.mouseMove (event ({ 150, 20 }, {})); about.mouseExit (event ({ 150, 20 }, {})); }),
               Counts (0, 0));

    // A press and release in place leave the pointer inside: one change on the press only.
    EXPECT_EQ (repaintsAfter ([&] { press ({ 50, 20 }, {}, { 50, 20 }); }), Counts (1, 1));
    EXPECT_EQ (clicks, 1);

    parent.setCachedComponentImage (nullptr);
    about.setCachedComponentImage (nullptr);
}

} // namespace
