/*
 * Converts the interface language to its stored code and back, with English as the result for
 * whatever is not recognised in either direction.
 */
#include "ui/UiLanguage.h"

namespace pg::ui
{

juce::String getUiLanguageCode (UiLanguage language)
{
    switch (language)
    {
        case UiLanguage::simplifiedChinese: return "zh-CN";
        case UiLanguage::japanese:          return "ja";
        case UiLanguage::english:           break;
    }

    // English and values outside the enumeration both end here.
    return "en";
}

UiLanguage uiLanguageFromCode (const juce::String& code)
{
    if (code == "zh-CN")
        return UiLanguage::simplifiedChinese;

    if (code == "ja")
        return UiLanguage::japanese;

    return UiLanguage::english;
}

} // namespace pg::ui
