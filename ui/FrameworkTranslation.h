#pragma once

#include "ui/UiLanguage.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace pg::ui
{

// The framework draws texts of its own (its file chooser, the overwrite and
// new-folder questions, default alert buttons, a text editor's menu) through
// its localisation, juce::translate, which knows nothing of the interface
// language. While an object of this class lives, the framework's current
// mappings are the translations table's column for its language, so those
// texts follow the interface. With several alive (one per editor window) the
// newest decides; when the last one goes, the mappings from before the first
// come back. Message thread only.
class FrameworkTranslation
{
public:
    explicit FrameworkTranslation (UiLanguage language);
    ~FrameworkTranslation();

    UiLanguage getLanguage() const noexcept { return language; }
    void setLanguage (UiLanguage newLanguage);

private:
    UiLanguage language;

    JUCE_DECLARE_NON_COPYABLE (FrameworkTranslation)
};

// The framework's mappings for a language: every entry of the translations
// table in that language's column; null for English.
std::unique_ptr<juce::LocalisedStrings> makeFrameworkMappings (UiLanguage language);

} // namespace pg::ui
