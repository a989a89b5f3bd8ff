#pragma once

#include <juce_core/juce_core.h>

namespace pg::ui
{

// The parsed JSON of the embedded file whose file name ends with fileName
// (letter case ignored, first entry of the resource table wins); a void var
// when there is no such file, it is empty, or it does not parse.
juce::var parseEmbeddedJson (const juce::String& fileName);

} // namespace pg::ui
