/*
 * Shows a list of items as an animated child component, and reports the chosen row through a
 * callback. showFor works out the geometry once and starts the opening; from then on a timer
 * drives advanceAnimation, which derives height, position and opacity from one value, openness.
 * Keyboard, mouse and focus events change the highlight, choose a row or call close, which runs
 * the same animation backwards. Painting and hit testing both take their origin from topOfRows, so
 * they agree while the menu is only partly open.
 */
#include "editor/ChoiceMenu.h"

#include "editor/DornChoice.h"
#include "editor/EditorText.h"

#include <cmath>

namespace pg::ui
{

namespace
{
const juce::Colour menuFill (0xf514181du);
const juce::Colour menuOutline (0xff454c55u);
const juce::Colour highlightFill (0xff282e35u);
const juce::Colour selectionMark (0xff64d8dfu);
const juce::Colour selectedText (0xfff3f1ecu);
const juce::Colour itemText (0xffaeb5bdu);

constexpr int padding = 4; // above the first row and below the last
constexpr int gapToBox = 4;

// The right and bottom edges count as outside. The test uses unrounded coordinates, so a point at
// y -0.4 is outside although it would round to 0.
bool isInside (const juce::Component& c, juce::Point<float> p)
{
    return p.x >= 0.0f && p.x < (float) c.getWidth() && p.y >= 0.0f && p.y < (float) c.getHeight();
}
} // namespace

ChoiceMenu::ChoiceMenu (Style& s, juce::StringArray itemTexts, std::function<void (int)> itemChosen,
                        std::function<void()> closed, int selected)
    : style (s),
      items (std::move (itemTexts)),
      onItemChosen (std::move (itemChosen)),
      onClosed (std::move (closed)),
      selectedIndex (selected)
{
    setName ("Choice menu");
    setComponentID ("pg-choice-menu");
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setVisible (false);
}

// host is a SafePointer and is null if the parent was deleted first; otherwise the listener must
// be removed, or the parent would keep a dangling pointer to the menu.
ChoiceMenu::~ChoiceMenu()
{
    stopTimer();

    if (host != nullptr)
        host->removeMouseListener (this);
}

void ChoiceMenu::showFor (DornChoice& box)
{
    host = box.getParentComponent();

    if (host == nullptr)
        return;

    // All placement is done in the parent's coordinates, since the menu becomes a sibling of the
    // box.
    comboBounds = host->getLocalArea (&box, box.getLocalBounds());
    // Rows are as tall as the box but at least 27. A 31-high box with 8 items gives a full height
    // of 31 * 8 + 2 * 4 = 256; an empty list still gets the height of one row.
    rowHeight = juce::jmax (27, box.getHeight());
    menuWidth = juce::jmax (118, comboBounds.getWidth());
    fullHeight = rowHeight * juce::jmax (1, numRows()) + 2 * padding;

    // Above when it fits there, below when it fits only there, above again
    // when it fits on neither side.
    opensAbove = comboBounds.getY() - gapToBox >= fullHeight;

    if (! opensAbove && comboBounds.getBottom() + gapToBox + fullHeight > host->getHeight())
        opensAbove = true;

    // Keeps the menu inside the parent's width. The inner jmax covers a parent narrower than the
    // menu: the upper limit would be negative there, and jlimit needs its limits in order.
    menuX = juce::jlimit (0, juce::jmax (0, host->getWidth() - menuWidth), comboBounds.getX());

    host->addAndMakeVisible (this);
    // Presses anywhere in the host reach the menu, so one outside closes it.
    host->addMouseListener (this, true);
    // Raises the menu without taking focus. Focus is taken below, and only when the menu is really
    // on screen, as grabKeyboardFocus expects.
    toFront (false);
    openness = 0.0f;
    startAnimation (false);

    if (isShowing())
        grabKeyboardFocus();
}

// May be called many times for one closing, for instance by an outside press and then by the loss
// of focus. The guard keeps later calls from restarting the animation.
void ChoiceMenu::close()
{
    if (! closing)
        startAnimation (true);
}

void ChoiceMenu::startAnimation (bool shouldClose)
{
    // A close during the opening starts from the current openness, so the
    // menu shrinks back from wherever it was.
    animationStartValue = openness;
    closing = shouldClose;
    animationStartMs = juce::Time::getMillisecondCounterHiRes();
    startTimer (timerIntervalMs);
    // Takes the first step at once with no time elapsed, so bounds and opacity are right before
    // the first timer tick.
    advanceAnimation (animationStartMs);
}

void ChoiceMenu::timerCallback() { advanceAnimation (juce::Time::getMillisecondCounterHiRes()); }

// The position depends on the clock and not on the number of ticks, so late ticks do not lengthen
// the animation. The cubic curve starts fast and ends slowly: opening from 0, after 75 of 150 ms p
// is 0.5 and eased is 0.875, so a full height of 256 gives 224.
void ChoiceMenu::advanceAnimation (double nowMs)
{
    const auto p = (float) juce::jlimit (0.0, 1.0, (nowMs - animationStartMs) / animationMs);
    const auto eased = 1.0f - std::pow (1.0f - p, 3.0f);
    const auto target = closing ? 0.0f : 1.0f;
    openness = animationStartValue + (target - animationStartValue) * eased;

    const auto h = juce::jmax (1, juce::roundToInt ((float) fullHeight * openness));
    // Above the box, y moves up as h grows, which holds the bottom edge at a fixed gap from the
    // box. Below it, the top edge stays fixed.
    const auto y = opensAbove ? comboBounds.getY() - h - gapToBox : comboBounds.getBottom() + gapToBox;
    setBounds (menuX, y, menuWidth, h);

    // Opacity runs from 0.45 to 1 with openness and is rounded to one of 256 levels.
    const auto alpha8 = juce::jlimit (0, 255, juce::roundToInt ((0.45f + 0.55f * openness) * 255.0f));
    setAlpha ((float) alpha8 / 255.0f);
    repaint();

    if (p >= 1.0f)
    {
        stopTimer();

        if (closing)
        {
            // Hiding can take the focus away and so call close again; closing is still true then,
            // so nothing restarts.
            setVisible (false);
            // The owner deletes the menu from this posted call, never the menu itself.
            juce::MessageManager::callAsync (onClosed);
        }
    }
}

// A menu above the box is uncovered from its last row upwards: at a height of 64 out of 256 the
// rows start at -192, and only the bottom 64 units show.
int ChoiceMenu::topOfRows() const noexcept { return opensAbove ? getHeight() - fullHeight : 0; }

int ChoiceMenu::rowAt (juce::Point<float> position) const
{
    if (! isInside (*this, position))
        return -1;

    // With 31-high rows and the menu open below, y 40 gives 40 - 0 - 4 = 36, which is row 1.
    const auto d = juce::roundToInt (position.y) - topOfRows() - padding;

    // Needed before the division: integer division rounds towards zero, so a point in the top
    // padding would otherwise count as row 0.
    if (d < 0)
        return -1;

    const auto row = d / juce::jmax (1, rowHeight);
    // A point in the bottom padding divides to numRows() and is refused here.
    return row < numRows() ? row : -1;
}

void ChoiceMenu::paint (juce::Graphics& g)
{
    const auto top = topOfRows();
    const auto width = (float) getWidth();
    // The frame always has the full height; the component's smaller bounds clip it during the
    // animation.
    const juce::Rectangle<float> frame (0.5f, (float) top + 0.5f, width - 1.0f, (float) fullHeight - 1.0f);

    g.setColour (menuFill);
    g.fillRoundedRectangle (frame, 4.0f);
    g.setColour (menuOutline);
    g.drawRoundedRectangle (frame, 4.0f, 1.0f);

    const auto font = style.getFont (regularFont, menuRowFontSize ((float) rowHeight));

    for (int i = 0; i < numRows(); ++i)
    {
        const auto rowY = top + padding + i * rowHeight;
        const auto isSelected = i == selectedIndex;

        if (i == highlightedIndex)
        {
            g.setColour (highlightFill);
            g.fillRoundedRectangle (5.0f, (float) rowY + 1.0f, juce::jmax (0.0f, width - 10.0f),
                                    (float) juce::jmax (0, rowHeight - 2), 2.5f);
        }

        if (isSelected)
        {
            g.setColour (selectionMark);
            g.fillRoundedRectangle (6.0f, (float) rowY + 5.0f, 2.5f, (float) (rowHeight - 10), 1.2f);
        }

        const juce::Rectangle<float> textArea (16.0f, (float) rowY + 3.0f, juce::jmax (0.0f, width - 32.0f),
                                               (float) juce::jmax (0, rowHeight - 6));
        // Items are stored untranslated and translated at each paint, so the indices never depend
        // on the language.
        drawFittedLineOfText (g, style.translate (items[i]), textArea, font, isSelected ? selectedText : itemText,
                              juce::Justification::centredLeft, 0.82f);

        if (isSelected)
        {
            g.setColour (selectionMark);
            g.fillEllipse (width - 16.5f, (float) (rowY + rowHeight / 2) - 2.5f, 5.0f, 5.0f);
        }
    }
}

bool ChoiceMenu::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Returning false leaves combinations with Shift, Ctrl or Alt to other key handlers.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        close();
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::downKey))
    {
        // Without a highlight the arrows start from the selected row: with row 2 selected, Down
        // highlights row 3. The limits stop at the ends without wrapping, and with nothing
        // selected (-1) both arrows land on row 0.
        const auto from = highlightedIndex >= 0 ? highlightedIndex : selectedIndex;
        const auto step = key.isKeyCode (juce::KeyPress::upKey) ? -1 : 1;
        highlightedIndex = juce::jlimit (0, juce::jmax (0, numRows() - 1), from + step);
        repaint();
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        // With no row highlighted, Return is not consumed and the menu stays open.
        if (highlightedIndex < 0 || highlightedIndex >= numRows())
            return false;

        selectedIndex = highlightedIndex;

        if (onItemChosen)
            onItemChosen (selectedIndex);

        close();
        return true;
    }

    return false;
}

