#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace pg::ui
{

// Repaints the parts of a component that other windows of the program
// (alerts, dialogs, menus) covered, once they no longer cover them: the window
// system does not always ask for it, and the component's own repaints may be
// skipped while nothing it shows has changed. refresh() compares what covers
// the component now with what covered it at the last call; the owner calls
// it on each tick, and right after it opens a window of its own, so a window
// that closes before the next tick has still been seen.
class CoveringWindows
{
public:
    explicit CoveringWindows (juce::Component& coveredComponent) : covered (coveredComponent) {}

    void refresh();

private:
    juce::RectangleList<int> findCoveredAreas() const;

    juce::Component& covered;
    juce::RectangleList<int> coveredAreas;

    JUCE_DECLARE_NON_COPYABLE (CoveringWindows)
};

} // namespace pg::ui
