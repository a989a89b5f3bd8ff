/*
 * Keeps one shared list of live translation objects and installs the framework mappings for the
 * newest one's language. Construction, destruction and setLanguage all end in applyNewest, which
 * builds fresh mappings or falls back to the saved ones. The framework owns and deletes whatever
 * is installed, so it gets copies of the saved mappings until the last object goes.
 */
#include "ui/FrameworkTranslation.h"

#include "ui/Translations.h"

#include <algorithm>
#include <vector>

namespace pg::ui
{
namespace
{

struct Installed
{
    std::vector<const FrameworkTranslation*> live;
    std::unique_ptr<juce::LocalisedStrings> before; // the mappings found when the first one came
};

Installed& installed()
{
    static Installed state;
    return state;
}

juce::LocalisedStrings* copyOf (const juce::LocalisedStrings* mappings)
{
    return mappings != nullptr ? new juce::LocalisedStrings (*mappings) : nullptr;
}

// The framework's translation-file format: one "original" = "translated" line each.
juce::String quoted (const juce::String& text)
{
    return "\"" + text.replace ("\"", "\\\"").replace ("\n", "\\n").replace ("\r", "\\r").replace ("\t", "\\t") + "\"";
}

// The newest live object's language decides; English, or none alive, gives
// back the mappings from before.
void applyNewest()
{
    auto& state = installed();

    if (state.live.empty())
    {
        // Ownership passes to the framework without a copy; the next first object saves a new set.
        juce::LocalisedStrings::setCurrentMappings (state.before.release());
        return;
    }

    auto mappings = makeFrameworkMappings (state.live.back()->getLanguage());
    juce::LocalisedStrings::setCurrentMappings (mappings != nullptr ? mappings.release() : copyOf (state.before.get()));
}

} // namespace

std::unique_ptr<juce::LocalisedStrings> makeFrameworkMappings (UiLanguage language)
{
    if (language != UiLanguage::simplifiedChinese && language != UiLanguage::japanese)
        return {};

    juce::String file;

    // Entries equal to their key are left out: the framework returns a text unchanged when it
    // finds no mapping.
    for (const auto& key : translationKeys())
        if (const auto translated = translate (key, language); translated != key)
            file << quoted (key) << " = " << quoted (translated) << "\n";

    return std::make_unique<juce::LocalisedStrings> (file, false);
}

FrameworkTranslation::FrameworkTranslation (UiLanguage initialLanguage) : language (initialLanguage)
{
    auto& state = installed();

    // Must run before applyNewest replaces the mappings; a second object would find the first
    // one's mappings here.
    if (state.live.empty())
        state.before.reset (copyOf (juce::LocalisedStrings::getCurrentMappings()));

    state.live.push_back (this);
    applyNewest();
}

FrameworkTranslation::~FrameworkTranslation()
{
    auto& live = installed().live;
    const bool wasNewest = live.back() == this;
    live.erase (std::remove (live.begin(), live.end(), this), live.end());

    // Removing an older object changes nothing; the last one left is also the newest, so its
    // removal restores the saved mappings.
    if (wasNewest)
        applyNewest();
}

void FrameworkTranslation::setLanguage (UiLanguage newLanguage)
{
    language = newLanguage;

    if (installed().live.back() == this)
        applyNewest();
}

} // namespace pg::ui
