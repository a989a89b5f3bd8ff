#include "ui/GlyphCoverage.h"
#include "ui/LanguageSetting.h"
#include "ui/Resources.h"
#include "ui/Style.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H

#include <functional>

namespace
{

using pg::ui::UiLanguage;

// The vertical ink extent of a text's glyphs in an embedded font file, in em,
// read from the outlines in font units: what a face's designer meant the
// characters to measure against each other, whatever the faces' line metrics.
struct EmExtent
{
    float top = 0.0f, bottom = 0.0f; // above and below the baseline, in em (bottom negative below it)
    float height() const { return std::max (0.0f, top - bottom); }
};

EmExtent emInkExtent (const char* fileName, const juce::String& text)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int size = 0;
    const char* data = pg::ui::findResourceByFileName (fileName, size);

    if (data == nullptr || FT_Init_FreeType (&library) != 0)
        return {};

    float top = -1.0e9f, bottom = 1.0e9f;

    if (FT_New_Memory_Face (library, reinterpret_cast<const FT_Byte*> (data), size, 0, &face) == 0)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            FT_BBox box {};

            if (FT_Load_Char (face, (FT_ULong) p.getAndAdvance(), FT_LOAD_NO_SCALE) == 0
                && FT_Outline_Get_BBox (&face->glyph->outline, &box) == 0)
            {
                top = std::max (top, (float) box.yMax / (float) face->units_per_EM);
                bottom = std::min (bottom, (float) box.yMin / (float) face->units_per_EM);
            }
        }

        FT_Done_Face (face);
    }

    FT_Done_FreeType (library);
    return { top, bottom };
}

float emInkHeight (const char* fileName, const juce::String& text) { return emInkExtent (fileName, text).height(); }

// Rows with at least half-covered pixels, drawn ten times enlarged so that a
// pixel is a small part of a glyph.
constexpr float enlargement = 10.0f;

juce::Image renderEnlarged (const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, 3000, 400, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (enlargement));
    draw (g);
    return image;
}

// The ink's top and bottom rows within columns [left, right) of an enlarged
// image, in unenlarged pixels.
juce::Range<float> inkRows (const juce::Image& image, int left = 0, int right = -1)
{
    int top = -1, bottom = -1;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    right = right < 0 ? image.getWidth() : right;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = left; x < right; ++x)
            if (pixels.getPixelColour (x, y).getAlpha() >= 128)
            {
                if (top < 0)
                    top = y;

                bottom = y + 1;
                break;
            }

    return top < 0 ? juce::Range<float>() : juce::Range<float> ((float) top / enlargement, (float) bottom / enlargement);
}

float renderedInkHeight (const std::function<void (juce::Graphics&)>& draw)
{
    return inkRows (renderEnlarged (draw)).getLength();
}

class CjkText : public ::testing::Test
{
protected:
    void SetUp() override { pg::ui::setUiSettingsBaseFolder (base.getFile()); }
    void TearDown() override { pg::ui::setUiSettingsBaseFolder ({}); }

    pg::test::ScratchFolder base;
};

// Chinese and Japanese characters drawn beside Latin text of the same size
// have the em of the Latin face: the ratio of an ideograph's ink height to a
// capital's, as drawn, is the ratio the two faces' outlines give in em. Drawn
// through each way texts reach the screen (one line of runs, and laid-out
// paragraphs) in each Latin face, in both languages.
TEST_F (CjkText, IdeographsHaveTheEmOfTheLatinTextBesideThem)
{
    pg::ui::Style style;
    const juce::Rectangle<float> area (4.0f, 2.0f, 280.0f, 30.0f);
    const juce::String capital ("H");

    struct Path
    {
        const char* name;
        const char* latinFile;
        std::function<void (juce::Graphics&, const juce::String&)> draw;
    };

    auto paragraph = [&style, area] (juce::Graphics& g, const juce::String& text)
    {
        juce::AttributedString attributed;
        pg::ui::appendTextRuns (attributed, text, style.getFont (2, 15.0f), juce::Colours::white);
        juce::TextLayout layout;
        layout.createLayout (attributed, area.getWidth());
        layout.draw (g, area);
    };

    auto role = [&style, area] (int r)
    {
        return [&style, area, r] (juce::Graphics& g, const juce::String& text)
        { style.drawText (g, text, area, r, juce::Colours::white, juce::Justification::centredLeft, false, false); };
    };

    const Path paths[] { { "role 0, light", "NotoSansLight.ttf", role (0) },
                         { "role 1, medium", "NotoSansMedium.ttf", role (1) },
                         { "role 3, regular", "ArimoRegular.ttf", role (3) },
                         { "paragraph, regular", "ArimoRegular.ttf", paragraph } };

    for (const auto language : { UiLanguage::simplifiedChinese, UiLanguage::japanese })
    {
        style.setLanguage (language);
        const juce::String translated = style.translate ("Close"); // 关闭 / 閉じる

        for (const auto& path : paths)
        {
            const float expected = emInkHeight ("NotoSansSCMedium.ttf", translated) / emInkHeight (path.latinFile, capital);
            const float ideographs = renderedInkHeight ([&] (juce::Graphics& g) { path.draw (g, translated); });
            const float capitals = renderedInkHeight ([&] (juce::Graphics& g) { path.draw (g, capital); });
            ASSERT_GT (capitals, 5.0f) << path.name;

            const float measured = ideographs / capitals;
            ::testing::Test::RecordProperty (juce::String (path.name).replace (", ", "-").replace (" ", "-").toStdString()
                                                 + (language == UiLanguage::japanese ? "-ja" : "-zh"),
                                             juce::String (measured, 3).toStdString());
            EXPECT_NEAR (measured / expected, 1.0f, 0.03f)
                << path.name << " in " << (int) language << ": ideographs " << ideographs << " px, capital "
                << capitals << " px, ratio " << measured << ", the faces give " << expected;
        }
    }
}

