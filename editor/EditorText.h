#pragma once

#include "ui/FittedText.h"
#include "ui/Style.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace pg::ui
{

// The font sizes of the editor's controls, from their heights. The text itself
// is drawn by the interface's text helpers (ui/FittedText.h).

// Caption size of a navigation tab h pixels high: 0.39 h within 9..14.
float navigationFontSize (float h);

// Font size of a combo box h pixels high: (h - 4) x 0.4 + 1 within 11..14.
float comboFontSize (float h);

// Font size of a choice-menu row h pixels high: 0.39 h, at least 11.
float menuRowFontSize (float h);

} // namespace pg::ui
