/*
 * Holds the editor's look to exact numbers: palette and framework colours, font sizes and faces,
 * and the pixels it draws for buttons, toggles, combo boxes, a slider and file rows. Most cases
 * give a shared look to a local component, render it to an image with snapshot or drawInto, and
 * probe single pixels or search small rectangles for a kind of colour. Where a position or a whole
 * shape matters, two renderings are compared instead. The file row case reads the placed texts
 * through a watcher rather than pixels. Components that were given the look have it taken away
 * again before their test ends.
 */
#include "editor/DornLookAndFeel.h"
#include "editor/EditorPalette.h"
#include "editor/EditorText.h"

#include "EditorTestSupport.h"
#include "ui/PlacedTextWatcher.h"

namespace
{

using pg::test::anyPixel;
using pg::test::hasInk;
using pg::test::snapshot;
using pg::ui::DornLookAndFeel;

// The look is a member, so it outlives the components that the test bodies create on the stack.
class LookTest : public pg::test::EditorTest
{
protected:
    DornLookAndFeel look;
};

TEST (EditorPalette, ColoursAreTheEditorsArgbValues)
{
    // The values include alpha, so a palette colour that became translucent would fail as well as
    // one with another hue.
    const std::pair<juce::Colour, juce::uint32> table[] = {
        { pg::ui::cardColour, 0xff20242a },   { pg::ui::textColour, 0xfff3f1ec }, { pg::ui::goldColour, 0xfff3d570 },
        { pg::ui::cyanColour, 0xff64d8df },   { pg::ui::fieldColour, 0xff15191e }, { pg::ui::lineColour, 0xff3b4149 },
        { pg::ui::brightColour, 0xfff3f5f7 }, { pg::ui::shadowColour, 0xff000000 }, { pg::ui::mutedColour, 0xffaeb5bd },
    };

    for (const auto& [colour, argb] : table)
        EXPECT_EQ (colour.getARGB(), argb);
}

TEST (EditorFontSizes, FormulasClampToTheirRanges)
{
    // The formulas are held as plain function pointers, so one loop can run them all, and each
    // takes the height h of its control.
    struct Case { float (*formula) (float); float h; float expected; };

    // The rows that are not clamped fit 0.4 h - 0.6 for the combo font (30 gives 11.4) and 0.39 h
    // for the other two (30 gives 11.7, 29 gives 11.31). A menu row of 20 would get 7.8 and is
    // raised to 11.
    const Case cases[] = {
        { pg::ui::comboFontSize, 20.0f, 11.0f },       // 7.4 raised
        { pg::ui::comboFontSize, 30.0f, 11.4f },
        { pg::ui::comboFontSize, 40.0f, 14.0f },       // 15.4 lowered
        { pg::ui::navigationFontSize, 30.0f, 11.7f },
        { pg::ui::navigationFontSize, 56.0f, 14.0f },  // 21.84 lowered
        { pg::ui::navigationFontSize, 10.0f, 9.0f },   // 3.9 raised
        { pg::ui::menuRowFontSize, 20.0f, 11.0f },
        { pg::ui::menuRowFontSize, 29.0f, 11.31f },
        { pg::ui::menuRowFontSize, 100.0f, 39.0f },    // no upper limit
    };

    // The products are not exact in float, hence a tolerance rather than equality.
    for (const auto& c : cases)
        EXPECT_NEAR (c.formula (c.h), c.expected, 1.0e-4f) << "h " << c.h;
}

TEST_F (LookTest, SetsTheEditorsFrameworkColours)
{
    // The text highlight is the cyan accent at alpha 0x40, about a quarter, so selected text stays
    // readable through it. The other entries are opaque.
    const std::pair<int, juce::uint32> table[] = {
        { juce::TextEditor::backgroundColourId, 0xff15191e },
        { juce::TextEditor::textColourId, 0xfff3f1ec },
        { juce::TextEditor::outlineColourId, 0xff3b4149 },
        { juce::TextEditor::focusedOutlineColourId, 0xff64d8df },
        { juce::TextEditor::highlightColourId, 0x4064d8df },
        { juce::PopupMenu::backgroundColourId, 0xff14181d },
        { juce::PopupMenu::textColourId, 0xfff3f1ec },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff282e35 },
        { juce::PopupMenu::highlightedTextColourId, 0xff64d8df },
        { juce::TooltipWindow::backgroundColourId, 0xff15191e },
        { juce::TooltipWindow::textColourId, 0xfff3f1ec },
        { juce::TooltipWindow::outlineColourId, 0xff3b4149 },
    };

