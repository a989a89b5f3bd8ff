/*
 * Keeps a chain of watchers, each remembering the one current before it, and passes reported texts
 * to the current one alone. A line is measured by the bounds of its glyph outlines, while a layout
 * arrives already measured.
 */
#include "ui/PlacedTextWatcher.h"

namespace pg::ui
{
namespace
{

PlacedTextWatcher*& currentWatcher()
{
    static PlacedTextWatcher* watcher = nullptr;
    return watcher;
}

} // namespace

PlacedTextWatcher::PlacedTextWatcher() : previous (currentWatcher()) { currentWatcher() = this; }

PlacedTextWatcher::~PlacedTextWatcher()
{
    // Hands reporting back to the watcher before this one, or to none.
    if (currentWatcher() == this)
        currentWatcher() = previous;
}

bool isWatchingPlacedText() noexcept { return currentWatcher() != nullptr; }

void reportPlacedLine (const juce::String& text, juce::Rectangle<float> area, const juce::GlyphArrangement& glyphs,
                       bool shortened, float horizontalScale)
{
    if (auto* watcher = currentWatcher())
    {
        juce::Path ink;
        glyphs.createPath (ink);
        watcher->textPlaced ({ text, area, ink.getBounds(), shortened, horizontalScale });
    }
}

void reportPlacedLayout (const juce::String& text, juce::Rectangle<float> area, juce::Rectangle<float> placed)
{
    if (auto* watcher = currentWatcher())
        watcher->textPlaced ({ text, area, placed, false });
}

} // namespace pg::ui
