/*
 * Checks how text gets its face, size and position, and how the wordmark is drawn. Fonts are
 * compared by typeface pointer and height; drawing is checked by painting on transparent images
 * and then looking at the bounds of the ink or comparing two images pixel by pixel. A test that
 * needs a Style creates its own, after the fixture has redirected the settings folder, and the
 * text functions then work with its faces. The final tests cover where a line may break and how
 * mixed Chinese and Latin text is split and wrapped.
 */
#include "ui/FittedText.h"
#include "ui/GlyphCoverage.h"
#include "ui/LanguageSetting.h"
#include "ui/Resources.h"
#include "ui/Style.h"
#include "ui/Wordmark.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{

// The settings path points at a scratch folder, so no test reads or writes the real one.
class StyleTest : public ::testing::Test
{
protected:
    void SetUp() override { pg::ui::setUiSettingsBaseFolder (base.getFile()); }
    void TearDown() override { pg::ui::setUiSettingsBaseFolder ({}); }

    // Built before SetUp() and destroyed after TearDown(), so the folder exists for as long as the
    // settings path points at it.
    pg::test::ScratchFolder base;
};

// Cleared to transparent, so a pixel's alpha alone tells whether something was drawn there.
juce::Image blankImage (int w, int h) { return juce::Image (juce::Image::ARGB, w, h, true); }