    for (const auto& [id, argb] : table)
        EXPECT_EQ (look.findColour (id).getARGB(), argb) << "colour id " << id;
}

TEST_F (LookTest, FontsComeFromTheRegularFace)
{
    juce::TextButton button ("New seed");
    // Role 2 is the regular face. The loop below compares typeface pointers, so both fonts must
    // share the look's own typeface object; a second one loaded from the same data would not
    // match.
    const auto regular = look.getTypeface (2);

    for (const auto& font : { look.getTextButtonFont (button, 31), look.getPopupMenuFont() })
        EXPECT_EQ (font.getTypefacePtr(), regular);

    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 31).getHeight(), 13.0f);
    // This font is asked for without a height, yet has the size that 0.39 h gives for 31 pixels:
    // 0.39 * 31 = 12.09.
    EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 12.09f);

    juce::Label label;
    // The size 21 is none of the look's own sizes tested here, so getting it back shows that a
    // label's font passes through unchanged.
    label.setFont (juce::Font (21.0f));
    EXPECT_EQ (look.getLabelFont (label), label.getFont());
}

TEST_F (LookTest, TextButtonFieldFollowsItsState)
{
    juce::TextButton button ("New seed");
    button.setLookAndFeel (&look);
    button.setSize (100, 31);

    const std::pair<juce::Button::ButtonState, juce::uint32> states[] = {
        { juce::Button::buttonNormal, 0xff15191e },
        { juce::Button::buttonOver, 0xff2b3036 },
        { juce::Button::buttonDown, 0xff343a40 },
    };

    for (const auto& [state, fill] : states)
    {
        button.setState (state);
        const auto image = snapshot (button);
        // Row 4 lies below the outline and above the caption, so it holds the bare fill.
        EXPECT_EQ (image.getPixelAt (50, 4).getARGB(), fill);
        EXPECT_EQ (image.getPixelAt (50, 0).getAlpha(), 0);          // inset 2: nothing on the edge
        EXPECT_NE (image.getPixelAt (50, 2), image.getPixelAt (50, 4)); // the outline
        // Columns 2 and 97 mirror each other in a width of 100 (99 - 2 = 97), so an outline
        // shifted to one side would fail.
        EXPECT_EQ (image.getPixelAt (2, 15), image.getPixelAt (97, 15));

        // The caption is cyan only while the pointer is over the button.
        const bool cyanText = anyPixel (image, { 5, 5, 90, 21 },
                                        [] (juce::Colour c) { return c.getGreen() > c.getRed() + 40; });
        // The pressed state counts as hovered here: both expect cyan. The test asks for green at
        // least 41 above red; the cyan accent has 0xd8 against 0x64, while the normal text colour
        // has slightly less green than red.
        EXPECT_EQ (cyanText, state != juce::Button::buttonNormal);
        // Guards the check above: without it, a caption that was not drawn at all would pass as
        // "not cyan" in the normal state. The fills have a blue of at most 0x40, so they cannot
        // satisfy it.
        EXPECT_TRUE (anyPixel (image, { 5, 5, 90, 21 }, [] (juce::Colour c) { return c.getBlue() > 0x80; }));
    }

    button.setLookAndFeel (nullptr);
}

