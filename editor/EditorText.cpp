/*
 * Lays out and draws text run by run for the editor's controls. The single-line functions build
 * glyphs from x 0, measure them, shorten or squeeze them if needed, move them into the area,
 * report the placement and then draw. Wrapped text follows the same order with a text layout in
 * place of glyphs. Reporting comes after the final placement, so it describes what is drawn.
 */
#include "editor/EditorText.h"

#include "ui/PlacedTextWatcher.h"
#include "ui/TextRuns.h"

namespace pg::ui
{

float navigationFontSize (float h) { return juce::jlimit (9.0f, 14.0f, 0.39f * h); }

// The limits take over below 29 px and above 36.5 px; a 32 px box gets 28 x 0.4 + 1 = 12.2.
float comboFontSize (float h) { return juce::jlimit (11.0f, 14.0f, (h - 4.0f) * 0.4f + 1.0f); }

float menuRowFontSize (float h) { return juce::jmax (11.0f, 0.39f * h); }

namespace
{

// Equals the line's width only because lines are laid out from x 0; an empty arrangement gives 0.
float lineRight (juce::GlyphArrangement& glyphs)
{
    const int n = glyphs.getNumGlyphs();
    return n > 0 ? glyphs.getGlyph (n - 1).getRight() : 0.0f;
}

// The glyphs of one line starting at x 0, cut at width; with useEllipsis a cut
// line ends in "..." in the font, as the framework's curtailed line does.
juce::GlyphArrangement layOutLine (const juce::String& text, const juce::Font& font, float width, bool useEllipsis,
                                   bool& cut)
{
    // The first pass has no width limit, to find out whether the line fits at all.
    juce::GlyphArrangement glyphs;
    addLineOfRuns (glyphs, font, text, 0.0f, 0.0f);
    cut = lineRight (glyphs) > width;

    if (! cut)
        return glyphs;

    glyphs.clear();

    if (! useEllipsis)
    {
        addLineOfRuns (glyphs, font, text, 0.0f, 0.0f, width);
        return glyphs;
    }

    const float dotsWidth = font.getStringWidthFloat ("...");
    // The dots' width is set aside first: with 100 px available and dots 12 px wide, the text gets
    // 88 px. The limit at 0 avoids a negative width in very narrow areas.
    addLineOfRuns (glyphs, font, text, 0.0f, 0.0f, juce::jmax (0.0f, width - dotsWidth));
    glyphs.addLineOfText (font, "...", lineRight (glyphs), 0.0f);
    return glyphs;
}

} // namespace

void drawLineOfText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
                     juce::Colour colour, juce::Justification justification, bool useEllipsis)
{
    // Set before the early return, so the graphics context keeps this colour and font even when
    // nothing is drawn.
    g.setColour (colour);
    g.setFont (font);

    if (text.isEmpty() || area.getWidth() <= 0.0f)
        return;

    bool cut = false;
    auto glyphs = layOutLine (text, font, area.getWidth(), useEllipsis, cut);
    // Moves the line from the origin to its place in the area, so it has to precede both the
    // report and the drawing.
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          justification);
    reportPlacedLine (text, area, glyphs, cut);
    glyphs.draw (g);
}

void drawFittedLineOfText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                           const juce::Font& font, juce::Colour colour, juce::Justification justification,
                           float minimumHorizontalScale)
{
    g.setColour (colour);
    g.setFont (font);

    // Spaces at the ends would count towards the width and cause needless squeezing.
    const juce::String trimmed = text.trim();
    const float width = area.getWidth();

    if (trimmed.isEmpty() || area.isEmpty())
        return;

    juce::GlyphArrangement glyphs;
    addLineOfRuns (glyphs, font, trimmed, 0.0f, 0.0f);

    const int n = glyphs.getNumGlyphs();

    if (n == 0)
        return;

    const float lineWidth = lineRight (glyphs) - glyphs.getGlyph (0).getLeft();

    if (lineWidth <= 0.0f)
        return;

    bool cut = false;

    // With a minimum scale of 0.75 and 90 px available, a 100 px line needs 75 px at the least and
    // is scaled by 0.9. A 130 px line would still need 97.5 px, so it goes to the other branch.
    if (lineWidth * minimumHorizontalScale < width)
    {
        // Squeezing alone makes it fit.
        if (lineWidth > width)
            glyphs.stretchRangeOfGlyphs (0, n, width / lineWidth);
    }
    else
    {
        // Squeezed as far as allowed, then cut with an ellipsis.
        const juce::Font squeezed = font.withHorizontalScale (font.getHorizontalScale() * minimumHorizontalScale);
        // Laid out afresh in the squeezed font, so the dots are as narrow as the text and the cut
        // is measured at the final scale.
        glyphs = layOutLine (trimmed, squeezed, width, true, cut);
    }

    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), width, area.getHeight(), justification);
    reportPlacedLine (trimmed, area, glyphs, cut);
    glyphs.draw (g);
}

void drawWrappedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
                      juce::Colour colour, juce::Justification justification)
{
    if (text.isEmpty() || area.isEmpty())
        return;

    juce::AttributedString attributed;
    attributed.setJustification (justification);
    appendTextRuns (attributed, text, font, colour);

    juce::TextLayout layout;
    // Only the width limits the layout; the area's height does not restrict the number of lines.
    layout.createLayout (attributed, area.getWidth());
    // Runs from different faces can have different baselines, so they are aligned once the lines
    // exist and before anything is reported or drawn.
    alignRunBaselines (layout);
    reportPlacedLayout (text, area,
                        justification.appliedToRectangle ({ layout.getWidth(), layout.getHeight() }, area));
    layout.draw (g, area);
}

// Expects the English text, since the translation is looked up here; text that is already
// translated belongs in drawLineOfText.
void drawUiText (juce::Graphics& g, const Style& style, const juce::String& text, juce::Rectangle<float> area,
                 float fontHeight, juce::Colour colour, juce::Justification justification)
{
    drawLineOfText (g, style.translate (text), area, style.getFont (regularFont, fontHeight), colour, justification, false);
}

} // namespace pg::ui
