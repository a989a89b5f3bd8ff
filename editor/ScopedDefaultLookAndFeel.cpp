#include "editor/ScopedDefaultLookAndFeel.h"

namespace pg::ui
{

ScopedDefaultLookAndFeel::ScopedDefaultLookAndFeel (juce::LookAndFeel& look)
    : installed (&look), previous (&juce::LookAndFeel::getDefaultLookAndFeel())
{
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
}

ScopedDefaultLookAndFeel::~ScopedDefaultLookAndFeel()
{
    auto* current = &juce::LookAndFeel::getDefaultLookAndFeel();

    // A default set after this one (another editor's, say) is left in place.
    if (installed == nullptr || current != installed.get())
        return;

    juce::LookAndFeel::setDefaultLookAndFeel (previous.get());
}

} // namespace pg::ui
