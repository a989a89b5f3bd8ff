#pragma once

#include <juce_graphics/juce_graphics.h>

namespace pg::ui
{

// The embedded file whose file name ends with fileName (letter case ignored);
// the resource table is searched in its order and the first match wins, so a
// short suffix such as "Medium.ttf" finds the entry listed first. Returns the
// bytes (valid for the life of the process) or null; outSize is always written
// and is 0 when nothing matches.
const char* findResourceByFileName (const juce::String& fileName, int& outSize);

// The parsed JSON of an embedded file, or a void var when the file is missing,
// empty or does not parse.
juce::var parseJsonResource (const juce::String& fileName);

// A typeface made from an embedded font file, or null when the file is missing
// or empty.
juce::Typeface::Ptr loadTypefaceResource (const juce::String& fileName);

} // namespace pg::ui
