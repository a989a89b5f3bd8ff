#include "ui/LanguageSelector.h"
#include "ui/FittedText.h"
#include "ui/LanguageSetting.h"
#include "ui/Style.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{

class TextLines : public ::testing::Test
{
protected:
    void SetUp() override { pg::ui::setUiSettingsBaseFolder (base.getFile()); }
    void TearDown() override { pg::ui::setUiSettingsBaseFolder ({}); }

    static juce::Image drawn (int w, int h, const std::function<void (juce::Graphics&)>& draw)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        draw (g);
        return image;
    }

    // The lowest row with noticeable ink within the rows from top to bottom.
    static int lowestInk (const juce::Image& image, int top, int bottom, int left = 0, int right = INT_MAX)
    {
        int lowest = -1;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < std::min (right, image.getWidth()); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 64)
                    lowest = y;
        return lowest;
    }

    pg::test::ScratchFolder base;
};

// Lines follow each other at 1.2 base sizes: with role 3 (15 units) the
// baselines lie at 15, 33 and 51, and the marker follows the last line only.
TEST_F (TextLines, LinesKeepTheirPitchAndTheMarkerEndsTheLastLine)
{
    pg::ui::Style style;
    const auto image = drawn (120, 70, [&] (juce::Graphics& g) {
        style.drawText (g, "E\nE\nE", { 0, 0, 100, 10 }, 3, juce::Colours::white, juce::Justification::centredLeft,
                        false, false);
    });
    const int baselines[] = { 15, 33, 51 };
    for (int i = 0; i < 3; ++i)
    {
        const int bottom = lowestInk (image, baselines[i] - 12, baselines[i] + 3);
        EXPECT_GE (bottom, baselines[i] - 1) << i;
        EXPECT_LE (bottom, baselines[i] + 1) << i;
    }

    const float w = pg::ui::measureLineWidth (style.getFontForRole (3, 1.0f), "E");
    const auto marked = drawn (120, 70, [&] (juce::Graphics& g) {
        style.drawText (g, "E\nE", { 0, 0, 100, 10 }, 3, juce::Colours::white, juce::Justification::centredLeft,
                        true, false);
    });
    const int starLeft = (int) std::ceil (w) + 1;
    EXPECT_EQ (lowestInk (marked, 0, 19, starLeft), -1);    // nothing after the first line
    EXPECT_GE (lowestInk (marked, 19, 40, starLeft), 19);   // the marker after the second
}

// A caption exactly as wide as its area is drawn whole; one unit narrower it is shortened.
TEST_F (TextLines, CentredLineShortensOnlyWhatIsWiderThanItsArea)
{
    pg::ui::Style style;
    const auto font = style.getFont (4, 13.0f);
    const juce::String text ("Japanese");
    const float w = pg::ui::measureLineWidth (font, text);
    ASSERT_GT (w, 20.0f);

    auto draw = [&] (float areaWidth) {
        return drawn (200, 30, [&] (juce::Graphics& g) {
            g.setColour (juce::Colours::white);
            pg::ui::drawCentredLine (g, text, { 100.0f - areaWidth * 0.5f, 0.0f, areaWidth, 30.0f }, font);
        });
    };
    const auto exact = draw (w), roomy = draw (w + 40.0f), narrow = draw (w - 1.0f);

    auto same = [] (const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    EXPECT_TRUE (same (exact, roomy));
    EXPECT_FALSE (same (narrow, roomy));
}

} // namespace