// The smallest rectangle holding every pixel with noticeable ink.
juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> within = {})
{
    if (within.isEmpty())
        within = image.getBounds();

    // Extremes that the first inked pixel replaces; right still at -1 means none was found. Alpha
    // must exceed 64 of 255, which leaves out faint antialiased edges.
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;

    for (int y = within.getY(); y < within.getBottom(); ++y)
        for (int x = within.getX(); x < within.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 64)
            {
                left = std::min (left, x);
                top = std::min (top, y);
                right = std::max (right, x);
                bottom = std::max (bottom, y);
            }

    // The found edges are inclusive and a Rectangle's right and bottom are not, hence + 1: ink in
    // columns 5 to 7 gives x 5, right 8 and width 3.
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

// The height at which the Chinese/Japanese face has the em of a Latin face's font of this height.
float cjkHeightBeside (const char* latinFile, float height)
{
    // The em is the height times em-per-height, so equal ems need the height scaled by the ratio
    // of the two values. With 0.9 for the Latin face and 0.6 for the other, a height of 10 would
    // become 15.
    return height * pg::ui::GlyphCoverage::forResource (latinFile)->getEmPerHeight()
           / pg::ui::GlyphCoverage::forResource ("NotoSansSCMedium.ttf")->getEmPerHeight();
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    // The loops cover a's bounds, so both images must have the same size for the answer to mean
    // equality.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

TEST_F (StyleTest, FacesAndFontsByKind)
{
    pg::ui::Style style;

    const auto medium = style.getTypeface (0), light = style.getTypeface (1), regular = style.getTypeface (2),
               cjk = style.getTypeface (4);

    for (const auto& face : { medium, light, regular, cjk })
        ASSERT_NE (face, nullptr);

    // Kind 3 has no embedded face and gives null; numbers outside the known kinds fall back to the
    // medium face.
    EXPECT_EQ (style.getTypeface (3), nullptr);
    EXPECT_EQ (style.getTypeface (9), medium);
    EXPECT_EQ (style.getTypeface (-1), medium);
    EXPECT_EQ (regular->getName(), "Arimo");
    EXPECT_NE (cjk, regular);

    struct Case { int kind; juce::Typeface* face; };
    // Kind 4 differs between the two calls: getTypeface gives the Chinese face, getFont the
    // regular one. The Chinese glyphs come in later, when text is split into runs.
    for (const Case& c : { Case { 0, medium.get() }, Case { 1, light.get() }, Case { 2, regular.get() },
                           Case { 4, regular.get() }, Case { 7, medium.get() }, Case { -2, medium.get() } })
    {
        const juce::Font font = style.getFont (c.kind, 14.0f);
        EXPECT_EQ (font.getTypefacePtr().get(), c.face) << c.kind;
        EXPECT_FLOAT_EQ (font.getHeight(), 14.0f) << c.kind;
        EXPECT_FALSE (font.isBold() || font.isItalic()) << c.kind;
    }

    EXPECT_EQ (style.getRegularFont (18.0f).getTypefacePtr(), regular);

    // Kind 3 is the framework's own default font, none of the embedded faces
    // while the style is not the default look-and-feel.
    const auto defaultFace = style.getFont (3, 14.0f).getTypefacePtr();
    for (const auto& face : { medium, light, regular, cjk })
        EXPECT_NE (defaultFace, face);
}

TEST_F (StyleTest, FontsByRole)
{
    struct Row { int role; int kind; float size; };
    // An unknown role, here -1, gets the same kind and size as role 3. The scale multiplies the
    // size: role 0 at 1.5 gives 16.5.
    const Row rows[] = { { 0, 1, 11.0f }, { 1, 0, 16.0f }, { 2, 0, 19.0f }, { 3, 2, 15.0f },
                         { 4, 1, 12.0f }, { 5, 2, 15.0f }, { -1, 2, 15.0f } };

    pg::ui::Style style;

    for (const auto& row : rows)
    {
        EXPECT_EQ (pg::ui::fontSpecForRole (row.role), std::make_pair (row.kind, row.size)) << row.role;

        const juce::Font font = style.getFontForRole (row.role, 1.5f);
        EXPECT_FLOAT_EQ (font.getHeight(), row.size * 1.5f) << row.role;
        EXPECT_EQ (font.getTypefacePtr(), style.getTypeface (row.kind)) << row.role;
    }
}

TEST_F (StyleTest, MediumFaceIsTheDefaultWhileTheStyleIsTheDefaultLookAndFeel)
{
    pg::ui::Style style;
    juce::LookAndFeel::setDefaultLookAndFeel (&style);
    const auto face = juce::Font (14.0f).getTypefacePtr();
    // The style is a local object, so the global pointer must be reset before it is destroyed.
    // Clearing the cache afterwards keeps later default fonts from picking up the medium face
    // found while this style was the default.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();

    EXPECT_EQ (face, style.getTypeface (0));
}

TEST_F (StyleTest, FitFontToWidthShrinksToFit)
{
    pg::ui::Style style;
    const juce::Font font = style.getFont (2, 20.0f);
    const juce::String text ("Pickup blend");
    const float width = pg::ui::measureLineWidth (font, text);
    ASSERT_GT (width, 50.0f);

    // A text that already fits, even exactly, gets its font back unchanged, and so does an empty
    // text in a width of 1.
    EXPECT_EQ (pg::ui::fitFontToWidth (font, text, width), font);
    EXPECT_EQ (pg::ui::fitFontToWidth (font, text, width + 10.0f), font);
    EXPECT_EQ (pg::ui::fitFontToWidth (font, {}, 1.0f), font);

    // Twice too wide: one pass scales by half x 0.995, which then fits.
    const juce::Font half = pg::ui::fitFontToWidth (font, text, width * 0.5f);
    // 20 * 0.5 * 0.995 = 9.95. The factor 0.995 leaves a small margin, so the scaled line still
    // measures within the width.
    EXPECT_NEAR (half.getHeight(), 20.0f * 0.4975f, 0.01f);
    EXPECT_LE (pg::ui::measureLineWidth (half, text), width * 0.5f);
    EXPECT_EQ (half.getTypefacePtr(), font.getTypefacePtr());

    // A negative width uses the floor 0.01 on every pass and ends at the smallest height.
    EXPECT_FLOAT_EQ (pg::ui::fitFontToWidth (font, text, -5.0f).getHeight(), 0.1f);

    // Chinese text is measured in the face that draws it.
    const juce::String chinese (juce::CharPointer_UTF8 ("单线圈单线圈"));
    const float chineseWidth = pg::ui::measureLineWidth (font, chinese);
    const juce::Font fitted = pg::ui::fitFontToWidth (font, chinese, chineseWidth * 0.3f);
    EXPECT_LE (pg::ui::measureLineWidth (fitted, chinese), chineseWidth * 0.3f * 1.01f);
}

TEST_F (StyleTest, DrawTextPlacesLinesByBaseSize)
{
    pg::ui::Style style;
    // At 10 high, the area is lower than one line of the role's size 15, so any use of its height
    // or vertical centre would show up in the baselines.
    const juce::Rectangle<float> area (0.0f, 0.0f, 100.0f, 10.0f);

    auto draw = [&] (const juce::String& text, juce::Justification justification, bool marker)
    {
        auto image = blankImage (120, 50);
        juce::Graphics g (image);
        style.drawText (g, text, area, 3, juce::Colours::white, justification, marker, false);
        return image;
    };

    // Baselines at 15 and 33, below the area, whatever the vertical justification.
    for (auto justification : { juce::Justification::centredLeft, juce::Justification::topLeft,
                                juce::Justification::bottomLeft })
    {
        const auto image = draw ("A\nB", justification, false);
        // The image is split at y 18, between the baselines 15 and 33. Neither letter goes below
        // its baseline, so the bottom of the ink is the baseline, give or take a pixel.
        const auto a = inkBounds (image, { 0, 0, 120, 18 });
        const auto b = inkBounds (image, { 0, 18, 120, 32 });
        ASSERT_FALSE (a.isEmpty());
        ASSERT_FALSE (b.isEmpty());
        EXPECT_LE (a.getBottom(), 16);
        EXPECT_GE (a.getBottom(), 14);
        EXPECT_LE (b.getBottom(), 34);
        EXPECT_GE (b.getBottom(), 32);
        EXPECT_LE (a.getX(), 2);
    }

    const auto centred = inkBounds (draw ("A\nB", juce::Justification::centred, false));
    EXPECT_NEAR ((float) (centred.getX() + centred.getRight()) * 0.5f, 50.0f, 1.5f);

    const auto right = inkBounds (draw ("A", juce::Justification::centredRight, false));
    // The text ends at the area's right edge, 100, not at the image's, 120.
    EXPECT_GE (right.getRight(), 98);
    EXPECT_LE (right.getRight(), 101);

    // The marker follows the line 4 px after its width.
    const float w = pg::ui::measureLineWidth (style.getFontForRole (3, 1.0f), "A");
    const auto withMarker = draw ("A", juce::Justification::centredLeft, true);
    // The search starts just past the letter so that its ink is not taken for the marker's: a
    // width of 10 gives a start at 11 and a marker expected near 14.
    const auto star = inkBounds (withMarker, { (int) std::ceil (w) + 1, 0, 60, 20 });
    ASSERT_FALSE (star.isEmpty());
    EXPECT_NEAR ((float) star.getX(), w + 4.0f, 2.0f);

    // After a final line break the marker sits on the empty last line at x + 4.
    const auto afterBreak = draw ("A\n", juce::Justification::centredLeft, true);
    const auto secondLine = inkBounds (afterBreak, { 0, 19, 120, 31 });
    ASSERT_FALSE (secondLine.isEmpty());
    EXPECT_NEAR ((float) secondLine.getX(), 4.0f, 2.0f);

    // Empty text draws nothing, so even a requested marker is left out.
    EXPECT_TRUE (inkBounds (draw ({}, juce::Justification::centred, true)).isEmpty());
}

TEST_F (StyleTest, DrawTextTranslatesAndFits)
{
    pg::ui::Style style;
    style.setLanguage (pg::ui::UiLanguage::simplifiedChinese);
    const juce::Rectangle<float> area (0.0f, 0.0f, 120.0f, 30.0f);

    auto drawWithStyle = [&] (const juce::String& text, bool fit)
    {
        auto image = blankImage (200, 30);
        juce::Graphics g (image);
        style.drawText (g, text, area, 3, juce::Colours::white, juce::Justification::centredLeft, false, fit);
        return image;
    };

    // "Strum" is drawn as its translation, in the Chinese face at the em of
    // the role's regular face: the same ink as the translation drawn with that
    // face directly, not Arimo's boxes.
    const juce::String strum (juce::CharPointer_UTF8 ("扫弦"));
    auto drawInFace = [&] (const juce::Typeface::Ptr& face)
    {
        auto image = blankImage (200, 30);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        juce::GlyphArrangement glyphs;
        // Baseline 15 and x 0 repeat where drawText puts role 3 text in this area; a shift of one
        // pixel would fail the comparison.
        glyphs.addLineOfText (juce::Font (face).withHeight (cjkHeightBeside ("ArimoRegular.ttf", 15.0f)), strum, 0.0f, 15.0f);
        glyphs.draw (g);
        return image;
    };

    const auto drawn = drawWithStyle ("Strum", false);
    EXPECT_TRUE (sameImage (drawn, drawInFace (style.getTypeface (4))));
    EXPECT_FALSE (sameImage (drawn, drawInFace (style.getTypeface (2))));
    // Shows that the em correction matters: at a plain 15 the Chinese glyphs would be clearly
    // smaller.
    EXPECT_GT (cjkHeightBeside ("ArimoRegular.ttf", 15.0f), 15.0f * 1.25f);

    // With fitting, a long text stays inside the area width less 20.
    const auto fitted = inkBounds (drawWithStyle ("Hold MIDI 8-17 to apply a technique.", true));
    ASSERT_FALSE (fitted.isEmpty());
    // 120 - 20 = 100, plus 2 for antialiased edges.
    EXPECT_LE (fitted.getRight(), 102);
}

TEST_F (StyleTest, TextFallsBackToTheChineseFaceByRuns)
{
    pg::ui::Style style;
    // Asked for after the Style exists, since it is this Style's faces that the runs below must
    // use.
    const auto* faces = pg::ui::getActiveTextFaces();
    ASSERT_NE (faces, nullptr);

    const juce::Font font = style.getFont (2, 14.0f);
    const auto runs = pg::ui::splitIntoRuns (juce::CharPointer_UTF8 ("S / 单线圈 x"), font, faces);
    // A space joins the run before it: the one after the slash stays Latin, the one after the
    // ideographs goes to the Chinese face, and x starts a new run.
    ASSERT_EQ (runs.size(), 3u);
    EXPECT_EQ (runs[0].text, "S / ");
    EXPECT_EQ (runs[0].font.getTypefacePtr(), style.getTypeface (2));
    EXPECT_EQ (runs[1].text, juce::String (juce::CharPointer_UTF8 ("单线圈 ")));
    EXPECT_EQ (runs[1].font.getTypefacePtr(), style.getTypeface (4));
    EXPECT_FLOAT_EQ (runs[1].font.getHeight(), cjkHeightBeside ("ArimoRegular.ttf", 14.0f));
    EXPECT_EQ (runs[2].text, "x");

    // Kind 4 (the language buttons) draws its characters through the Chinese face too.
    const auto button = pg::ui::splitIntoRuns (juce::CharPointer_UTF8 ("日"), style.getFont (4, 14.0f), faces);
    ASSERT_EQ (button.size(), 1u);
    EXPECT_EQ (button[0].font.getTypefacePtr(), style.getTypeface (4));

    // A fitted Chinese line draws the Chinese glyphs, not boxes.
    auto drawFitted = [&] (const juce::Font& f)
    {
        auto image = blankImage (200, 30);
        juce::Graphics g (image);
        pg::ui::drawFittedText (g, juce::CharPointer_UTF8 ("S / 单线圈"), { 0.0f, 0.0f, 200.0f, 30.0f }, f,
                                juce::Colours::white, juce::Justification::centredLeft);
        return image;
    };

    auto reference = blankImage (200, 30);
    {
        juce::Graphics g (reference);
        g.setColour (juce::Colours::white);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, "S / ", 0.0f, 0.0f);
        glyphs.addLineOfText (juce::Font (style.getTypeface (4)).withHeight (cjkHeightBeside ("ArimoRegular.ttf", 14.0f)),
                              juce::CharPointer_UTF8 ("单线圈"),
                              glyphs.getBoundingBox (0, -1, true).getRight(), 0.0f);
        // Both pieces were laid out at y 0, the second starting at the right edge of the first.
        // Moving them in one call keeps their distance while the line is centred vertically.
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), 0.0f, 0.0f, 200.0f, 30.0f, juce::Justification::centredLeft);
        glyphs.draw (g);
    }

    EXPECT_TRUE (sameImage (drawFitted (font), reference));

    // Text the font covers draws exactly as the framework's one-line drawText.
    auto framework = blankImage (200, 30);
    {
        juce::Graphics g (framework);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText ("Bridge pickup", juce::Rectangle<float> (0.0f, 0.0f, 200.0f, 30.0f), juce::Justification::centred, false);
    }
    auto fittedEnglish = blankImage (200, 30);
    {
        juce::Graphics g (fittedEnglish);
        pg::ui::drawFittedText (g, "Bridge pickup", { 0.0f, 0.0f, 200.0f, 30.0f }, font, juce::Colours::white,
                                juce::Justification::centred);
    }
    EXPECT_TRUE (sameImage (fittedEnglish, framework));

    // Fitted into a narrow area, the line is made smaller and stays inside it.
    auto narrow = blankImage (200, 30);
    {
        juce::Graphics g (narrow);
        pg::ui::drawFittedText (g, juce::CharPointer_UTF8 ("S / 单线圈"), { 10.0f, 0.0f, 30.0f, 30.0f }, font,
                                juce::Colours::white, juce::Justification::centred);
    }
    const auto ink = inkBounds (narrow);
    ASSERT_FALSE (ink.isEmpty());
    // The area spans x 10 to 40; one pixel on either side allows for antialiasing.
    EXPECT_GE (ink.getX(), 9);
    EXPECT_LE (ink.getRight(), 41);
}

