#include "PresetBrowserFixture.h"

#include "ui/FittedText.h"
#include "ui/LanguageSelector.h"
#include "ui/LanguageSetting.h"
#include "ui/Style.h"
#include "ui/VectorArtwork.h"

#include <string>

namespace
{

// A settings file of up to 64 KiB is read; a larger one counts as unreadable.
TEST (UiSettingsSize, FilesUpToSixtyFourKibibytesAreRead)
{
    pg::test::ScratchFolder base;
    pg::ui::setUiSettingsBaseFolder (base.getFile());
    const auto file = pg::ui::getUiSettingsFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());

    for (const auto size : { 64 * 1024, 64 * 1024 + 1 })
    {
        std::string text = "{\"language\": \"ja\"}";
        text.append ((size_t) size - text.size(), ' ');
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
        EXPECT_EQ (pg::ui::readUiLanguageSetting() == pg::ui::UiLanguage::japanese, size == 64 * 1024) << size;
    }
    pg::ui::setUiSettingsBaseFolder ({});
}

TEST (FitFontToWidthEdges, EmptyTextKeepsItsFontAtAnyWidth)
{
    pg::ui::Style style;
    const auto font = style.getFont (2, 20.0f);
    for (const float width : { -5.0f, 0.0f, 10.0f })
        EXPECT_EQ (pg::ui::fitFontToWidth (font, {}, width), font) << width;
}

// A language choice s = h / 25 units high is a rounded field inset by s on
// every side: at 25 px the outer pixel ring stays clear, the next is covered.
TEST (LanguageChoiceShape, FieldIsInsetByOneUnit)
{
    pg::ui::Style style;
    pg::ui::LanguageSelector::Choice choice ("English", style);
    choice.setSize (100, 25);
    juce::Image image (juce::Image::ARGB, 100, 25, true);
    {
        juce::Graphics g (image);
        choice.paintButton (g, false, false);
    }
    const juce::Colour field (0xff202327);
    EXPECT_EQ (image.getPixelAt (0, 12).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (99, 12).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (50, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (50, 24).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (1, 12), field);
    EXPECT_EQ (image.getPixelAt (98, 12), field);
    EXPECT_EQ (image.getPixelAt (50, 1), field);
    EXPECT_EQ (image.getPixelAt (50, 23), field);
}

// Artwork is drawn in the interface's off-white, whatever colour its file names.
TEST (VectorArtworkInk, FillsInOffWhite)
{
    const auto artwork = pg::ui::makeVectorArtwork (juce::JSON::parse (R"({"elements":[{"fill": {"color": "#ff0000"},
        "contours": [{"nodes": [{"x": 0, "y": 0}, {"x": 10, "y": 0}, {"x": 10, "y": 10}, {"x": 0, "y": 10}],
                      "closed": true}]}]})"));
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (image);
        artwork.drawWithin (g, { 0.0f, 0.0f, 20.0f, 20.0f });
    }
    EXPECT_EQ (image.getPixelAt (10, 10).getARGB(), 0xfff3f1ecu);
}

using PresetBrowserEdges = pg::test::FullSizePresetBrowserFixture;

// Opening the browser on any program selects that program's entry.
TEST_F (PresetBrowserEdges, ShowSelectsEveryProgram)
{
    for (int program = 0; program < 19; ++program)
    {
        browser->show (program);
        EXPECT_EQ (browser->getSelectedProgram(), program);
    }
}

// The list drawn from its top shows the first category's header band, and the
// save icon keeps to its 24-unit design box scaled by 0.72 from (806, 106).
TEST_F (PresetBrowserEdges, FirstHeaderAndIconSize)
{
    browser->show (0);
    browser->scrollPosition = 0.0f;
    const auto image = render();
    const juce::Colour list (0xff1d1f24), pane (0xff1b1d22);
    const auto band = image.getPixelAt (400, 110), expectedBand = list.overlaidWith (juce::Colour (0x09ffffff));
    EXPECT_NE (band, list);
    EXPECT_NEAR (band.getRed(), expectedBand.getRed(), 1);
    EXPECT_NEAR (band.getBlue(), expectedBand.getBlue(), 1);
    EXPECT_EQ (image.getPixelAt (400, 102), list);

    int beyond = 0, within = 0;
    for (int y = 100; y < 130; ++y)
        for (int x = 800; x < 830; ++x)
        {
            const bool ink = image.getPixelAt (x, y) != pane;
            within += ink && x < 823 && y < 123 ? 1 : 0;
            beyond += ink && (x >= 824 || y >= 124) ? 1 : 0;
        }
    EXPECT_GT (within, 100);
    EXPECT_EQ (beyond, 0);
}

} // namespace
