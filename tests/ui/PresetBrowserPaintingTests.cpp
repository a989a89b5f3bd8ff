/*
 * Paints the preset browser into an image and checks pixels, ink counts and layout values. A test
 * opens the browser with show(), changes its state through the mouse, a selection, a setter or a
 * member, and then calls render(); a new state needs a new render before it can be checked.
 * Coordinates are literal positions in the full-size browser, so moving a part of the layout means
 * moving the points sampled here. Exact comparisons suit flat fills; tolerant ones suit blended or
 * antialiased pixels.
 */
#include "PresetBrowserFixture.h"

#include "ui/FittedText.h"
#include "ui/PlacedTextWatcher.h"

#include <cmath>

namespace
{

class PresetBrowserPaintingTest : public pg::test::FullSizePresetBrowserFixture
{
protected:
    static juce::uint32 argb (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getARGB(); }

    // Whether two colours match within a small rounding tolerance per channel.
    static bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
    {
        // The channel getters return unsigned bytes, which are promoted to int before the
        // subtraction, so a difference may be negative and std::abs gives the true distance. Alpha
        // counts too: a translucent pixel does not match an opaque one.
        return std::abs (a.getAlpha() - b.getAlpha()) <= tolerance && std::abs (a.getRed() - b.getRed()) <= tolerance
               && std::abs (a.getGreen() - b.getGreen()) <= tolerance && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // Pixels in the area that differ from the background colour.
    static int countInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
    {
        // Right and bottom edges are exclusive: { 500, 215, 20, 15 } covers x 500 to 519 and y 215
        // to 229. Pixels outside the image read as transparent and would count as ink against an
        // opaque background.
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (! near (image.getPixelAt (x, y), background, 6))
                    ++count;
        return count;
    }

    const juce::Colour accent { 0xff64d8df };
    const juce::Colour pane { 0xff1b1d22 };
    const juce::Colour listBackground { 0xff1d1f24 };
};

TEST_F (PresetBrowserPaintingTest, BackdropPanelAndColumnsHaveTheirColours)
{
    browser->show (0);
    const auto image = render();

    // Outside the panel the image keeps the backdrop's own alpha, 0x4c or about 30 % black,
    // because nothing opaque is painted there.
    EXPECT_EQ (argb (image, 20, 20), 0x4c000000u);
    EXPECT_EQ (argb (image, 110, 540), 0xff17191eu);
    EXPECT_EQ (argb (image, 270, 530), 0xff1d1f24u);
    EXPECT_EQ (argb (image, 880, 300), 0xff1b1d22u);
    EXPECT_EQ (argb (image, 600, 477), 0xff383a40u);
    EXPECT_EQ (argb (image, 535, 300), 0xff383a40u);
    // The shadow shows below the panel: backdrop with the shadow over it.
    EXPECT_TRUE (near (image.getPixelAt (500, 550), juce::Colour (0x4c000000).overlaidWith (juce::Colour (0x61000000))));
}

TEST_F (PresetBrowserPaintingTest, TheFocusBarFollowsTheFocusedCategory)
{
    browser->show (0);
    EXPECT_EQ (argb (render(), 107, 124), accent.getARGB());

    browser->selectCategory (1);
    const auto image = render();
    EXPECT_NE (argb (image, 107, 124), accent.getARGB());
    EXPECT_EQ (argb (image, 107, 186), accent.getARGB());
}

TEST_F (PresetBrowserPaintingTest, ButtonsChangeWithHover)
{
    browser->show (0);
    auto image = render();
    EXPECT_EQ (argb (image, 720, 515), 0xff64d8dfu);

    // The resting cancel button is the pane under 2 % accent. Its outline puts accent at alpha
    // 0xb8, about 72 %, over that fill rather than over the bare pane.
    const auto cancelFill = pane.overlaidWith (accent.withAlpha (0.02f));
    EXPECT_TRUE (near (image.getPixelAt (602, 515), cancelFill.overlaidWith (juce::Colour (0xb864d8df))));
    EXPECT_TRUE (near (image.getPixelAt (610, 515), cancelFill));

    browser->mouseMove (mouseAt (720.0f, 515.0f));
    image = render();
    EXPECT_EQ (argb (image, 720, 515), 0xff72dbe1u);

    // Moving straight from one button to the other must also end the confirm button's hover, so
    // its resting colour is expected again below.
    browser->mouseMove (mouseAt (610.0f, 515.0f));
    image = render();
    const auto hoveredFill = pane.overlaidWith (accent.withAlpha (0.16f));
    EXPECT_TRUE (near (image.getPixelAt (610, 515), hoveredFill));
    EXPECT_TRUE (near (image.getPixelAt (602, 515), accent));
    EXPECT_EQ (argb (image, 720, 515), 0xff64d8dfu);

    // White text on the confirm button, hovered or not.
    for (bool hovered : { false, true })
    {
        browser->mouseMove (mouseAt (hovered ? 720.0f : 600.0f, hovered ? 515.0f : 300.0f));
        const auto shot = render();
        // Brightness is the largest channel, so the button's fill stays below the limit: 0xdf
        // gives 0.87 at rest and 0xe1 gives 0.88 under the mouse. Pixels above 0.97 come from the
        // text.
        int white = 0;
        for (int y = 505; y < 525; ++y)
            for (int x = 740; x < 850; ++x)
                white += shot.getPixelAt (x, y).getBrightness() > 0.97f ? 1 : 0;
        EXPECT_GT (white, 10) << hovered;
    }
}

TEST_F (PresetBrowserPaintingTest, ThePreviewButtonShowsAvailabilityAndProgress)
{
    browser->show (0);
    // Unavailable, the button uses one grey at two strengths: alpha 0x40, about 25 %, for outline
    // and triangle, and alpha 0x05, about 2 %, for the fill below them.
    const juce::Colour grey (0x40a7a8ab);
    const auto greyFill = pane.overlaidWith (juce::Colour (0x05a7a8ab));

    // Without canPreview: grey, a play triangle, and no highlight under the mouse.
    browser->mouseMove (mouseAt (575.0f, 515.0f));
    auto image = render();
    EXPECT_TRUE (near (image.getPixelAt (558, 515), greyFill.overlaidWith (grey)));
    EXPECT_TRUE (near (image.getPixelAt (574, 515), greyFill.overlaidWith (grey)));
    EXPECT_TRUE (near (image.getPixelAt (585, 515), greyFill));

    // The mouse has not moved, so it is still over the button: setting the callback is enough for
    // the next paint to show a full accent outline.
    browser->canPreview = [] (int) { return true; };
    image = render();
    EXPECT_TRUE (near (image.getPixelAt (558, 515), accent));
    EXPECT_TRUE (near (image.getPixelAt (574, 515), accent));

    // A progress of 0.25 is a quarter turn. The samples lie around (575, 515): (583, 506) is 8
    // right and 9 up, about 12 from the centre and inside that quarter.
    browser->setPreviewState (true, 0.25f);
    image = render();
    const auto fill = pane.overlaidWith (accent.withAlpha (0.02f));
    // The arc runs from 12 o'clock clockwise to 3 o'clock; the ring alone at 6 o'clock.
    EXPECT_TRUE (near (image.getPixelAt (583, 506), accent, 40));
    // Green tells arc from ring: the accent has 0xd8, above the 0xa0 limit, while the faint ring
    // at 6 o'clock must stay under 0x80 yet exceed the fill's value of about 0x20. The point 14
    // left and 14 down is about 20 from the centre and must show bare fill.
    EXPECT_GT (image.getPixelAt (575, 503).getGreen(), 0xa0);
    EXPECT_LT (image.getPixelAt (575, 526).getGreen(), 0x80);
    EXPECT_GT (image.getPixelAt (575, 526).getGreen(), fill.getGreen());
    EXPECT_TRUE (near (image.getPixelAt (561, 529), fill, 6));
    // The stop square.
    EXPECT_TRUE (near (image.getPixelAt (575, 515), accent));
}

TEST_F (PresetBrowserPaintingTest, TheCurrentProgramKeepsItsDotAndTheSelectionShowsTheCheckMark)
{
    browser->show (1);
    // Row indices run one ahead of programs here: row 1 holds program 0 and row 2 holds program 1.
    // Row tops follow 99 + 51 * row, giving 150 and 201.
    browser->selectRow (1);
    ASSERT_EQ (browser->getSelectedProgram(), 0);
    const auto image = render();

    EXPECT_TRUE (near (image.getPixelAt (286, 224), accent));      // dot on program 1's row (y 201)
    EXPECT_TRUE (near (image.getPixelAt (507, 178), accent, 30));  // check mark on program 0's row (y 150)
    EXPECT_FALSE (near (image.getPixelAt (286, 173), accent, 60)); // no dot on the selected row
    EXPECT_EQ (countInk (image, { 500, 215, 20, 15 }, listBackground), 0); // no check on program 1's row

    // Row separators between rows, in the list's inner width.
    EXPECT_TRUE (near (image.getPixelAt (400, 199), listBackground.overlaidWith (juce::Colour (0xa6383a40))));
    EXPECT_EQ (argb (image, 280, 199), listBackground.getARGB());
}

TEST_F (PresetBrowserPaintingTest, TheEditedMarkerShowsOnlyForTheModifiedCurrentProgram)
{
    browser->show (0);

    // Recomputes the marker's place for the entry selected at the time of the call. The name
    // starts at x 558 and is shrunk to 294 wide if needed; the marker follows 4 after it. A
    // measured width of 100 puts it at x 662 to 674.
    auto markerArea = [this]
    {
        const auto* entry = browser->getSelectedEntry();
        const auto font = pg::ui::fitFontToWidth (style->getFont (2, 20.0f), entry->name, 294.0f);
        const float w = pg::ui::measureLineWidth (font, entry->name);
        return juce::Rectangle<float> (562.0f + std::min (298.0f, w), 139.0f, 12.0f, 27.0f).toNearestInt();
    };

    EXPECT_EQ (countInk (render(), markerArea(), pane), 0);

    browser->setModified (true);
    EXPECT_GT (countInk (render(), markerArea(), pane), 3);

    // The modified flag stays set. What removes the marker is that the selected program is no
    // longer the current one.
    browser->selectRow (2);
    ASSERT_NE (browser->getSelectedProgram(), 0);
    EXPECT_EQ (countInk (render(), markerArea(), pane), 0);
}

// Opened on a custom sound, no row carries the check mark or the current
// dot, and the information pane names the sound (with the edited marker when
// it was changed) without any factory description.
TEST_F (PresetBrowserPaintingTest, ACustomSoundIsNamedAndNoEntryIsMarked)
{
    // Writes down the texts reported during painting with their areas, so the test can tell which
    // string went into a given box. It has to exist before render() is called; the test does
    // nothing else to connect it.
    struct Recorder : pg::ui::PlacedTextWatcher
    {
        void textPlaced (const pg::ui::PlacedText& placed) override { texts.add (placed.text + " @ " + placed.area.toString()); }
        juce::StringArray texts;
    };

    browser->show (-1, "My Sound");
    Recorder recorder;
    const auto image = render();

    // Eight rows of 51 fill the list exactly: 99 + 8 * 51 = 507. The loop indexes rows directly,
    // so there must be at least eight.
    for (int row = 0; row < 8; ++row)
    {
        if (browser->rows[(size_t) row].header)
            continue;
        const int y = 99 + 51 * row;
        EXPECT_EQ (countInk (image, { 500, y + 14, 20, 18 }, listBackground), 0) << "check mark on row " << row;
        EXPECT_FALSE (near (image.getPixelAt (286, y + 24), accent, 60)) << "dot on row " << row;
    }

    const auto nameArea = juce::Rectangle<float> (558.0f, 139.0f, 294.0f, 27.0f).toString();
    EXPECT_TRUE (recorder.texts.contains ("My Sound @ " + nameArea)) << recorder.texts.joinIntoString ("\n");
    for (const auto& entry : browser->categories[0].entries)
        EXPECT_FALSE (recorder.texts.contains (entry.name + " @ " + nameArea)) << entry.name;
    EXPECT_EQ (countInk (image, { 558, 187, 314, 254 }, pane), 0);

    const auto font = pg::ui::fitFontToWidth (style->getFont (2, 20.0f), "My Sound", 294.0f);
    const auto marker = juce::Rectangle<float> (562.0f + pg::ui::measureLineWidth (font, "My Sound"), 139.0f, 12.0f, 27.0f)
                            .toNearestInt();
    EXPECT_EQ (countInk (image, marker, pane), 0);
    browser->setModified (true);
    EXPECT_GT (countInk (render(), marker, pane), 3);
}

TEST_F (PresetBrowserPaintingTest, AFractionalScrollDrawsANinthRowClippedToTheList)
{
    browser->show (0);
    // The position counts rows, so a row's top is 99 + 51 * (row - 2.5). Row 2 starts at 73.5 and
    // keeps its lower 25.5 in view, row 10 starts at 481.5, and rows 2 to 10 make nine where eight
    // whole ones fit.
    browser->scrollPosition = 2.5f;
    const auto image = render();

    // Nothing is drawn above or below the clip, and the clip's edge rows carry ink.
    for (int x = 277; x < 523; x += 3)
    {
        EXPECT_EQ (argb (image, x, 98), listBackground.getARGB()) << x;
        EXPECT_EQ (argb (image, x, 507), listBackground.getARGB()) << x;
    }
    // Row 10 starts at 481.5: its band or its text lies in the clip's last units.
    EXPECT_GT (countInk (image, { 277, 488, 246, 19 }, listBackground), 0);
    // Row 2's lower part is visible at the top (its text ends above 99 + 25.5 - 3 + ...).
    EXPECT_GT (countInk (image, { 277, 99, 246, 22 }, listBackground), 0);
}

TEST_F (PresetBrowserPaintingTest, EveryLanguagePaintsNamesAndAFittedDescription)
{
    const pg::ui::UiLanguage languages[] = { pg::ui::UiLanguage::english, pg::ui::UiLanguage::simplifiedChinese,
                                             pg::ui::UiLanguage::japanese };
    std::vector<juce::Image> shots;

    for (auto language : languages)
    {
        style->setLanguage (language);
        browser->show (0);
        const auto image = render();

        // The focused category carries a white veil of alpha 0x14 over the column colour, so that
        // blend is the background here; against the plain column colour the veil itself would
        // count as ink.
        EXPECT_GT (countInk (image, { 123, 104, 124, 46 }, juce::Colour (0xff17191e).overlaidWith (juce::Colour (0x14ffffff))), 0);
        EXPECT_GT (countInk (image, { 558, 139, 294, 27 }, pane), 0);
        EXPECT_GT (countInk (image, { 558, 187, 314, 254 }, pane), 100);
        // Nothing of the description runs past its box.
        EXPECT_EQ (countInk (image, { 873, 150, 20, 320 }, pane), 0) << (int) language;
        EXPECT_EQ (browser->cachedDescriptionLanguage, language);

        ASSERT_GT (browser->descriptionLayout.getNumLines(), 2);
        for (int l = 0; l < browser->descriptionLayout.getNumLines(); ++l)
            EXPECT_LE (browser->descriptionLayout.getLine (l).getLineBoundsX().getEnd(), 314.5f) << (int) language;

        shots.push_back (image);
    }

    // The texts differ between languages.
    EXPECT_NE (countInk (shots[0], { 558, 187, 314, 254 }, pane), countInk (shots[1], { 558, 187, 314, 254 }, pane));
    EXPECT_NE (countInk (shots[1], { 558, 139, 294, 27 }, pane), countInk (shots[2], { 558, 139, 294, 27 }, pane));
}

TEST_F (PresetBrowserPaintingTest, TheDescriptionKeepsItsParagraphsAndIsCached)
{
    browser->show (0);
    const auto& entry = *browser->getSelectedEntry();
    ASSERT_TRUE (entry.description.contains ("\n\n"));
    browser->updateDescriptionLayout (entry);
    const auto& layout = browser->descriptionLayout;

    // The second text paragraph's first line holds the character after the blank line.
    const int secondStart = entry.description.indexOf ("\n\n") + 2;
    int second = -1;
    for (int l = 1; l < layout.getNumLines(); ++l)
        if (layout.getLine (l).stringRange.getStart() == secondStart)
            second = l;
    ASSERT_GT (second, 0);

    const auto& lastOfFirst = layout.getLine (second - 1);
    const auto& firstOfSecond = layout.getLine (second);
    // lineOrigin.y is the baseline: adding the descent gives a line's bottom, subtracting the
    // ascent its top. The gap must be one empty line at size 13 plus 10 more, 23 in total.
    const float firstBottom = lastOfFirst.lineOrigin.y + lastOfFirst.descent;
    const float secondTop = firstOfSecond.lineOrigin.y - firstOfSecond.ascent;
    const float emptyLine = style->getFont (2, 13.0f).getHeight();
    EXPECT_NEAR (secondTop - firstBottom, emptyLine + 10.0f, 0.05f);
    EXPECT_NEAR (layout.getLine (0).lineOrigin.y - layout.getLine (0).ascent, 0.0f, 0.05f);
    EXPECT_FLOAT_EQ (firstOfSecond.runs.getFirst()->font.getHeight(), style->getFont (2, 13.0f).getHeight());

    // The same entry, text and language keep the layout; a new language rebuilds it.
    const auto before = layout.getNumLines();
    // The emptied layout works as a probe: if the cache is used, the next call leaves it without
    // lines; if the text were laid out again, lines would appear.
    browser->descriptionLayout = juce::TextLayout();
    browser->updateDescriptionLayout (entry);
    EXPECT_EQ (browser->descriptionLayout.getNumLines(), 0);
    style->setLanguage (pg::ui::UiLanguage::japanese);
    browser->updateDescriptionLayout (entry);
    EXPECT_GT (browser->descriptionLayout.getNumLines(), 0);
    EXPECT_EQ (browser->cachedDescriptionText, entry.descriptionJa);
    EXPECT_NE (browser->descriptionLayout.getNumLines(), 0);
    EXPECT_GT (before, 0);
}

TEST_F (PresetBrowserPaintingTest, ALongDescriptionShrinksDownToSizeTen)
{
    struct Case { int words; bool fits; };
    const Case cases[] = { { 260, true }, { 2000, false } };

    for (const auto& c : cases)
    {
        pg::ui::FactoryPresetEntry entry;
        // Id and text differ between the two cases, so the second is not served from the first
        // one's cached layout.
        entry.id = "long-" + juce::String (c.words);
        for (int i = 0; i < c.words; ++i)
            entry.description << "word" << juce::String (i % 10) << " ";

        browser->updateDescriptionLayout (entry);
        const auto& layout = browser->descriptionLayout;
        ASSERT_GT (layout.getNumLines(), 0);
        const float size = layout.getLine (0).runs.getFirst()->font.getHeight();
        EXPECT_EQ (layout.getHeight() <= 254.0f, c.fits) << c.words << " words at " << size << ": " << layout.getHeight();

        if (c.fits)
        {
            // The largest size that fits: half a unit more would not.
            EXPECT_LT (size, 13.0f);
            EXPECT_GE (size, 10.0f);
            // Sizes move in steps of 0.5: 11.5 doubled is 23 and leaves no remainder, while 11.3
            // doubled is 22.6 and would fail.
            EXPECT_FLOAT_EQ (std::fmod (size * 2.0f, 1.0f), 0.0f);
        }
        else
        {
            EXPECT_FLOAT_EQ (size, style->getFont (2, 10.0f).getHeight());
        }
    }
}

} // namespace
