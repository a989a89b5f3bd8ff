#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace pg::ui
{

// The interface language. The value also selects the translation column:
// language - 1 indexes the [Chinese, Japanese] pair of a translations entry.
enum class UiLanguage : std::int32_t
{
    english = 0,
    simplifiedChinese = 1,
    japanese = 2
};

// The code stored in the settings file: "zh-CN", "ja", and "en" for any other value.
juce::String getUiLanguageCode (UiLanguage language);

// The language of a stored code, compared exactly; anything unknown is English.
UiLanguage uiLanguageFromCode (const juce::String& code);

} // namespace pg::ui
