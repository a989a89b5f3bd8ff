/*
 * Draws the decay and release envelopes as two curves over a grid, with both times in a caption.
 * refresh() takes a snapshot of the two times and the size and asks for a repaint only when it
 * differs from the last one. paint() does not use that snapshot: it reads the parameters again
 * through makeCurves(), with a point count chosen for the display scale.
 */
#include "editor/ResponsePlot.h"

#include "editor/EditorPalette.h"
#include "editor/ValueText.h"
#include "processor/ParameterIds.h"

#include <algorithm>
#include <cmath>

namespace pg::ui
{

ResponsePlot::ResponsePlot (PvmsProcessor& processorToUse, Style& styleToUse)
    : processor (processorToUse), style (&styleToUse)
{
    setComponentID ("pg-response-plot");

    captionLabel.setName ("Envelope decay and release caption");
    captionLabel.setComponentID ("pg-envelope-caption");
    captionLabel.setInterceptsMouseClicks (false, false);
    captionLabel.setJustificationType (juce::Justification::centredLeft);
    captionLabel.setBorderSize ({});
    captionLabel.setFont (style->getFont (regularFont, 10.0f));
    captionLabel.setColour (juce::Label::textColourId, mutedColour);
    addAndMakeVisible (captionLabel);

    setName ("String envelope");
    setDescription ("Independent key-down decay and key-up release references overlap from the same left origin "
                    "on one shared linear time axis.");
    refreshCaption();
}

void ResponsePlot::refreshCaption()
{
    const auto text = style->translate ("Decay") + "  " + formatSeconds (processor.getParameterValue (param::decay))
                      + "     /     " + style->translate ("Release") + "  "
                      + formatSeconds (processor.getParameterValue (param::release));
    captionLabel.setText (text, juce::dontSendNotification);
}

ResponsePlot::DrawnState ResponsePlot::readDrawnState() const
{
    return { processor.getParameterValue (param::decay), processor.getParameterValue (param::release), getWidth(),
             getHeight() };
}

void ResponsePlot::refresh()
{
    refreshCaption();
    const auto next = readDrawnState();

    if (next == shown)
        return;

    // Stored before the repaint request, so the next call compares against these values and an
    // unchanged plot costs only the caption update.
    shown = next;
    repaint();
}

juce::Rectangle<float> ResponsePlot::getPlotArea() const
{
    // Margins are 14 at each side, 22 above and 28 below, which leaves room for the 18 pixel
    // caption at the bottom. A component smaller than its margins gives an empty area, not a
    // negative one.
    return { 14.0f, 22.0f, (float) std::max (0, getWidth() - 28), (float) std::max (0, getHeight() - 50) };
}

// 6.907755 is ln 1000, so t = 1 gives 0.001 (-60 dB) and t = 0.5 gives about 0.032 (-30 dB).
float ResponsePlot::envelopeLevel (float t) noexcept { return std::clamp (std::exp (-6.907755f * t), 0.0f, 1.0f); }

int ResponsePlot::pointCountFor (float physicalScale, float plotWidth) noexcept
{
    // About one point per physical pixel: 600 units at scale 2 give 1200 points. The floor of 400
    // also keeps makeCurves() from dividing by zero when the plot has no width.
    return std::clamp (juce::roundToInt (physicalScale * plotWidth), 400, 4096);
}

ResponsePlot::Curves ResponsePlot::makeCurves (juce::Rectangle<float> area, int pointCount) const
{
    // The floor of one millisecond keeps the division by the longest time below valid when a
    // parameter reads zero.
    const float decay = std::max (0.001f, processor.getParameterValue (param::decay));
    const float release = std::max (0.001f, processor.getParameterValue (param::release));
    const float longest = std::max (decay, release);
    const float px = area.getX(), py = area.getY(), pw = area.getWidth(), ph = area.getHeight();

    // Both curves start at the left edge; the longer time fills the width.
    Curves curves;
    // Decay starts at the bottom, so its first point (t = 0, level 1) draws a vertical rise at the
    // left edge; release starts at the top and has none.
    curves.decay.startNewSubPath (px, py + ph);
    curves.release.startNewSubPath (px, py);

    for (int i = 0; i <= pointCount; ++i)
    {
        const float t = (float) i / (float) pointCount;
        const float y = py + ph - ph * envelopeLevel (t);
        // With a decay of 4 s and a release of 1 s, decay ends at the full width and release at a
        // quarter of it.
        curves.decay.lineTo (px + pw * t * decay / longest, y);
        curves.release.lineTo (px + pw * t * release / longest, y);
    }

    return curves;
}

void ResponsePlot::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff191e23u));
    g.fillRoundedRectangle (bounds, 4.0f);

    const auto area = getPlotArea();
    const float px = area.getX(), py = area.getY(), pw = area.getWidth(), ph = area.getHeight();
    g.setColour (juce::Colour (0xff30373eu));

    // Four lines make five columns. Rounding x to a whole unit keeps the lines from being smeared
    // across two.
    if (ph > 0.0f)
        for (int i = 1; i <= 4; ++i)
            g.fillRect (juce::Rectangle<float> ((float) juce::roundToInt (px + (float) i * pw / 5.0f), py, 1.0f, ph));

    if (pw > 0.0f)
        for (int i = 1; i <= 2; ++i)
            g.fillRect (juce::Rectangle<float> (px, (float) juce::roundToInt (py + (float) i * ph / 3.0f), pw, 1.0f));

    const int points = pointCountFor (g.getInternalContext().getPhysicalPixelScaleFactor(), pw);
    const auto curves = makeCurves (area, points);

    g.setColour (textColour.withAlpha ((juce::uint8) 0xcc));
    g.strokePath (curves.release, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    // Decay is stroked last, so it stays visible where the curves overlap.
    g.setColour (cyanColour);
    g.strokePath (curves.decay, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

void ResponsePlot::resized()
{
    captionLabel.setBounds (12, getHeight() - 18, std::max (0, getWidth() - 24), 18);
}

} // namespace pg::ui