TEST (Wordmark, FileIsTwoEvenOddOutlinePaths)
{
    int size = 0;
    const char* data = pg::ui::findResourceByFileName ("PalvernGuitarWordmark.svg", size);
    ASSERT_NE (data, nullptr);

    const auto svg = juce::parseXML (juce::String::fromUTF8 (data, size));
    ASSERT_NE (svg, nullptr);
    EXPECT_TRUE (svg->hasTagName ("svg"));
    EXPECT_EQ (svg->getStringAttribute ("width"), "260");
    EXPECT_EQ (svg->getStringAttribute ("height"), "58");
    EXPECT_EQ (svg->getStringAttribute ("viewBox"), "0 0 260 58");

    juce::StringArray fills;
    int elements = 0;
    for (auto* child : svg->getChildIterator())
    {
        ++elements;
        EXPECT_TRUE (child->hasTagName ("path"));
        EXPECT_EQ (child->getStringAttribute ("fill-rule"), "evenodd");
        EXPECT_TRUE (child->getStringAttribute ("d").isNotEmpty());
        fills.add (child->getStringAttribute ("fill"));
    }

    EXPECT_EQ (elements, 2);
    EXPECT_EQ (fills, juce::StringArray ({ "#f3f5f7", "#64d8df" }));

    const juce::String text = juce::String::fromUTF8 (data, size);
    // Such elements or links would make the drawing depend on a font, an image or another
    // resource; the paths must carry the shape alone.
    for (const char* banned : { "<text", "<font", "<image", "href" })
        EXPECT_FALSE (text.contains (banned)) << banned;
}

