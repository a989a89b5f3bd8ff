#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace pg::ui
{

// Filled outline artwork read from an embedded RVDUI file: one path per drawn
// element, built once and filled in a single colour when painted.
struct VectorArtwork
{
    std::vector<juce::Path> paths;
    // Union of the bounds of every path with positive width and height.
    juce::Rectangle<float> bounds;

    // Fills every path in the artwork colour, scaled uniformly and centred in target.
    void drawWithin (juce::Graphics& g, juce::Rectangle<float> target) const;
};

constexpr juce::uint32 artworkColour = 0xfff3f1ec;

// The artwork of the embedded file fileName; empty when it is missing or unreadable.
VectorArtwork loadVectorArtwork (const juce::String& fileName);

// The artwork described by a parsed RVDUI document.
VectorArtwork makeVectorArtwork (const juce::var& document);

// Adds the segment from previous to node: a cubic when previous has "outX" or
// node has "inX", each missing control coordinate falling back to its anchor's.
void appendArtworkSegment (juce::Path& path, const juce::var& previous, const juce::var& node);

// ("x", "y", "width", "height") of value, 0 for each one missing.
juce::Rectangle<float> readRectangle (const juce::var& value);

} // namespace pg::ui
