#pragma once

#include "ui/Style.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace pg::ui
{

// The header's note that no audio output is open, with the way to choose one:
// two lines in the style's language, right-aligned. It takes no clicks.
class AudioOutputNotice : public juce::Component
{
public:
    static constexpr const char* firstLine = "No audio output is open.";
    static constexpr const char* secondLine = "Choose one under Options > Audio/MIDI Settings.";
    static constexpr float firstLineHeight = 13.0f, secondLineHeight = 11.0f;

    explicit AudioOutputNotice (const Style& style);

    void paint (juce::Graphics& g) override;

private:
    const Style& style;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioOutputNotice)
};

} // namespace pg::ui