TEST_F (LookTest, ToggleIsACircularSwitchWithALabelBeyondTwentyFourPixels)
{
    juce::ToggleButton toggle ("Legato");
    toggle.setLookAndFeel (&look);
    toggle.setSize (150, 24);

    toggle.setToggleState (true, juce::dontSendNotification);
    auto on = snapshot (toggle);
    // The switch occupies the top left 20 by 20 pixels whatever the component's height, so (10,
    // 10) is its centre and row 22 is already empty.
    EXPECT_EQ (on.getPixelAt (10, 10).getARGB(), 0xff64d8dfu);
    EXPECT_EQ (on.getPixelAt (10, 3).getARGB(), 0xff15191eu); // the disc between ring and centre
    EXPECT_EQ (on.getPixelAt (10, 22).getAlpha(), 0);
    // Columns 21 to 27 are the gap between switch and label, and the label's ink starts at 28 or
    // later.
    EXPECT_FALSE (hasInk (on, { 21, 0, 7, 24 }));
    EXPECT_TRUE (hasInk (on, { 28, 0, 122, 22 }));

    toggle.setToggleState (false, juce::dontSendNotification);
    auto off = snapshot (toggle);
    EXPECT_EQ (off.getPixelAt (10, 10).getARGB(), 0xff3b4149u);

    // The ring is brighter while hovered.
    toggle.setState (juce::Button::buttonOver);
    auto hovered = snapshot (toggle);
    // Column 1 at mid-height is on the left side of the ring; the centre dot checked next must not
    // react to hovering.
    EXPECT_GT (hovered.getPixelAt (1, 10).getBrightness(), off.getPixelAt (1, 10).getBrightness());
    EXPECT_EQ (hovered.getPixelAt (10, 10).getARGB(), 0xff3b4149u);

    toggle.setState (juce::Button::buttonNormal);
    // At a width of 24 the label is dropped altogether. The two strips checked below, right of and
    // under the 20 pixel switch, must therefore be blank.
    toggle.setSize (24, 24);
    auto narrow = snapshot (toggle);
    EXPECT_TRUE (hasInk (narrow, { 0, 0, 20, 20 }));
    EXPECT_FALSE (hasInk (narrow, { 20, 0, 4, 24 }));
    EXPECT_FALSE (hasInk (narrow, { 0, 20, 24, 4 }));

    toggle.setLookAndFeel (nullptr);
}

// Tells the muted grey from its surroundings even where antialiasing has darkened it. The field is
// bluish too but its red is only 0x15, the cyan accent has a red of 0x64, and the normal text
// colour has less blue than red.
bool isMuted (juce::Colour c) { return c.getRed() > 0x70 && c.getBlue() > c.getRed(); }

TEST_F (LookTest, ComboBoxIsAFieldWithAChevron)
{
    juce::ComboBox box ("Polyphony");
    box.setLookAndFeel (&look);
    box.setSize (120, 31);

    const auto image = snapshot (box);
    EXPECT_EQ (image.getPixelAt (60, 4).getARGB(), 0xff15191eu);
    EXPECT_EQ (image.getPixelAt (60, 0).getAlpha(), 0);

    // The chevron runs (104.5, 13.5) - (108, 17.5) - (111.5, 13.5): its middle and both arms
    // are muted, the points beside it are field.
    for (const auto& p : { juce::Point<int> (107, 16), juce::Point<int> (105, 14), juce::Point<int> (110, 14) })
        EXPECT_TRUE (isMuted (image.getPixelAt (p.x, p.y))) << p.toString();

    // These points lie between the arms, left and right of them, and under the tip, so a filled
    // triangle or a wider chevron would fail.
    for (const auto& p : { juce::Point<int> (108, 13), juce::Point<int> (101, 15), juce::Point<int> (115, 15),
                           juce::Point<int> (108, 20) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), 0xff15191eu) << p.toString();

    box.setLookAndFeel (nullptr);
}

