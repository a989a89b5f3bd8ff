/*
 * Turns a parsed JSON document into filled paths and draws them scaled to a target rectangle. Each
 * visible element becomes one path, built contour by contour from its nodes, and the joint bounds
 * of the paths are stored with them for drawWithin to scale by. Absent properties get defaults
 * throughout, so an incomplete document yields less artwork rather than an error.
 */
#include "ui/VectorArtwork.h"

#include "ui/Resources.h"

namespace pg::ui
{
namespace
{

// A JSON null counts as absent, like a missing property.
bool isPresent (const juce::var& object, const char* key)
{
    return ! object.getProperty (key, juce::var()).isVoid();
}

float readNumber (const juce::var& object, const char* key, float fallback = 0.0f)
{
    const auto value = object.getProperty (key, juce::var());
    return value.isVoid() ? fallback : (float) (double) value;
}

juce::Path makeElementPath (const juce::var& element)
{
    juce::Path path;
    // Any fill rule other than "evenodd", including none at all, gives non-zero winding.
    path.setUsingNonZeroWinding (element.getProperty ("fillRule", juce::var()).toString() != "evenodd");

    const auto* contours = element.getProperty ("contours", juce::var()).getArray();
    if (contours == nullptr)
        return path;

    for (const auto& contour : *contours)
    {
        const auto* nodes = contour.getProperty ("nodes", juce::var()).getArray();
        if (nodes == nullptr || nodes->isEmpty())
            continue;

        const auto& first = nodes->getReference (0);
        path.startNewSubPath (readNumber (first, "x"), readNumber (first, "y"));

        for (int i = 1; i < nodes->size(); ++i)
            appendArtworkSegment (path, nodes->getReference (i - 1), nodes->getReference (i));

        if ((bool) contour.getProperty ("closed", false))
        {
            // The closing edge is added explicitly because closeSubPath alone would join the ends
            // with a straight line and lose a curve between the last and first nodes.
            appendArtworkSegment (path, nodes->getLast(), first);
            path.closeSubPath();
        }
    }

    return path;
}

} // namespace

VectorArtwork makeVectorArtwork (const juce::var& document)
{
    VectorArtwork artwork;

    const auto* elements = document.isObject() ? document.getProperty ("elements", juce::var()).getArray() : nullptr;
    if (elements == nullptr)
        return artwork;

    for (const auto& element : *elements)
    {
        // An element without "visible", or with null there, is drawn.
        if (isPresent (element, "visible") && ! (bool) element.getProperty ("visible", true))
            continue;

        artwork.paths.push_back (makeElementPath (element));
    }

    bool haveBounds = false;
    for (const auto& path : artwork.paths)
    {
        const auto pathBounds = path.getBounds();
        // Flat or empty paths stay in the list but do not affect the bounds.
        if (pathBounds.getWidth() <= 0.0f || pathBounds.getHeight() <= 0.0f)
            continue;

        artwork.bounds = haveBounds ? artwork.bounds.getUnion (pathBounds) : pathBounds;
        haveBounds = true;
    }

    return artwork;
}

VectorArtwork loadVectorArtwork (const juce::String& fileName)
{
    return makeVectorArtwork (parseJsonResource (fileName));
}

void appendArtworkSegment (juce::Path& path, const juce::var& previous, const juce::var& node)
{
    const float x = readNumber (node, "x");
    const float y = readNumber (node, "y");

    if (! isPresent (previous, "outX") && ! isPresent (node, "inX"))
    {
        path.lineTo (x, y);
        return;
    }

    const float previousX = readNumber (previous, "x");
    const float previousY = readNumber (previous, "y");
    // From (0, 0) with only outX = 10 to (30, 0) with no handle, the control points are (10, 0)
    // and (30, 0).
    path.cubicTo (readNumber (previous, "outX", previousX), readNumber (previous, "outY", previousY),
                  readNumber (node, "inX", x), readNumber (node, "inY", y), x, y);
}

void VectorArtwork::drawWithin (juce::Graphics& g, juce::Rectangle<float> target) const
{
    // Without a positive size there is nothing to derive a scale from, so nothing is drawn.
    if (bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
        return;

    // The smaller of the two ratios wins: bounds of 10 x 20 in a 100 x 100 target scale by 5 to 50
    // x 100, leaving 25 at each side.
    const auto transform = juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (bounds, target);
    g.setColour (juce::Colour (artworkColour));

    for (const auto& path : paths)
        g.fillPath (path, transform);
}

juce::Rectangle<float> readRectangle (const juce::var& value)
{
    return { readNumber (value, "x"), readNumber (value, "y"), readNumber (value, "width"),
             readNumber (value, "height") };
}

} // namespace pg::ui
