#include "ui/Translations.h"

#include "ui/Resources.h"

namespace pg::ui
{
namespace
{

// Parsed on first use and kept for the process; an English interface never loads it.
const juce::var& translationsTable()
{
    static const juce::var table = parseJsonResource ("DornUiTranslations.json");
    return table;
}

} // namespace

juce::StringArray translationKeys()
{
    juce::StringArray keys;

    if (auto* entries = translationsTable()["ui"].getDynamicObject())
        for (const auto& entry : entries->getProperties())
            keys.add (entry.name.toString());

    return keys;
}

juce::String translate (const juce::String& text, UiLanguage language)
{
    if (language == UiLanguage::english || text.isEmpty())
        return text;

    const juce::var entry = translationsTable()["ui"][juce::Identifier (text)];

    if (const auto* pair = entry.getArray())
    {
        // Taken unsigned, so a negative language is out of range like a too-large one.
        const auto index = (unsigned int) ((std::int32_t) language - 1);

        if (index < (unsigned int) pair->size())
        {
            const juce::String translated = pair->getReference ((int) index).toString();

            if (translated.isNotEmpty())
                return translated;
        }
    }

    return text;
}

} // namespace pg::ui
