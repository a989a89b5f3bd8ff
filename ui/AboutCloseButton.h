#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace pg::ui
{

// The About header's close button: a cross, lit when the pointer is over it.
class AboutCloseButton : public juce::Button
{
public:
    AboutCloseButton();
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};

} // namespace pg::ui
