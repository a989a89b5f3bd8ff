#pragma once

#include <juce_graphics/juce_graphics.h>

namespace pg::ui
{

// The font, made smaller when the text laid out as one line is wider than
// width: at most three passes, each scaling the height by width / text width
// x 0.995 (the width floored at 0.01). A text that fits returns the font
// unchanged; after the third pass the font is returned without measuring again.
juce::Font fitFontToWidth (const juce::Font& font, const juce::String& text, float width);

// One line of already translated text in the area with the justification,
// the font fitted to the area's full width, without an ellipsis.
void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                     const juce::Font& font, juce::Colour colour, juce::Justification justification);

// The width of text laid out as one line in the font, whitespace included,
// with the same face fallback as the drawing.
float measureLineWidth (const juce::Font& font, const juce::String& text);

} // namespace pg::ui
