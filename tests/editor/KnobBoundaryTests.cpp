#include "editor/DornKnob.h"
#include "editor/DornLookAndFeel.h"
#include "editor/EditorPalette.h"
#include "editor/ValueText.h"

#include "EditorTestSupport.h"

#include <cmath>
#include <limits>

namespace
{

using pg::ui::DornKnob;

class KnobBoundary : public pg::test::EditorTest
{
protected:
    // The look reads the language setting when it is made, before the scratch folder is set.
    void SetUp() override
    {
        EditorTest::SetUp();
        look.setLanguage (pg::ui::UiLanguage::english);
    }

    pg::PvmsProcessor processor;
    pg::ui::DornLookAndFeel look;

    std::unique_ptr<DornKnob> makeKnob (const juce::String& id, const juce::String& unit)
    {
        auto knob = std::make_unique<DornKnob> (processor, &look, id, id, unit, pg::ui::goldColour, "Tip.");
        knob->setSize (86, 129);
        return knob;
    }
};

// A bare number means milliseconds exactly while the knob shows milliseconds,
// that is below one second on either side of zero.
TEST_F (KnobBoundary, BareNumbersFollowTheUnitTheKnobShows)
{
    auto knob = makeKnob ("decay", "s");
    const struct
    {
        float current;
        const char* typed;
        float expected;
        const char* shown;
    } rows[] = {
        { 0.75f, "800", 0.8f, "800.0 ms" },
        { 0.999f, "800", 0.8f, "800.0 ms" },
        { 1.0f, "8", 8.0f, "8.00 s" },
        { 1.2f, "0.9", 0.9f, "900.0 ms" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.typed);
        processor.setParameterValue ("decay", row.current);
        knob->getValueLabel().setText (row.typed, juce::sendNotificationSync);
        EXPECT_NEAR (processor.getParameterValue ("decay"), row.expected, 1e-5f);
        EXPECT_EQ (knob->getValueLabel().getText(), row.shown);
    }

    EXPECT_NEAR (*pg::ui::parseValueWithUnits ("800", "s", -0.75), 0.8, 1e-12);
    EXPECT_NEAR (*pg::ui::parseValueWithUnits ("800", "s", -1.0), 800.0, 1e-12);
    EXPECT_EQ (pg::ui::formatSeconds (-1.0), "-1.00 s");
    EXPECT_EQ (pg::ui::formatSeconds (-0.999), "-999.0 ms");
}

TEST (TypedValueLimits, FiniteValuesReachTheFloatRangeEnds)
{
    constexpr float largest = std::numeric_limits<float>::max();
    EXPECT_EQ (pg::ui::toParameterFloat (1.0e300), largest);
    EXPECT_EQ (pg::ui::toParameterFloat (-1.0e300), -largest);
    EXPECT_EQ (pg::ui::toParameterFloat ((double) largest), largest);
    EXPECT_EQ (pg::ui::toParameterFloat (-2.5), -2.5f);
}

// The value arc sweeps 270 degrees clockwise from 7:30: a quarter of the range
// ends at 10:15, half at 12 o'clock, three quarters at 1:45. Just before its
// end the arc is in the accent, just after it the track shows; the pointer
// inside the body points the same way.
TEST_F (KnobBoundary, ValueArcEndsWhereTheValueSweepsTo)
{
    auto knob = makeKnob ("outputDb", "dB");
    const float pi = juce::MathConstants<float>::pi;
    const float cx = 43.0f, cy = 46.0f, radius = 0.49f * 78.0f;
    const juce::Colour track (0xff515861u);

    auto near = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) <= 3 && std::abs (a.getGreen() - b.getGreen()) <= 3
               && std::abs (a.getBlue() - b.getBlue()) <= 3;
    };

    for (const float v : { 0.25f, 0.5f, 0.75f })
    {
        SCOPED_TRACE (v);
        processor.setParameterValue ("outputDb", -36.0f + 42.0f * v);
        const auto image = pg::test::snapshot (*knob);
        const float end = 1.25f * pi + v * 1.5f * pi;
        auto at = [&] (float angle) {
            return image.getPixelAt ((int) std::floor (cx + radius * std::sin (angle)),
                                     (int) std::floor (cy - radius * std::cos (angle)));
        };
        const float step = 12.0f * pi / 180.0f;
        EXPECT_TRUE (near (at (end - step), pg::ui::goldColour));
        EXPECT_TRUE (near (at (end + step), track));
        EXPECT_TRUE (near (at (1.25f * pi + step), pg::ui::goldColour)); // from 7:30 on

        // The pointer runs along the value's angle from a quarter to 0.72 of the body radius.
        const float body = 0.37f * 78.0f;
        auto pointerAt = [&] (float fraction) {
            return image.getPixelAt ((int) std::floor (cx + fraction * body * std::sin (end)),
                                     (int) std::floor (cy - fraction * body * std::cos (end))).getRed();
        };
        EXPECT_GT (pointerAt (0.35f), 150);
        EXPECT_GT (pointerAt (0.62f), 150);
        EXPECT_LT (pointerAt (0.1f), 60);
        EXPECT_LT (pointerAt (0.8f), 60);
    }
}

} // namespace
