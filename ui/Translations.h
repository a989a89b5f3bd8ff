#pragma once

#include "ui/UiLanguage.h"

namespace pg::ui
{

// The text in the given interface language. The English text is the key of the
// embedded "DornUiTranslations.json" table; English, an empty text, a missing
// entry or an empty translation all give the text back unchanged. The table is
// parsed once, on the first lookup that needs it.
juce::String translate (const juce::String& text, UiLanguage language);

// Every English text the table has an entry for, in table order.
juce::StringArray translationKeys();

} // namespace pg::ui
