#include "ui/FittedText.h"

#include "ui/PlacedTextWatcher.h"
#include "ui/Style.h"
#include "ui/TextRuns.h"

namespace pg::ui
{

namespace
{

float lineRight (juce::GlyphArrangement& glyphs)
{
    const int n = glyphs.getNumGlyphs();
    return n > 0 ? glyphs.getGlyph (n - 1).getRight() : 0.0f;
}

// The glyphs of one line starting at x 0, cut at width; with useEllipsis a cut
// line ends in "..." in the font, as the framework's curtailed line does. cut
// says whether characters were left out.
juce::GlyphArrangement layOutLine (const juce::String& text, const juce::Font& font, float width, bool useEllipsis,
                                   bool& cut)
{
    juce::GlyphArrangement glyphs;
    addLineOfRuns (glyphs, font, text, 0.0f, 0.0f);
    cut = lineRight (glyphs) > width;

    if (! cut)
        return glyphs;

    const int whole = glyphs.getNumGlyphs();
    glyphs.clear();

    if (! useEllipsis)
    {
        // The framework keeps a glyph that ends less than a pixel past the width.
        addLineOfRuns (glyphs, font, text, 0.0f, 0.0f, width);
        cut = glyphs.getNumGlyphs() < whole;
        return glyphs;
    }

    const float dotsWidth = font.getStringWidthFloat ("...");
    addLineOfRuns (glyphs, font, text, 0.0f, 0.0f, juce::jmax (0.0f, width - dotsWidth));
    glyphs.addLineOfText (font, "...", lineRight (glyphs), 0.0f);
    return glyphs;
}

// Places a laid-out line in the area by the justification and draws it;
// horizontalScale is how far its glyphs were squeezed (1: not at all).
void placeLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                juce::GlyphArrangement& glyphs, juce::Justification justification, bool cut, float horizontalScale)
{
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          justification);
    reportPlacedLine (text, area, glyphs, cut, horizontalScale);
    glyphs.draw (g);
}

} // namespace

float measureLineWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    addLineOfRuns (glyphs, font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

juce::Font fitFontToWidth (const juce::Font& font, const juce::String& text, float width)
{
    juce::Font fitted = font;

    for (int pass = 0; pass < 3; ++pass)
    {
        const float textWidth = measureLineWidth (fitted, text);

        if (width >= textWidth || textWidth <= 0.0f)
            break;

        // Height and point height scale together, so scaling the height is the
        // same as scaling the point height; the framework keeps it in 0.1..10000.
        fitted = fitted.withHeight (fitted.getHeight() * juce::jmax (width, 0.01f) / textWidth * 0.995f);
    }

    return fitted;
}

void drawLineOfText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
                     juce::Colour colour, juce::Justification justification, bool useEllipsis)
{
    g.setColour (colour);
    g.setFont (font);

    if (text.isEmpty() || area.getWidth() <= 0.0f)
        return;

    bool cut = false;
    auto glyphs = layOutLine (text, font, area.getWidth(), useEllipsis, cut);
    placeLine (g, text, area, glyphs, justification, cut, font.getHorizontalScale());
}

void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                     const juce::Font& font, juce::Colour colour, juce::Justification justification)
{
    drawLineOfText (g, text, area, fitFontToWidth (font, text, area.getWidth()), colour, justification, false);
}

void drawFittedLineOfText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                           const juce::Font& font, juce::Colour colour, juce::Justification justification,
                           float minimumHorizontalScale)
{
    g.setColour (colour);
    g.setFont (font);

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
    float scale = font.getHorizontalScale();

    if (lineWidth * minimumHorizontalScale < width)
    {
        // Squeezing alone makes it fit.
        if (lineWidth > width)
        {
            glyphs.stretchRangeOfGlyphs (0, n, width / lineWidth);
            scale *= width / lineWidth;
        }
    }
    else
    {
        // Squeezed as far as allowed, then cut with an ellipsis.
        scale *= minimumHorizontalScale;
        glyphs = layOutLine (trimmed, font.withHorizontalScale (scale), width, true, cut);
    }

    placeLine (g, trimmed, area, glyphs, justification, cut, scale);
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
    layout.createLayout (attributed, area.getWidth());
    alignRunBaselines (layout);
    reportPlacedLayout (text, area,
                        justification.appliedToRectangle ({ layout.getWidth(), layout.getHeight() }, area));
    layout.draw (g, area);
}

void drawUiText (juce::Graphics& g, const Style& style, const juce::String& text, juce::Rectangle<float> area,
                 float fontHeight, juce::Colour colour, juce::Justification justification)
{
    drawLineOfText (g, style.translate (text), area, style.getRegularFont (fontHeight), colour, justification, false);
}

} // namespace pg::ui