TEST (Wordmark, LoadsAndDrawsOverTheHoverStrip)
{
    const auto wordmark = pg::ui::loadWordmark();
    ASSERT_NE (wordmark, nullptr);

    // Accepts a null wordmark, which the last checks use to see the strip by itself and then
    // nothing at all.
    auto draw = [&] (const juce::Drawable* w, bool hovered)
    {
        auto image = blankImage (300, 70);
        juce::Graphics g (image);
        pg::ui::drawWordmark (w, g, hovered);
        return image;
    };

    // Both colours are drawn, inside the 260 x 58 design box.
    const auto plain = draw (wordmark.get(), false);
    const auto ink = inkBounds (plain);
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_TRUE (juce::Rectangle<int> (0, 0, 260, 58).contains (ink));
    EXPECT_GT (ink.getWidth(), 150);

    bool light = false, accent = false;
    for (int y = 0; y < 58; ++y)
        for (int x = 0; x < 260; ++x)
        {
            // Exact values match pixels fully covered by one fill. Blended edge pixels are passed
            // over, so one solid pixel of each colour is enough.
            const auto pixel = plain.getPixelAt (x, y).getARGB();
            light = light || pixel == 0xfff3f5f7u;
            accent = accent || pixel == 0xff64d8dfu;
        }
    EXPECT_TRUE (light);
    EXPECT_TRUE (accent);

    // The strip covers (0, 0, 259, 58) under the ink and nothing beyond it.
    const auto hovered = draw (wordmark.get(), true);
    EXPECT_EQ (hovered.getPixelAt (2, 2).getARGB(), 0xff27272bu);
    EXPECT_EQ (hovered.getPixelAt (258, 57).getARGB(), 0xff27272bu);
    // The strip is 259 wide, one less than the design box: x 258 is its last column and y 57 its
    // last row.
    EXPECT_EQ (hovered.getPixelAt (259, 30).getAlpha(), 0);
    EXPECT_EQ (hovered.getPixelAt (10, 58).getAlpha(), 0);

    const auto stripOnly = draw (nullptr, true);
    EXPECT_EQ (stripOnly.getPixelAt (ink.getCentreX(), ink.getCentreY()).getARGB(), 0xff27272bu);
    EXPECT_TRUE (inkBounds (draw (nullptr, false)).isEmpty());
}

} // namespace

