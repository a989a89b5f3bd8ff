#pragma once

#include "ui/Style.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace pg::ui
{

// Caption size of a navigation tab h pixels high: 0.39 h within 9..14.
float navigationFontSize (float h);

// Font size of a combo box h pixels high: (h - 4) x 0.4 + 1 within 11..14.
float comboFontSize (float h);

// Font size of a choice-menu row h pixels high: 0.39 h, at least 11.
float menuRowFontSize (float h);

// One line of already translated text in the area, like juce::Graphics::drawText,
// but run by run so characters the font's face lacks come from the style's
// fallback faces. Too long a line is cut at the area's width, with "..." when
// useEllipsis is set.
void drawLineOfText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
                     juce::Colour colour, juce::Justification justification, bool useEllipsis);

// One line of already translated text, like juce::Graphics::drawFittedText with
// one line: a line too wide is squeezed horizontally down to
// minimumHorizontalScale, and beyond that cut with "...". Drawn run by run.
void drawFittedLineOfText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                           const juce::Font& font, juce::Colour colour, juce::Justification justification,
                           float minimumHorizontalScale);

// Already translated text wrapped into lines within the area's width and
// placed by the justification, like a juce::TextLayout, drawn run by run;
// lines of Chinese and Japanese text may break between characters.
void drawWrappedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
                      juce::Colour colour, juce::Justification justification);

// An English text translated into the style's language and drawn in one line
// in the regular face (regularFont) at fontHeight, cut without an ellipsis.
void drawUiText (juce::Graphics& g, const Style& style, const juce::String& text, juce::Rectangle<float> area,
                 float fontHeight, juce::Colour colour, juce::Justification justification);

} // namespace pg::ui
