#pragma once

#include "ui/UiLanguage.h"

namespace pg::ui
{

// The interface-language settings file:
// <user application data>/VORSIK Tonefield/Palvern Guitar/ui-settings.json.
// The file need not exist.
juce::File getUiSettingsFile();

// Replaces the user application-data folder as the base of the settings path
// (tests point it at a scratch folder); a default File restores the real one.
void setUiSettingsBaseFolder (const juce::File& folder);

// The stored language; a missing, unreadable or malformed file gives English.
// Nothing is reported.
UiLanguage readUiLanguageSetting();

// Writes the language into the settings file, keeping the file's other
// properties. A folder that cannot be created is skipped silently; a failed
// replacement of the file writes one line to the logger.
void saveUiLanguageSetting (UiLanguage language);

} // namespace pg::ui