// In a laid-out paragraph Latin and Chinese runs share one baseline: the
// capital's ink ends on it, the ideograph's ink ends where its outline puts it
// below it (the framework's layout would put each run one ascent of its own
// font below the line's top).
TEST_F (CjkText, LaidOutRunsShareOneBaseline)
{
    pg::ui::Style style;
    const juce::String ideograph (juce::CharPointer_UTF8 ("\xe5\x85\xb3")); // 关
    const auto font = style.getFont (2, 15.0f);
    const juce::Rectangle<float> area (4.0f, 2.0f, 200.0f, 40.0f);

    juce::AttributedString attributed;
    pg::ui::appendTextRuns (attributed, "H" + ideograph, font, juce::Colours::white);
    juce::TextLayout layout;
    layout.createLayout (attributed, area.getWidth());
    pg::ui::alignRunBaselines (layout);
    const auto image = renderEnlarged ([&] (juce::Graphics& g) { layout.draw (g, area); });

    const auto& run = *layout.getLine (0).runs.getFirst();
    ASSERT_EQ (run.glyphs.size(), 1); // the capital's own run
    const int split = (int) ((area.getX() + run.glyphs.getReference (0).width) * enlargement);
    const float baseline = inkRows (image, 0, split).getEnd();
    const float ideographBottom = inkRows (image, split).getEnd();

    const float emPixels = 15.0f * pg::ui::GlyphCoverage::forResource ("ArimoRegular.ttf")->getEmPerHeight();
    EXPECT_NEAR (ideographBottom - baseline, -emInkExtent ("NotoSansSCMedium.ttf", ideograph).bottom * emPixels, 0.3f);
}

// The embedded Chinese/Japanese face has every unified ideograph and every
// compatibility ideograph its source face has, so rarer characters in user
// texts (preset file names) draw as glyphs, not as the missing-glyph box.
TEST_F (CjkText, RarerIdeographsHaveGlyphs)
{
    const auto coverage = pg::ui::GlyphCoverage::forResource ("NotoSansSCMedium.ttf");
    ASSERT_NE (coverage, nullptr);

    // The source face ends its unified block at U+9FEF and its compatibility block at U+FA6D.
    struct Block { juce::juce_wchar first, last; };
    for (const auto block : { Block { 0x4e00, 0x9fef }, Block { 0xf900, 0xfa6d } })
    {
        int missing = 0;
        for (auto c = block.first; c <= block.last; ++c)
            missing += coverage->covers (c) ? 0 : 1;

        EXPECT_EQ (missing, 0) << juce::String::toHexString ((int) block.first);
    }

    // As drawn: a character no face has gives the box, 髙 (outside GB 2312 and JIS X 0208) its glyph.
    pg::ui::Style style;
    auto draw = [&style] (const juce::String& text)
    {
        juce::Image image (juce::Image::ARGB, 120, 30, true);
        juce::Graphics g (image);
        style.drawText (g, text + " Tone", { 0.0f, 0.0f, 120.0f, 30.0f }, 3, juce::Colours::white,
                        juce::Justification::centredLeft, false, false);
        return image;
    };

    const auto box = draw (juce::String::charToString ((juce::juce_wchar) 0x13000));
    const auto rare = draw (juce::String (juce::CharPointer_UTF8 ("\xe9\xab\x99"))); // 髙

    bool differs = false;
    for (int y = 0; y < box.getHeight() && ! differs; ++y)
        for (int x = 0; x < box.getWidth() && ! differs; ++x)
            differs = box.getPixelAt (x, y) != rare.getPixelAt (x, y);

    EXPECT_TRUE (differs);
}

} // namespace
