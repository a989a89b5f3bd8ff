#include "ui/AboutCloseButton.h"

#include <gtest/gtest.h>

namespace
{

struct Ink
{
    double area = 0.0; // covered pixels on a transparent background, partly covered ones by their alpha
    juce::Rectangle<int> bounds;
};

Ink inkOf (const juce::Image& image, juce::Colour background)
{
    Ink ink;
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c == background)
                continue;
            ink.area += c.getFloatAlpha();
            left = std::min (left, x), right = std::max (right, x);
            top = std::min (top, y), bottom = std::max (bottom, y);
        }
    ink.bounds = juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
    return ink;
}

// The close cross: two diagonals through the centre, each 14 s long and 1.6 s
// thick, with s = min(h / 58, w / 66); here s = 5 (a 40 x 8 stroke).
TEST (AboutCloseButtonCross, TwoDiagonalsOfFourteenByOnePointSixUnits)
{
    pg::ui::AboutCloseButton button;
    button.setSize (330, 400); // the width sets s
    for (const bool highlighted : { false, true })
    {
        SCOPED_TRACE (highlighted);
        juce::Image image (juce::Image::ARGB, 330, 400, true);
        {
            juce::Graphics g (image);
            button.paintButton (g, highlighted, false);
        }
        const auto background = highlighted ? juce::Colour (0xff303338) : juce::Colour (0x00000000);
        EXPECT_EQ (image.getPixelAt (2, 2), background);
        const auto ink = inkOf (image, background);
        EXPECT_EQ (image.getPixelAt (165, 200), juce::Colour (highlighted ? 0xff64d8dfu : 0xffd6dce1u));

        // Two 99 x 8 strips crossing in an 8 x 8 square, plus the pixels their edges touch.
        const double length = 14.0 * 5.0 * std::sqrt (2.0), thickness = 8.0;
        const double expected = 2.0 * length * thickness - thickness * thickness;
        if (! highlighted)
            EXPECT_NEAR (ink.area, expected, expected * 0.03);
        // Ends at 35 units from the centre each way, widened by the stroke.
        EXPECT_NEAR (ink.bounds.getX(), 165 - 35 - 3, 2);
        EXPECT_NEAR (ink.bounds.getRight(), 165 + 35 + 3, 2);
        EXPECT_NEAR (ink.bounds.getY(), 200 - 35 - 3, 2);
        EXPECT_NEAR (ink.bounds.getBottom(), 200 + 35 + 3, 2);
        // Both diagonals, near their ends.
        for (const auto& [x, y] : { std::pair { 135, 170 }, std::pair { 195, 170 }, std::pair { 135, 230 }, std::pair { 195, 230 } })
            EXPECT_NE (image.getPixelAt (x, y), background) << x << "," << y;
    }
}

} // namespace
