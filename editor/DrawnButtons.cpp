/*
 * Implements four buttons that draw themselves or leave the drawing to their parent. The first
 * handles the mouse on its own: a press records its position, movement can only disqualify it, and
 * the release decides whether onClick runs. The other three keep the framework's click handling
 * and replace only the painting. Both tab classes read their selection from the toggle state and
 * translate their name at each paint, so the name has to stay in English.
 */
#include "editor/DrawnButtons.h"

#include "editor/EditorPalette.h"
#include "editor/EditorText.h"

#include <cmath>

namespace pg::ui
{
namespace
{

// A press that travels this far is a drag, not a click.
constexpr float dragDistance = 6.0f;

} // namespace

//==============================================================================
AboutButton::AboutButton (const juce::String& caption) : juce::TextButton (caption)
{
    setName (caption);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // Return on a focused button would click through the framework, past the press rule.
    setWantsKeyboardFocus (false);
}

// The right and bottom edges are outside: at a width of 100, x = 99.9 is inside and x = 100 is
// not.
bool AboutButton::isInside (juce::Point<float> position) const
{
    return position.x >= 0.0f && position.x < (float) getWidth() && position.y >= 0.0f && position.y < (float) getHeight();
}

bool AboutButton::isEnabledHere() const
{
    const auto* parent = getParentComponent();
    return isEnabled() && (parent == nullptr || parent->isEnabled());
}

// Any one of three signs is enough: the framework's own drag flag, the distance from the press, or
// a position outside the button. A shift of 4 by 5 px is about 6.4 px and counts as movement.
bool AboutButton::hasMovedFromPress (const juce::MouseEvent& e) const
{
    return e.mouseWasDraggedSinceMouseDown() || e.position.getDistanceFrom (pressPosition) >= dragDistance
        || ! isInside (e.position);
}

void AboutButton::setHovered (bool newHovered)
{
    // Mouse moves arrive continuously; without this check each one would repaint both the button
    // and its parent.
    if (hovered == newHovered)
        return;

    hovered = newHovered;
    repaint();

    // The panel paints the hover strip under the button.
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void AboutButton::mouseMove (const juce::MouseEvent& e) { setHovered (isInside (e.position)); }

void AboutButton::mouseEnter (const juce::MouseEvent& e) { setHovered (isInside (e.position)); }

void AboutButton::mouseExit (const juce::MouseEvent&)
{
    // Leaving the button spoils the press for good, even if the pointer comes back before the
    // release.
    if (pressed)
        pressMoved = true;

    setHovered (false);
}

// The base class handler is deliberately not called in any of these mouse methods, because it
// would start the framework's own click handling.
void AboutButton::mouseDown (const juce::MouseEvent& e)
{
    pressPosition = e.position;
    pressMoved = false;
    setHovered (isInside (e.position));

    const auto& mods = e.mods;
    const bool leftOnly = mods.isLeftButtonDown() && ! mods.isRightButtonDown() && ! mods.isMiddleButtonDown();
    // Reads the hover state set just above, so that call has to come first. Another button held
    // together with the left one prevents the click.
    pressed = isEnabledHere() && hovered && leftOnly;
}

void AboutButton::mouseDrag (const juce::MouseEvent& e)
{
    // The flag is set here and cleared only by the next press, so dragging away and back does not
    // restore the click.
    if (hasMovedFromPress (e))
        pressMoved = true;

    setHovered (isInside (e.position));
}

void AboutButton::mouseUp (const juce::MouseEvent& e)
{
    // Worked out before the pressed flag is cleared below. The release position is tested again,
    // since the last movement may not have produced a drag event.
    const bool click = pressed && ! pressMoved && ! hasMovedFromPress (e);

    pressed = false;
    setHovered (isInside (e.position));

    // The enabled state is checked again because it can change while the button is held. The
    // callback comes last, so no member is touched after it.
    if (click && isEnabledHere() && onClick != nullptr)
        onClick();
}

void AboutButton::paintButton (juce::Graphics&, bool, bool) {}

//==============================================================================
ModelArrow::ModelArrow (std::uint8_t newDirection) : juce::TextButton (juce::String()), direction (newDirection)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// The triangle has a fixed size, 12 px wide and 14 px high, around the centre. For a 40 px wide
// button, direction 1 puts the tip at x = 26 and the base at x = 14; any other direction mirrors
// this.
void ModelArrow::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const float cx = (float) getWidth() * 0.5f;
    const float cy = (float) getHeight() * 0.5f;
    const bool next = direction == 1;
    const float tipX = next ? cx + 6.0f : cx - 6.0f;
    const float baseX = next ? cx - 6.0f : cx + 6.0f;

    juce::Path triangle;
    triangle.addTriangle (tipX, cy, baseX, cy - 7.0f, baseX, cy + 7.0f);

    g.setColour (highlighted ? cyanColour : textColour);
    g.fillPath (triangle);
}

//==============================================================================
SectionTab::SectionTab (const juce::String& caption, Style* newStyle) : juce::Button (caption), style (newStyle)
{
    setButtonText (caption);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SectionTab::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const int w = getWidth(), h = getHeight();
    // Sizes are relative to a height of 37 px. At 74 px the scale is 2, giving a 26 px font and a
    // 4 px underline.
    const float s = (float) h / 37.0f;
    const bool selected = getToggleState();

    if (highlighted)
        g.fillAll (juce::Colour (0xff272e35u));

    if (style != nullptr)
        drawLineOfText (g, style->translate (getName()), { 0.0f, 0.0f, (float) w, (float) juce::jmax (0, h - 6) },
                        style->getFont (regularFont, 13.0f * s), selected ? textColour : mutedColour,
                        juce::Justification::centred, true);

    // The minimum keeps the underline visible on very low tabs: at a height of 9 px the scaled
    // thickness would round to 0.
    const int t = juce::jmax (1, juce::roundToInt (2.0f * s));
    g.setColour (selected ? cyanColour : lineColour);
    g.fillRect (0, h - t, w, t);
}

//==============================================================================
NavigationButton::NavigationButton (const juce::String& caption, Style* newStyle) : juce::TextButton (caption), style (newStyle)
{
    setName (caption);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void NavigationButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const int w = getWidth(), h = getHeight();
    const bool selected = getToggleState();

    // Pressed takes precedence over highlighted, as a button under the pointer is usually both.
    g.fillAll (down ? juce::Colour (0xff2d3035u) : highlighted ? juce::Colour (0xff25282du) : juce::Colour (0xff181c21u));

    g.setColour (lineColour);
    g.drawRect (0, 0, w, h, 1);

    if (selected)
    {
        g.setColour (cyanColour);
        // Integer division: 42 px of height gives a 3 px bar, and anything below that gives the
        // minimum of 2 px.
        g.fillRect (0, 0, w, juce::jmax (2, h / 14));
    }

    if (style == nullptr)
        return;

    // Setting the bold flag would drop the embedded regular face, so the
    // selected caption takes the medium face, the heavier one of the set.
    const float size = navigationFontSize ((float) h);
    const juce::Font font = selected ? style->getFont (mediumFont, size) : style->getFont (regularFont, size);

    // A caption may be squeezed to three quarters of its width before it is cut, which leaves room
    // for longer translations.
    drawFittedLineOfText (g, style->translate (getName()),
                          { 5.0f, 3.0f, (float) juce::jmax (0, w - 10), (float) juce::jmax (0, h - 6) }, font,
                          selected ? textColour : mutedColour, juce::Justification::centred, 0.75f);
}

} // namespace pg::ui
