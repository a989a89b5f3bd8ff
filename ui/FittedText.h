#pragma once

#include <juce_graphics/juce_graphics.h>

namespace pg::ui
{

class Style;

// One-line and wrapped text drawn run by run, so characters the font's face
// lacks come from the style's fallback faces, and placed as the framework's
// own drawing would place them. Every text is already translated unless said.

// The font, made smaller when the text laid out as one line is wider than
// width: at most three passes, each scaling the height by width / text width
// x 0.995 (the width floored at 0.01). A text that fits returns the font
// unchanged; after the third pass the font is returned without measuring again.
juce::Font fitFontToWidth (const juce::Font& font, const juce::String& text, float width);

// The width of text laid out as one line in the font, whitespace included,
// with the same face fallback as the drawing.
float measureLineWidth (const juce::Font& font, const juce::String& text);

// One line of text in the area, like juce::Graphics::drawText. Too long a line
// is cut at the area's width, with "..." when useEllipsis is set.
void drawLineOfText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
                     juce::Colour colour, juce::Justification justification, bool useEllipsis);

// One line of text in the area, the font fitted to the area's full width
// (fitFontToWidth), without an ellipsis.
void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                     const juce::Font& font, juce::Colour colour, juce::Justification justification);

// One line of text, like juce::Graphics::drawFittedText with one line: a line
// too wide is squeezed horizontally down to minimumHorizontalScale, and beyond
// that cut with "...".
void drawFittedLineOfText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                           const juce::Font& font, juce::Colour colour, juce::Justification justification,
                           float minimumHorizontalScale);

// Text wrapped into lines within the area's width and placed by the
// justification, like a juce::TextLayout; lines of Chinese and Japanese text
// may break between characters.
void drawWrappedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
                      juce::Colour colour, juce::Justification justification);

// An English text translated into the style's language and drawn in one line
// in the regular face (font kind 2) at fontHeight, cut without an ellipsis.
void drawUiText (juce::Graphics& g, const Style& style, const juce::String& text, juce::Rectangle<float> area,
                 float fontHeight, juce::Colour colour, juce::Justification justification);

} // namespace pg::ui
