#include "editor/ValueText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace pg::ui
{

juce::String formatSeconds (double seconds)
{
    if (std::abs (seconds) < 1.0)
        return juce::String (seconds * 1000.0, 1) + " ms";

    return juce::String (seconds, 2) + " s";
}

namespace
{

bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

// Reads a decimal floating-point number from the start of text. std::from_chars
// is locale-free but takes no '+' and would take "inf", "nan" and nothing else
// of interest, so the sign is handled here and the number must start with a
// digit or a point followed by a digit. Returns the count of characters read,
// 0 when none.
size_t readNumber (const std::string& text, double& number)
{
    size_t start = 0;
    bool negative = false;

    if (! text.empty() && (text[0] == '+' || text[0] == '-'))
    {
        negative = text[0] == '-';
        start = 1;
    }

    const size_t n = text.size();
    const bool startsWithDigit = start < n && isDigit (text[start]);
    const bool startsWithPoint = start + 1 < n && text[start] == '.' && isDigit (text[start + 1]);

    if (! (startsWithDigit || startsWithPoint))
        return 0;

    const char* first = text.data() + start;
    const char* last = text.data() + n;
    double value = 0.0;
    const auto result = std::from_chars (first, last, value, std::chars_format::general);

    // Out-of-range numbers are reported as errors; they are not finite values either way.
    if (result.ec != std::errc())
        return 0;

    number = negative ? -value : value;
    return (size_t) (result.ptr - text.data());
}

} // namespace

float toParameterFloat (double value)
{
    constexpr double largest = (double) std::numeric_limits<float>::max();
    return (float) juce::jlimit (-largest, largest, value);
}

std::optional<double> parseValueWithUnits (const juce::String& text, const juce::String& unit, double currentValue)
{
    const std::string t = text.trim().toLowerCase().toStdString();

    double number = 0.0;
    const size_t used = readNumber (t, number);

    if (used == 0 || ! std::isfinite (number))
        return std::nullopt;

    const juce::String suffix = juce::String (t.substr (used)).trim();
    const bool bare = suffix.isEmpty();

    if (unit == "s")
    {
        if (bare)
            return std::abs (currentValue) < 1.0 ? number / 1000.0 : number;
        if (suffix == "s")
            return number;
        if (suffix == "ms")
            return number / 1000.0;
        return std::nullopt;
    }

    if (unit == "ms")
    {
        if (bare || suffix == "ms")
            return number;
        if (suffix == "s")
            return number * 1000.0;
        return std::nullopt;
    }

    if (unit == "%")
        return (bare || suffix == "%") ? std::optional<double> (number / 100.0) : std::nullopt;

    if (unit == "in")
    {
        for (auto* accepted : { "", "in", "inch", "inches", "\"" })
            if (suffix == accepted)
                return number;
        return std::nullopt;
    }

    if (unit == "Hz")
    {
        if (bare || suffix == "hz")
            return number;
        if (suffix == "khz")
            return number * 1000.0;
        return std::nullopt;
    }

    return (bare || suffix == unit.toLowerCase()) ? std::optional<double> (number) : std::nullopt;
}

} // namespace pg::ui