TEST_F (LookTest, GuitarModelBoxIsATranslucentBodyFromFortyOnePixels)
{
    // The component's name selects this style, not its content: the box named "Guitar type" at the
    // end has the same size and gets the ordinary field.
    juce::ComboBox box ("Guitar model");
    box.setLookAndFeel (&look);

    box.setSize (200, 45);
    const auto tall = snapshot (box);
    // Black at alpha 0x66, that is 40 percent. The snapshot starts out transparent, so the pixels
    // keep this exact colour and alpha.
    const juce::Colour body (0x66000000u);

    for (const auto& p : { juce::Point<int> (100, 3), juce::Point<int> (4, 22), juce::Point<int> (188, 22) })
        EXPECT_EQ (tall.getPixelAt (p.x, p.y), body) << p.toString();

    EXPECT_EQ (tall.getPixelAt (0, 0).getAlpha(), 0); // rounded corner

    // Just under the height at which the body style begins, the same box falls back to the field
    // with its chevron, whose tip is 12 from the right edge and 2 below the middle: (200 - 12, 20
    // + 2).
    box.setSize (200, 40);
    const auto ordinary = snapshot (box);
    EXPECT_EQ (ordinary.getPixelAt (100, 4).getARGB(), 0xff15191eu);
    EXPECT_TRUE (isMuted (ordinary.getPixelAt (187, 21))); // chevron tip at (188, 22)
    EXPECT_EQ (ordinary.getPixelAt (188, 17).getARGB(), 0xff15191eu);

    // Any other box is the field at any height.
    juce::ComboBox other ("Guitar type");
    other.setLookAndFeel (&look);
    other.setSize (200, 45);
    EXPECT_EQ (snapshot (other).getPixelAt (100, 4).getARGB(), 0xff15191eu);

    other.setLookAndFeel (nullptr);
    box.setLookAndFeel (nullptr);
}

TEST_F (LookTest, GuitarModelNameIsDrawnInAFixedPlace)
{
    juce::ComboBox box ("Guitar model");
    box.setLookAndFeel (&look);
    box.addItem ("S / Clean Steel", 1);
    box.setSelectedId (1, juce::dontSendNotification);

    // The body, then the name in role 2 and the bright colour at (20, 11, 160, 24.3), whatever the size.
    for (const auto& size : { juce::Point<int> (200, 45), juce::Point<int> (300, 60) })
    {
        box.setSize (size.x, size.y);
        // The reference draws the name through the look's own drawText, so the comparison pins
        // place, role, colour and corner radius, not the shape of the letters. In the 300 wide box
        // the name is still centred on x = 100, not on the box's middle at 150.
        const auto reference = pg::test::drawInto (size.x, size.y, [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colour (0x66000000u));
            g.fillRoundedRectangle (0.0f, 0.0f, (float) size.x, (float) size.y, 8.0f);
            look.drawText (g, "S / Clean Steel", { 20.0f, 11.0f, 160.0f, 24.3f }, 2, pg::ui::brightColour,
                           juce::Justification::centred, false, false);
        });

        const auto image = snapshot (box);
        EXPECT_TRUE (pg::test::sameImage (image, reference)) << size.toString();
        // Two pictures that both lacked the name would be equal, so this makes sure bright text is
        // really there; the body is black and cannot reach this red.
        EXPECT_TRUE (anyPixel (image, { 20, 11, 160, 25 }, [] (juce::Colour c) { return c.getRed() > 0xc0; }));
    }

    box.setLookAndFeel (nullptr);
}

TEST_F (LookTest, ComboTextCoversTheBoxInTheComboFont)
{
    juce::ComboBox box ("Polyphony");
    box.setLookAndFeel (&look);
    box.setSize (120, 20);
    box.addItem ("8", 1);

    juce::Label label;
    // Starts out left-aligned so that the centred result below can only come from
    // positionComboBoxText.
    label.setJustificationType (juce::Justification::centredLeft);
    look.positionComboBoxText (box, label);
    // The label spans the whole box, chevron included. The margins that keep the text off the
    // chevron are applied when the label is drawn, which the next test checks.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (0, 0, 120, 20));
    EXPECT_EQ (label.getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 11.0f);
    EXPECT_EQ (label.getFont().getTypefacePtr(), look.getTypeface (2));

    box.setSize (120, 40);
    EXPECT_FLOAT_EQ (look.getComboBoxFont (box).getHeight(), 14.0f);

    juce::ComboBox model ("Guitar model");
    EXPECT_EQ (look.getComboBoxFont (model).getTypefacePtr(), look.getTypeface (0));
    // This box was never given a size, so its 19 cannot come from a height formula as the ordinary
    // box's 11 and 14 do.
    EXPECT_FLOAT_EQ (look.getComboBoxFont (model).getHeight(), 19.0f);

    box.setLookAndFeel (nullptr);
}

