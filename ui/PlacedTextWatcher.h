#pragma once

#include <juce_graphics/juce_graphics.h>

namespace pg::ui
{

// A text as one of the interface's drawing helpers placed it.
struct PlacedText
{
    juce::String text;
    juce::Rectangle<float> area;   // the room it was given
    juce::Rectangle<float> extent; // what it covers: the ink of a line, the line boxes of a laid-out paragraph
    bool shortened = false;        // characters were left out (cut off, or replaced by an ellipsis)
    float horizontalScale = 1.0f;  // the glyphs' width against the font's natural width (below 1: squeezed)
};

// Sees every text the drawing helpers place while it exists, so a check can
// find texts that do not fit their room (a translation longer than its
// English key, say). The newest watcher sees them; with none, the helpers do
// no extra work. Message thread only.
class PlacedTextWatcher
{
public:
    PlacedTextWatcher();
    virtual ~PlacedTextWatcher();

    virtual void textPlaced (const PlacedText& placed) = 0;

private:
    PlacedTextWatcher* previous = nullptr;

    JUCE_DECLARE_NON_COPYABLE (PlacedTextWatcher)
};

bool isWatchingPlacedText() noexcept;

// For the drawing helpers: a line of glyphs as drawn (its ink is measured
// only while watched) at its horizontal scale, or a laid-out text at the place
// it is drawn.
void reportPlacedLine (const juce::String& text, juce::Rectangle<float> area, const juce::GlyphArrangement& glyphs,
                       bool shortened, float horizontalScale);
void reportPlacedLayout (const juce::String& text, juce::Rectangle<float> area, juce::Rectangle<float> placed);

} // namespace pg::ui
