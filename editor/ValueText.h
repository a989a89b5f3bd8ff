#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace pg::ui
{

// A time for display: below one second in milliseconds with one decimal
// ("350.0 ms"), otherwise in seconds with two decimals ("1.20 s").
juce::String formatSeconds (double seconds);

// A typed value, a number with or without a unit, in the parameter's own unit.
// The number is read locale-free (optional sign, digits, "." and an exponent;
// no hex, no "inf" or "nan"); a non-finite number, text that does not start
// with a number, or a suffix that does not suit the unit gives no value. For
// the unit "s" a bare number means milliseconds while the current value is
// below one second, as the knob then shows milliseconds. The result is not
// limited to any range.
std::optional<double> parseValueWithUnits (const juce::String& text, const juce::String& unit, double currentValue);

// A typed value as a parameter's float, limited to the float range so a huge
// but finite entry reaches the parameter's range end instead of infinity.
float toParameterFloat (double value);

} // namespace pg::ui
