#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace pg::ui
{

// Makes a look-and-feel the framework's default for this object's lifetime.
// Windows that belong to no component use the default look: alert windows
// opened without an associated component and the framework's own file
// chooser dialog. An editor that holds one (declared after its look, so it
// ends first) gets them drawn in its own look. On destruction the previous
// default comes back, unless another default was set in between, which stays;
// a previous default that no longer exists falls back to the framework's own.
class ScopedDefaultLookAndFeel
{
public:
    explicit ScopedDefaultLookAndFeel (juce::LookAndFeel& look);
    ~ScopedDefaultLookAndFeel();

private:
    juce::WeakReference<juce::LookAndFeel> installed;
    juce::WeakReference<juce::LookAndFeel> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedDefaultLookAndFeel)
};

} // namespace pg::ui
