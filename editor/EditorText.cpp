#include "editor/EditorText.h"

namespace pg::ui
{

float navigationFontSize (float h) { return juce::jlimit (9.0f, 14.0f, 0.39f * h); }

float comboFontSize (float h) { return juce::jlimit (11.0f, 14.0f, (h - 4.0f) * 0.4f + 1.0f); }

float menuRowFontSize (float h) { return juce::jmax (11.0f, 0.39f * h); }

} // namespace pg::ui