void ChoiceMenu::focusLost (FocusChangeType) { close(); }

// Events come from the menu and, as a listener of the host, from every
// component in it (the menu's own events arrive both ways), so each handler
// converts to menu coordinates and gives the same result when run twice.
void ChoiceMenu::mouseMove (const juce::MouseEvent& e)
{
    const auto row = rowAt (e.getEventRelativeTo (this).position);

    if (row != highlightedIndex)
    {
        highlightedIndex = row;
        repaint();
    }
}

void ChoiceMenu::mouseExit (const juce::MouseEvent&)
{
    highlightedIndex = -1;
    repaint();
}

void ChoiceMenu::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo (this).position;

    if (! isInside (*this, position))
    {
        close();
        return;
    }

    pressPosition = position;
    pressMoved = false;
    // Only a press of the left button alone can lead to a choice.
    pressed = e.mods.isLeftButtonDown() && ! e.mods.isRightButtonDown();
}

void ChoiceMenu::mouseDrag (const juce::MouseEvent& e)
{
    if (! pressed)
        return;

    // Once set, pressMoved stays set until the next press, so dragging away and back does not
    // count as a click.
    if (e.mouseWasDraggedSinceMouseDown()
        || e.getEventRelativeTo (this).position.getDistanceFrom (pressPosition) >= dragThreshold)
        pressMoved = true;
}

void ChoiceMenu::mouseUp (const juce::MouseEvent& e)
{
    // pressed is cleared before anything else, so the second delivery of the same release stops at
    // the check below and the item is chosen once.
    const auto wasPressed = pressed;
    pressed = false;

    // Rows still move early in the opening, so a release counts only from an openness of 0.92,
    // about 85 ms after the start.
    if (closing || openness < clickableOpenness || ! wasPressed || pressMoved || e.mouseWasDraggedSinceMouseDown())
        return;

    const auto row = rowAt (e.getEventRelativeTo (this).position);

    if (row < 0)
        return;

    selectedIndex = row;

    if (onItemChosen)
        onItemChosen (row);

    close();
}

} // namespace pg::ui
