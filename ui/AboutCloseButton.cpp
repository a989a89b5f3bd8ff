/*
 * Paints a cross that scales with the button and changes colour under the pointer.
 */
#include "ui/AboutCloseButton.h"

namespace pg::ui
{

AboutCloseButton::AboutCloseButton() : juce::Button ("Close About")
{
    setButtonText ("Close About");
    setComponentID ("pg-close-about");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void AboutCloseButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    if (highlighted || down)
    {
        g.setColour (juce::Colour (0xff303338));
        g.fillRect (getLocalBounds());
    }

    // At 66 by 58 the scale is 1. A wider button keeps it, so the cross never stretches.
    const float s = juce::jmin (h / 58.0f, w / 66.0f);
    const float half = 7.0f * s, cx = w * 0.5f, cy = h * 0.5f;

    // A press without highlight fills the background but leaves the cross plain.
    g.setColour (juce::Colour (highlighted ? 0xff64d8df : 0xffd6dce1));
    g.drawLine (cx - half, cy - half, cx + half, cy + half, 1.6f * s);
    g.drawLine (cx + half, cy - half, cx - half, cy + half, 1.6f * s);
}

} // namespace pg::ui
