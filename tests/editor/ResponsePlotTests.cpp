/*
 * Checks the envelope plot at a fixed 588 x 132 size: its caption text, the geometry of the decay
 * and release curves, and the painted pixels. The fixture builds the plot over its own processor
 * and style. A test sets parameters on that processor, then asks the plot for curves or an image,
 * calling refreshCaption() first where it reads a changed caption. The expected coordinates come
 * from the plot area, x 14 to 574 and y 22 to 104.
 */
#include "editor/ResponsePlot.h"

#include "EditorTestSupport.h"

#include <memory>

namespace
{

using pg::ui::ResponsePlot;

class ResponsePlotTest : public pg::test::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        plot = std::make_unique<ResponsePlot> (processor, style);
        plot->setSize (588, 132);
    }

    void TearDown() override
    {
        plot.reset();
        EditorTest::TearDown();
    }

    // Calls the plot's own paint() only, so the caption, a child component, is not in the image
    // and its text cannot upset the colour searches.
    juce::Image paint() const
    {
        return pg::test::drawInto (588, 132, [this] (juce::Graphics& g) { plot->paint (g); });
    }

    static bool cyanish (juce::Colour c) { return c.getBlue() > c.getRed() + 40 && c.getGreen() > c.getRed() + 40; }

    pg::PvmsProcessor processor;
    pg::ui::Style style;
    std::unique_ptr<ResponsePlot> plot;
};

TEST_F (ResponsePlotTest, IdentityAndCaptionLabel)
{
    EXPECT_EQ (plot->getComponentID(), "pg-response-plot");
    EXPECT_EQ (plot->getName(), "String envelope");
    EXPECT_EQ (plot->getDescription(), "Independent key-down decay and key-up release references overlap from the "
                                       "same left origin on one shared linear time axis.");

    auto& caption = plot->getCaptionLabel();
    EXPECT_EQ (caption.getComponentID(), "pg-envelope-caption");
    EXPECT_EQ (caption.getName(), "Envelope decay and release caption");
    EXPECT_EQ (caption.getParentComponent(), plot.get());
    EXPECT_TRUE (caption.isVisible());
    EXPECT_EQ (caption.getBounds(), juce::Rectangle<int> (12, 114, 564, 18));
    EXPECT_EQ (plot->getPlotArea(), juce::Rectangle<float> (14.0f, 22.0f, 560.0f, 82.0f));
}

TEST_F (ResponsePlotTest, CaptionShowsBothTimes)
{
    EXPECT_EQ (plot->getCaptionLabel().getText(), "Decay  4.80 s     /     Release  40.0 ms");

    processor.setParameterValue ("decay", 0.35f);
    processor.setParameterValue ("release", 1.2f);
    plot->refreshCaption();
    // The unit follows the size of the time: 0.35 reads as 350.0 ms with one decimal, 1.2 as 1.20
    // s with two.
    EXPECT_EQ (plot->getCaptionLabel().getText(), "Decay  350.0 ms     /     Release  1.20 s");

    style.setLanguage (pg::ui::UiLanguage::japanese);
    plot->refreshCaption();
    EXPECT_EQ (plot->getCaptionLabel().getText(), style.translate ("Decay") + "  350.0 ms     /     "
                                                      + style.translate ("Release") + "  1.20 s");
}

TEST_F (ResponsePlotTest, CurvesShareTheOriginAndTheLongerTimeFillsTheWidth)
{
    processor.setParameterValue ("decay", 0.35f);
    processor.setParameterValue ("release", 1.2f);
    const auto area = plot->getPlotArea();
    const auto curves = plot->makeCurves (area, 400);

    const auto release = curves.release.getBounds(), decay = curves.decay.getBounds();
    EXPECT_FLOAT_EQ (release.getX(), 14.0f);
    EXPECT_FLOAT_EQ (decay.getX(), 14.0f);
    EXPECT_NEAR (release.getRight(), 574.0f, 1e-3);
    // The release, 1.2 s, spans all 560, so the decay ends at 14 + 560 * 0.35 / 1.2 = 177.33.
    EXPECT_NEAR (decay.getRight(), 14.0f + 560.0f * 0.35f / 1.2f, 1e-3);
    EXPECT_FLOAT_EQ (release.getY(), 22.0f);
    EXPECT_NEAR (decay.getBottom(), 104.0f, 1e-3);

    // The level falls to -60 dB at the end of each time.
    EXPECT_FLOAT_EQ (ResponsePlot::envelopeLevel (0.0f), 1.0f);
    EXPECT_NEAR (ResponsePlot::envelopeLevel (1.0f), 0.001f, 1e-6);
    EXPECT_NEAR (ResponsePlot::envelopeLevel (0.5f), 0.0316228f, 1e-5);

    // One point per unit of scaled width, held between 400 and 4096: 1 x 100 is raised to 400 and
    // 10 x 560 = 5600 is cut to 4096.
    EXPECT_EQ (ResponsePlot::pointCountFor (1.0f, 560.0f), 560);
    EXPECT_EQ (ResponsePlot::pointCountFor (2.0f, 560.0f), 1120);
    EXPECT_EQ (ResponsePlot::pointCountFor (1.0f, 100.0f), 400);
    EXPECT_EQ (ResponsePlot::pointCountFor (10.0f, 560.0f), 4096);
}

TEST_F (ResponsePlotTest, PaintDrawsBackgroundGridAndBothCurves)
{
    processor.setParameterValue ("decay", 0.35f);
    processor.setParameterValue ("release", 1.2f);
    const auto image = paint();

    EXPECT_EQ (image.getPixelAt (60, 8), juce::Colour (0xff191e23u));
    EXPECT_EQ (image.getPixelAt (126, 30), juce::Colour (0xff30373eu)); // the first vertical grid line
    EXPECT_EQ (image.getPixelAt (60, 49), juce::Colour (0xff30373eu));  // the first horizontal grid line

    // This is 177. Cyan must show somewhere in x 20 to 172 and nowhere from 181 on; the gap leaves
    // room for the line's thickness at its end.
    const int decayEnd = juce::roundToInt (14.0f + 560.0f * 0.35f / 1.2f);
    EXPECT_TRUE (pg::test::anyPixel (image, { 20, 22, decayEnd - 24, 84 }, cyanish));
    EXPECT_FALSE (pg::test::anyPixel (image, { decayEnd + 4, 0, 588 - decayEnd - 4, 132 }, cyanish));
    // The release curve ends in the bottom right corner of the plot area, at (574, 104).
    EXPECT_TRUE (pg::test::anyPixel (image, { 566, 96, 10, 10 }, [] (juce::Colour c) { return c.getRed() > 120; }));
}

} // namespace
