/*
 * Compares the areas that other desktop windows cover now with those stored at the last call, and
 * repaints the difference.
 */
#include "editor/CoveringWindows.h"

namespace pg::ui
{

juce::RectangleList<int> CoveringWindows::findCoveredAreas() const
{
    juce::RectangleList<int> areas;
    const auto* ownWindow = covered.getTopLevelComponent();
    const auto screenArea = covered.getScreenBounds();
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        const auto* window = desktop.getComponent (i);

        // The component's own window always overlaps it, so it is skipped.
        if (window == ownWindow || ! window->isVisible())
            continue;

        const auto overlap = window->getScreenBounds().getIntersection (screenArea);

        // Screen coordinates become local ones, with a 1-unit margin clipped to the component.
        if (! overlap.isEmpty())
            areas.add (covered.getLocalArea (nullptr, overlap).expanded (1).getIntersection (covered.getLocalBounds()));
    }

    return areas;
}

void CoveringWindows::refresh()
{
    auto now = findCoveredAreas();
    auto uncovered = coveredAreas;
    // Parts that are still covered drop out here.
    uncovered.subtract (now);

    for (const auto& area : uncovered)
        covered.repaint (area);

    coveredAreas.swapWith (now);
}

} // namespace pg::ui
