#include "ui/FittedText.h"

#include "ui/PlacedTextWatcher.h"
#include "ui/TextRuns.h"

namespace pg::ui
{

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

void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                     const juce::Font& font, juce::Colour colour, juce::Justification justification)
{
    g.setColour (colour);
    const juce::Font fitted = fitFontToWidth (font, text, area.getWidth());
    g.setFont (fitted);

    // As juce::Graphics::drawText does, run by run: one line curtailed at the
    // area's width, then justified inside the area.
    juce::GlyphArrangement glyphs;
    addLineOfRuns (glyphs, fitted, text, 0.0f, 0.0f, area.getWidth());
    const bool cut = glyphs.getNumGlyphs() < text.length();
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          justification);
    reportPlacedLine (text, area, glyphs, cut);
    glyphs.draw (g);
}

} // namespace pg::ui
