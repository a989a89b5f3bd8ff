#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace pg::ui
{

// The product wordmark from the embedded "PalvernGuitarWordmark.svg"
// (260 x 58 design units), or null when the resource is missing or empty.
std::unique_ptr<juce::Drawable> loadWordmark();

// Draws the wordmark at its own coordinates in the current coordinate system,
// over the header's hover strip (0, 0, 259, 58) when hovered. A null wordmark
// draws the strip alone.
void drawWordmark (const juce::Drawable* wordmark, juce::Graphics& g, bool hovered);

} // namespace pg::ui
