/*
 * Checks how seconds become display text and how typed text becomes a value again. Parsing runs
 * through two tables, one of inputs with their expected values and one of inputs that must give no
 * value.
 */
#include "editor/ValueText.h"

#include <gtest/gtest.h>

namespace
{

using pg::ui::formatSeconds;
using pg::ui::parseValueWithUnits;

TEST (ValueTextTest, FormatSecondsSwitchesToSecondsAtOne)
{
    EXPECT_EQ (formatSeconds (0.35), "350.0 ms");
    EXPECT_EQ (formatSeconds (1.2), "1.20 s");
    EXPECT_EQ (formatSeconds (0.999), "999.0 ms");
    EXPECT_EQ (formatSeconds (1.0), "1.00 s");
    // The sign does not affect the choice of unit: half a second below zero is still shown in
    // milliseconds.
    EXPECT_EQ (formatSeconds (-0.5), "-500.0 ms");
}

TEST (ValueTextTest, ParseAcceptsNumbersWithFittingUnits)
{
    struct Case { const char* text; const char* unit; double current; double expected; };
    // A bare number in seconds takes the unit the current value is shown in: "5" gives 0.005 at
    // 0.35, shown in ms, but 5.0 at 1.2. A written unit overrides this. Percent is stored as a
    // fraction, so "50" gives 0.5.
    const Case cases[] = {
        { "5", "s", 0.35, 0.005 },     { "5 s", "s", 0.35, 5.0 },     { "250ms", "s", 0.35, 0.25 },
        { "5", "s", 1.2, 5.0 },        { "5 MS", "s", 1.2, 0.005 },   { "0.2 s", "ms", 12.0, 200.0 },
        { "0.2", "ms", 12.0, 0.2 },    { "7ms", "ms", 12.0, 7.0 },    { "50", "%", 0.1, 0.5 },
        { "50 %", "%", 0.1, 0.5 },     { "2 kHz", "Hz", 1.0, 2000.0 }, { "2KHZ", "Hz", 1.0, 2000.0 },
        { "440hz", "Hz", 1.0, 440.0 }, { "0.010", "in", 0.02, 0.010 }, { "0.010 in", "in", 0.02, 0.010 },
        { "0.010inch", "in", 0.02, 0.010 }, { "0.010 inches", "in", 0.02, 0.010 }, { "0.010\"", "in", 0.02, 0.010 },
        { "-6", "dB", 0.0, -6.0 },     { "-6 db", "dB", 0.0, -6.0 },  { "-6 DB", "dB", 0.0, -6.0 },
        { "  12.5  ", "ms", 0.0, 12.5 }, { "+3", "dB", 0.0, 3.0 },    { ".5", "ms", 0.0, 0.5 },
        { "1e3", "Hz", 1.0, 1000.0 },  { "-0.25e1 s", "s", 0.1, -2.5 },
    };

    for (const auto& c : cases)
    {
        const auto r = parseValueWithUnits (c.text, c.unit, c.current);
        // Fatal on failure, because the next line reads the value.
        ASSERT_TRUE (r.has_value()) << c.text << " / " << c.unit;
        EXPECT_NEAR (*r, c.expected, 1e-12) << c.text << " / " << c.unit;
    }
}

TEST (ValueTextTest, ParseRefusesBadNumbersAndForeignSuffixes)
{
    struct Case { const char* text; const char* unit; };
    // Refused are unknown or foreign units, blank text, hexadecimal, a decimal comma, and numbers
    // that are not finite, whether spelled out or too large for a double, like 1e999.
    const Case cases[] = {
        { "50 percent", "%" }, { "2k", "Hz" },  { "-6 decibel", "dB" }, { "", "ms" },     { "   ", "ms" },
        { "abc", "ms" },       { "inf", "ms" }, { "-inf", "dB" },       { "nan", "%" },   { "NaN", "s" },
        { "infinity", "Hz" },  { "1e999", "ms" }, { "-1e400", "dB" },   { "0x10", "ms" }, { "+-5", "dB" },
        { "5 ms", "%" },       { "5 s", "Hz" },  { "5 hz", "dB" },      { "5 in", "s" },  { ".", "ms" },
        { "5,5", "ms" },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (parseValueWithUnits (c.text, c.unit, 0.5).has_value()) << c.text << " / " << c.unit;
}

} // namespace
