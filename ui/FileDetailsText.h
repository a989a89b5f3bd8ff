#pragma once

#include "ui/UiLanguage.h"

#include <juce_core/juce_core.h>

namespace pg::ui
{

// The size and modification time a file chooser's list shows beside a file,
// in the interface language. English reads as the framework writes them
// ("21 bytes", "05 Jan '27 14:03"); Chinese and Japanese use their own word
// for bytes and a numeric date ("21 字节", "2027/01/05 14:03"). Sizes of a
// kilobyte and more keep their units (KB, MB, GB) with one decimal.
juce::String describeFileSize (juce::int64 bytes, UiLanguage language);
juce::String describeFileTime (juce::Time time, UiLanguage language);

} // namespace pg::ui