TEST_F (LookTest, ComboLabelIsFittedInsideTheChevronMargins)
{
    juce::ComboBox box ("Pickup");
    box.setLookAndFeel (&look);
    box.setSize (120, 31);
    box.addItem ("A rather long pickup name for a box", 1);
    box.setSelectedId (1, juce::dontSendNotification);

    const auto image = snapshot (box);
    // The margins for this box give (19, 2, 120 - 38, 31 - 4), so text may occupy columns 19 to
    // 100.
    EXPECT_TRUE (anyPixel (image, { 19, 2, 82, 27 }, [] (juce::Colour c) { return c.getRed() > 0x80; }));

    // Squeezed and cut within (19, 2, w - 38, h - 4): no text pixel left of 19 or right of 101.
    auto text = [] (juce::Colour c) { return c.getRed() > 0x60 && c.getRed() >= c.getBlue(); };
    // The colour test wants at least as much red as blue, which leaves the muted chevron out of
    // the search although it lies inside the right-hand rectangle.
    EXPECT_FALSE (anyPixel (image, { 3, 3, 15, 25 }, text));
    EXPECT_FALSE (anyPixel (image, { 102, 3, 16, 25 }, text));

    box.setLookAndFeel (nullptr);
}

TEST_F (LookTest, BlendSliderThumbStaysOnTheTrack)
{
    juce::Slider slider;

    auto draw = [&] (float pos)
    {
        return pg::test::drawInto (200, 30, [&] (juce::Graphics& g)
        {
            // The vertical style is passed on purpose. The thumb position comes in as a pixel
            // argument, so the slider itself needs no range, value or size.
            look.drawLinearSlider (g, 0, 0, 200, 30, pos, 0.0f, 0.0f, juce::Slider::LinearVertical, slider);
        });
    };

    auto isGold = [] (juce::Colour c) { return c.getRed() > 0xc0 && c.getBlue() < 0x90; };
    // The probes compare exact values, which works because they sit in the flat parts of track,
    // fill and thumb, away from antialiased edges.
    const juce::uint32 white = 0xffffffff, track = 0xff11151b, gold = 0xfff3d570;

    // Drawn horizontally whatever the style: gold up to the thumb, track after it.
    const auto middle = draw (100.0f);
    EXPECT_EQ (middle.getPixelAt (50, 15).getARGB(), gold);
    EXPECT_EQ (middle.getPixelAt (150, 15).getARGB(), track);
    EXPECT_EQ (middle.getPixelAt (100, 15).getARGB(), white);
    // The 8 pixel track covers rows 11 to 18 of the 30, so white in row 9 can only be the thumb,
    // which is taller than the track.
    EXPECT_EQ (middle.getPixelAt (100, 9).getARGB(), white);
    EXPECT_EQ (middle.getPixelAt (150, 9).getAlpha(), 0); // the track is 8 high

    const auto before = draw (-50.0f);
    EXPECT_FALSE (anyPixel (before, before.getBounds(), isGold));
    EXPECT_EQ (before.getPixelAt (8, 15).getARGB(), white);
    EXPECT_EQ (before.getPixelAt (100, 15).getARGB(), track);

    // Positions left of the track are clamped to 7.5, where the gold part has no length left.
    EXPECT_TRUE (pg::test::sameImage (before, draw (7.5f)));

    // Past the end the thumb rests at the track's end, 7.5 px in.
    const auto beyond = draw (500.0f);
    EXPECT_TRUE (pg::test::sameImage (beyond, draw (192.5f)));
    EXPECT_EQ (beyond.getPixelAt (192, 15).getARGB(), white);
    EXPECT_EQ (beyond.getPixelAt (180, 15).getARGB(), gold);
}

