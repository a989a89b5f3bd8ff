#pragma once

#include <juce_graphics/juce_graphics.h>

namespace pg::ui
{

// The constant colours of the editor, shared by every editor source file.
inline const juce::Colour cardColour { 0xff20242au };   // section cards on the panel
inline const juce::Colour textColour { 0xfff3f1ecu };   // normal text, selected captions, arrows
inline const juce::Colour goldColour { 0xfff3d570u };   // gold accent
inline const juce::Colour cyanColour { 0xff64d8dfu };   // selection, hover, focus
inline const juce::Colour fieldColour { 0xff15191eu };  // fields, text editors, tooltips, toggle discs
inline const juce::Colour lineColour { 0xff3b4149u };   // outlines and separators
inline const juce::Colour brightColour { 0xfff3f5f7u }; // bright text (the guitar-model name)
inline const juce::Colour shadowColour { 0xff000000u }; // black, only used at reduced alpha
inline const juce::Colour mutedColour { 0xffaeb5bdu };  // secondary text, unselected tabs, chevrons

} // namespace pg::ui
