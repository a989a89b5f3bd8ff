#pragma once

namespace pg::ui
{

// The interface language; the values are stored and compared as plain ints.
enum class UiLanguage : int
{
    english = 0,
    simplifiedChinese = 1,
    japanese = 2
};

} // namespace pg::ui