// A chooser's file row shows the file's size and date in the interface
// language: English as the framework writes them, Chinese and Japanese with
// their own byte word and a numeric date. Larger sizes keep their units.
TEST_F (LookTest, FileRowDetailsAreInTheInterfaceLanguage)
{
    // Collects the texts in the order in which they are placed, so the test reads wording without
    // recognising glyphs.
    struct Recorder : pg::ui::PlacedTextWatcher
    {
        void textPlaced (const pg::ui::PlacedText& placed) override { texts.add (placed.text); }
        juce::StringArray texts;
    };

    const auto folder = base.getChildFile ("rows");
    ASSERT_TRUE (folder.createDirectory());
    // The framework counts months from 0, so this is 5 January 2027, 14:03 local time. Row texts
    // are local time too, which keeps the result independent of the time zone.
    const juce::Time modified (2027, 0, 5, 14, 3);

    auto makeFile = [&] (const char* name, int bytes)
    {
        const auto file = folder.getChildFile (name);
        juce::MemoryBlock data ((size_t) bytes, true);
        EXPECT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
        // The date is set after the content is written, since writing gives the file a new
        // modification time.
        EXPECT_TRUE (file.setLastModificationTime (modified));
        return file;
    };

    // The sizes cover the singular, the plural and the step to a larger unit: 1536 / 1024 = 1.5
    // KB. The strings are UTF-8 bytes and must be decoded as such before they are compared.
    const struct
    {
        pg::ui::UiLanguage language;
        const char *one, *small, *large, *date;
    } cases[] = {
        { pg::ui::UiLanguage::english, "1 byte", "21 bytes", "1.5 KB", "05 Jan '27 14:03" },
        { pg::ui::UiLanguage::simplifiedChinese, "1 字节", "21 字节", "1.5 KB", "2027/01/05 14:03" },
        { pg::ui::UiLanguage::japanese, "1 バイト", "21 バイト", "1.5 KB", "2027/01/05 14:03" },
    };

    const auto one = makeFile ("one.pvg", 1), small = makeFile ("small.pvg", 21), large = makeFile ("large.pvg", 1536);
    // The thread is not started and the list is given no folder. They exist because drawing a row
    // requires a list component; its content comes from the arguments.
    juce::TimeSliceThread thread ("pg-test-list");
    juce::DirectoryContentsList contents (nullptr, thread);
    juce::FileListComponent list (contents);

    for (const auto& c : cases)
    {
        look.setLanguage (c.language);

        for (const auto& [file, size] : { std::pair { one, c.one }, std::pair { small, c.small }, std::pair { large, c.large } })
        {
            // Nothing is told about the recorder explicitly: being alive while the row is drawn is
            // what makes it collect. It must therefore be created before drawInto, and a new one
            // per row keeps the texts apart.
            Recorder recorder;
            // The framework's own descriptions come in; the row shows its own.
            pg::test::drawInto (600, 22, [&] (juce::Graphics& g)
            {
                look.drawFileBrowserRow (g, 600, 22, file, file.getFileName(), nullptr,
                                         juce::File::descriptionOfSizeInBytes (file.getSize()),
                                         file.getLastModificationTime().formatted ("%d %b '%y %H:%M"), false, false, 0, list);
            });
            const juce::StringArray expected { file.getFileName(), juce::String (juce::CharPointer_UTF8 (size)),
                                               juce::String (juce::CharPointer_UTF8 (c.date)) };
            EXPECT_EQ (recorder.texts.joinIntoString (" | "), expected.joinIntoString (" | ")) << (int) c.language;
        }

        // A folder's row has no details.
        Recorder recorder;
        // For a folder the size and date arguments are empty and the directory flag is true, so
        // the name has to be the single text placed.
        pg::test::drawInto (600, 22, [&] (juce::Graphics& g)
        { look.drawFileBrowserRow (g, 600, 22, folder, folder.getFileName(), nullptr, {}, {}, true, false, 0, list); });
        EXPECT_EQ (recorder.texts.joinIntoString (" | "), folder.getFileName()) << (int) c.language;
    }
}

} // namespace