namespace
{

// Inherits the scratch settings folder for the test that creates a Style. The break test below is
// a plain TEST because it needs neither.
class TextLayoutRuns : public StyleTest
{
};

TEST (TextRunBreaks, LinesBreakAroundIdeographsButNotBeforeClosingOrAfterOpeningMarks)
{
    struct Case { const char* pair; bool breaks; };
    // An ideograph, Hangul syllable or full-width letter on either side allows a break. A space on
    // either side takes that away, and so does an opening mark before the ideograph, or a closing
    // mark, small kana, length mark, ellipsis or repetition mark after it.
    const Case cases[] = {
        { "弦線", true },  { "弦A", true },  { "A弦", true },  { "가나", true },  { "ＡＢ", true },
        { "AB", false },   { "弦 ", false }, { " 弦", false }, { "弦。", false }, { "弦、", false },
        { "弦ッ", false }, { "弦ー", false }, { "弦)", false }, { "弦」", false }, { "「弦", false },
        { "(弦", false },  { "弦…", false }, { "弦々", false },
    };

    for (const auto& c : cases)
    {
        // Decoding first makes pair[0] and pair[1] whole characters; in the raw bytes one
        // ideograph takes three.
        const juce::String pair = juce::String::fromUTF8 (c.pair);
        EXPECT_EQ (pg::ui::mayBreakBetween (pair[0], pair[1]), c.breaks) << c.pair;
    }
}

TEST_F (TextLayoutRuns, ChineseParagraphsWrapWithinTheWidthInTheChineseFace)
{
    pg::ui::Style style;
    const juce::String paragraph (juce::CharPointer_UTF8 (
        "清晰均衡的单线圈起点。六弦分配保留琶音余韵，短暂重叠的音符可触发击弦与勾弦。自动 Slap/Pop 关闭。"));

    juce::AttributedString text;
    pg::ui::appendTextRuns (text, paragraph, style.getFont (2, 13.0f), juce::Colour (0xffcbd0d5));
    // Splitting may change the font of a piece but must not add, drop or reorder a character.
    EXPECT_EQ (text.getText(), paragraph);

    bool latin = false;
    for (int i = 0; i < text.getNumAttributes(); ++i)
    {
        const auto& attribute = text.getAttribute (i);
        const auto part = paragraph.substring (attribute.range.getStart(), attribute.range.getEnd());
        // A piece made up of these characters alone counts as Latin and must keep the regular
        // face; the rest belongs to the Chinese face, punctuation included.
        const auto* expectedFace = part.containsOnly (" Slap/Pop") ? style.getTypeface (2).get() : style.getTypeface (4).get();
        latin = latin || part.containsOnly (" Slap/Pop");
        EXPECT_EQ (attribute.font.getTypefacePtr().get(), expectedFace) << part;
        // Setting the lowest bit before comparing accepts blue values 0xd4 and 0xd5, so
        // neighbouring pieces may differ in that one bit.
        EXPECT_EQ (attribute.colour.getARGB() | 1u, 0xffcbd0d5u);

        // No line may start with closing punctuation: it stays with the character before.
        EXPECT_FALSE (part.startsWith (juce::CharPointer_UTF8 ("。")) || part.startsWith (juce::CharPointer_UTF8 ("，"))) << part;
    }
    // Without this, a paragraph set wholly in the Chinese face as a single piece would pass the
    // loop.
    EXPECT_TRUE (latin);

    juce::TextLayout layout;
    layout.createLayout (text, 314.0f);
    // Two lines or more show that wrapping took place; the width check alone would also pass for a
    // short single line.
    EXPECT_GE (layout.getNumLines(), 2);

    for (int i = 0; i < layout.getNumLines(); ++i)
        EXPECT_LE (layout.getLine (i).getLineBoundsX().getEnd(), 314.5f) << i;
}

} // namespace
