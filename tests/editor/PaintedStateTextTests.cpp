/*
 * Checks the texts that the panel paints itself by drawing the panel into an image and comparing
 * each text's area, pixel by pixel, with a reference that holds the same text on a plain
 * background. A table of rows drives the main test: each row starts from the same preset, sets its
 * parameters, shows its page and is painted once for all its texts. The other tests use the same
 * painting and comparison for the cabinet name, the blend value and the list of techniques, whose
 * colours depend on the key switches.
 */
#include "PanelTestSupport.h"

#include "editor/EditorPalette.h"
#include "editor/EditorText.h"

#include <vector>

namespace
{

using pg::test::PanelTest;
using pg::ui::PvmsPanel;

// Indices in the order showPage takes them; section tells apart pages that share a tab, such as
// the cabinet and the output.
struct Page
{
    int tab, subTab, section;
};

const Page basicPage { 0, 0, 0 }, stringPage { 1, 0, 0 }, performancePage { 2, 0, 0 }, keysPage { 2, 1, 0 },
    cabinetPage { 3, 0, 4 }, outputPage { 3, 0, 5 };

// A text the panel paints itself (not a child component), with the look the
// page gives it; an empty text means the area stays bare.
struct PaintedText
{
    juce::String text;
    juce::Rectangle<float> area;
    // Font height for the regular face. It is ignored when the comparison gets its own drawing
    // function, which is why the blend value can leave it at 0.
    float height;
    juce::Colour colour;
    juce::Justification justification;
};

// The parameters are applied in the order listed, on top of the preset, and the texts are then all
// looked up in a single painting.
struct PaintedRow
{
    const char* what;
    Page page;
    std::vector<std::pair<const char*, float>> parameters;
    std::vector<PaintedText> texts;
};

const auto left = juce::Justification::centredLeft;
const auto centre = juce::Justification::centred;
const auto right = juce::Justification::centredRight;
using pg::ui::brightColour;
using pg::ui::mutedColour;
using pg::ui::textColour;

// A gauge text under string slot i of n.
PaintedText gauge (const char* text, int i, int n)
{
    // The 940 pixel row is split into equal slots with 16 pixels left free in each, and never into
    // fewer than four. Six strings give a pitch of 156.67 and texts 140.67 wide; four give 235 and
    // 219.
    const float d = 940.0f / (float) juce::jmax (4, n);
    return { text, { 30.0f + (float) i * d, 575.0f, d - 16.0f, 15.0f }, 10.0f, mutedColour, centre };
}

// Named because the rows below need the same area twice: once with the text and once expected
// bare. They must stay above the table, which copies them while it is initialised.
const PaintedText strumHint { "F6 Up / G6 Down", { 185, 383, 140, 22 }, 12, mutedColour, left };
const PaintedText slapPopCaption { "Slap / Pop", { 668, 586, 272, 20 }, 12, mutedColour, left };
const juce::Rectangle<float> splitArea { 824, 540, 116, 20 }, voicesArea { 240, 511, 220, 24 };

// Gauges between the outer strings follow a geometric series: from 0.046 to 0.010 over six strings
// the factor is (0.010 / 0.046)^(1/5) = 0.737, so the second is 0.0339. Note names put note 60 in
// octave 4: 61 / 12 is 5 remainder 1, giving C# and 5 - 1 = 4. Polyphony is a choice index, where
// 4 means 16 voices, 7 means 128 and 0 means 1. The live count of 3 is shown as it is, even above
// the limit.
const std::vector<PaintedRow> rows {
    { "strum hint shown", basicPage, { { "strumMode", 1 } }, { strumHint } },
    { "strum hint hidden", basicPage, { { "strumMode", 0 } }, { { "", strumHint.area, 12, mutedColour, left } } },
    { "caption without strum", performancePage, { { "strumMode", 0 } }, { slapPopCaption } },
    { "caption gives way to the strum readouts", performancePage, { { "strumMode", 1 } },
      { { "", slapPopCaption.area, 12, mutedColour, left } } },
    { "split note", performancePage, { { "articulationMode", 1 }, { "articulationSplit", 61 } },
      { { "C#4", splitArea, 12, brightColour, right } } },
    { "lowest split note", performancePage, { { "articulationMode", 1 }, { "articulationSplit", 0 } },
      { { "C-1", splitArea, 12, brightColour, right } } },
    { "highest split note", performancePage, { { "articulationMode", 1 }, { "articulationSplit", 127 } },
      { { "G9", splitArea, 12, brightColour, right } } },
    { "no split note by velocity", performancePage, { { "articulationMode", 0 }, { "articulationSplit", 61 } },
      { { "", splitArea, 12, brightColour, right } } },
    { "six gauges", stringPage, {},
      { gauge ("0.0460 in", 0, 6), gauge ("0.0339 in", 1, 6), gauge ("0.0250 in", 2, 6), gauge ("0.0184 in", 3, 6),
        gauge ("0.0136 in", 4, 6), gauge ("0.0100 in", 5, 6) } },
    { "four bass gauges", stringPage, { { "guitarRange", 2 }, { "stringCount", 4 }, { "gaugeLow", 0.105f }, { "gaugeHigh", 0.045f } },
      { gauge ("0.1050 in", 0, 4), gauge ("0.0792 in", 1, 4), gauge ("0.0597 in", 2, 4), gauge ("0.0450 in", 3, 4) } },
    { "eight gauges", stringPage, { { "stringCount", 8 } },
      { gauge ("0.0460 in", 0, 8), gauge ("0.0297 in", 2, 8), gauge ("0.0124 in", 6, 8), gauge ("0.0100 in", 7, 8) } },
    { "voice limit of the default polyphony", outputPage, { { "polyphony", 4 } },
      { { "3 / 16", voicesArea, 18, textColour, left } } },
    { "voice limit of the largest polyphony", outputPage, { { "polyphony", 7 } },
      { { "3 / 128", voicesArea, 18, textColour, left } } },
    { "voice limit of one voice", outputPage, { { "polyphony", 0 } }, { { "3 / 1", voicesArea, 18, textColour, left } } },
    { "basic captions", basicPage, {},
      { { "Type", { 30, 73, 170, 18 }, 12, mutedColour, left }, { "Strings", { 222, 73, 88, 18 }, 12, mutedColour, left },
        { "String mode", { 690, 73, 174, 18 }, 12, mutedColour, left }, { "Polyphony", { 886, 73, 84, 18 }, 12, mutedColour, left },
        { "Bridge", { 690, 328, 135, 16 }, 12, pg::ui::goldColour, left }, { "Neck", { 835, 328, 135, 16 }, 12, pg::ui::cyanColour, left },
        { "Performance", { 30, 447, 282, 20 }, 16, textColour, left }, { "Envelope", { 358, 447, 282, 20 }, 16, textColour, left },
        { "String", { 686, 447, 284, 20 }, 16, textColour, left } } },
    { "string captions", stringPage, {},
      { { "String envelope", { 30, 295, 400, 22 }, 18, textColour, left }, { "String", { 695, 295, 260, 22 }, 18, textColour, left },
        { "String construction", { 30, 505, 940, 20 }, 12, mutedColour, left } } },
    { "performance captions", performancePage, {}, { { "Seed", { 668, 337, 240, 18 }, 12, mutedColour, left } } },
    { "keys captions", keysPage, {},
      { { "String keys", { 30, 343, 440, 20 }, 12, mutedColour, left }, { "MIDI 0-39", { 700, 343, 270, 20 }, 12, mutedColour, right },
        { "MIDI 8-17", { 730, 477, 240, 20 }, 12, mutedColour, right } } },
    { "drive caption", { 3, 0, 0 }, {}, { { "Type", { 30, 343, 240, 20 }, 12, mutedColour, left } } },
    { "cabinet caption", cabinetPage, {}, { { "Cabinet IR", { 30, 343, 270, 20 }, 12, mutedColour, left } } },
    { "output captions", outputPage, {},
      { { "Peak", { 240, 391, 210, 18 }, 12, mutedColour, left }, { "Voices", { 240, 485, 210, 18 }, 12, mutedColour, left } } },
    { "bass string names", keysPage, { { "guitarRange", 2 }, { "stringCount", 4 } },
      { { "4 / E1", { 30, 373, 225, 20 }, 12, mutedColour, centre }, { "1 / G2", { 735, 373, 225, 20 }, 12, mutedColour, centre } } },
};

class PaintedStateText : public PanelTest
{
protected:
    juce::Image painted()
    {
        // Calls the panel's own paint, so child components are not in the picture. At the design
        // size, the areas in the tables are also pixel coordinates of the image.
        return pg::test::drawInto (PvmsPanel::designWidth, PvmsPanel::designHeight,
                                   [this] (juce::Graphics& g) { panel().paint (g); });
    }

    // Whether the area of the painted panel holds exactly this text, drawn in the
    // caption style on the area's own background, and nothing else.
    testing::AssertionResult shows (const juce::Image& image, const PaintedText& expected,
                                    const std::function<void (juce::Graphics&)>& draw = {})
    {
        // Fractional areas grow to whole pixels: the second of six gauges, from 186.67 to 327.33,
        // is compared from column 186 up to 328.
        const auto box = expected.area.getSmallestIntegerContainer();
        // The top left pixel stands for the whole background. An area must therefore lie on one
        // flat colour, with no text reaching that corner.
        const auto background = image.getPixelAt (box.getX(), box.getY());
        const auto reference = pg::test::drawInto (image.getWidth(), image.getHeight(), [&] (juce::Graphics& g) {
            g.fillAll (background);
            // A drawing function replaces the caption style completely; the text is then used for
            // the failure message alone. With neither function nor text the reference stays plain,
            // so any ink in the area counts as a difference.
            if (draw)
                draw (g);
            else if (expected.text.isNotEmpty()) // one line in the regular face, cut without an ellipsis
                pg::ui::drawLineOfText (g, expected.text, expected.area, panel().getEditorLook().getFont (2, expected.height),
                                        expected.colour, expected.justification, false);
        });

        int differing = 0;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                differing += image.getPixelAt (x, y) != reference.getPixelAt (x, y) ? 1 : 0;

        if (differing == 0)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << differing << " pixels differ from \"" << expected.text << "\" in "
                                           << box.toString();
    }

    void show (const Page& page) { showPage (page.tab, page.subTab, page.section); }
};

TEST_F (PaintedStateText, TextsFollowTheInstrumentsState)
{
    // Set once for all rows; the voice readouts at the output page expect this 3.
    processor->liveVoiceCount.store (3);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Returns to a common state first, so that a string count or strum mode from one row does
        // not carry over into the next. It has to come before the row's own parameters, which it
        // could overwrite.
        processor->applyFactoryPreset (0);
        for (const auto& [id, value] : row.parameters)
            setParameter (id, value);
        show (row.page);
        const auto image = painted();
        for (const auto& text : row.texts)
            EXPECT_TRUE (shows (image, text));
    }
}

TEST_F (PaintedStateText, CabinetNameAndBlendValue)
{
    // Loads the current cabinet's own data again under another name, so the test needs no file and
    // the name is what it can look for.
    const auto bytes = processor->getCabinetData();
    ASSERT_TRUE (processor->loadCabinetData (bytes, "Booth 2x12").wasOk());
    show (cabinetPage);
    EXPECT_TRUE (shows (painted(), { "Booth 2x12", { 350, 366, 620, 31 }, 13, textColour, left }));

    // The blend in percent with one decimal, in the style's value role.
    setParameter ("pickupBlend", 0.28f);
    show (basicPage);
    const PaintedText blend { "28.0 %", { 460, 388, 80, 16 }, 0, brightColour, centre };
    EXPECT_TRUE (shows (painted(), blend, [&] (juce::Graphics& g) {
        // Role 4 brings its own size, so the value is drawn through the look instead of with a
        // font height from the table.
        panel().getEditorLook().drawText (g, blend.text, blend.area, 4, brightColour, centre, false, false);
    }));
}

// A held-technique note that selects a string in manual allocation is shown
// taken (grey); notes of slots beyond the string count, or any note in the
// other modes, leave the entry free.
TEST_F (PaintedStateText, TechniqueEntriesTakenByKeySwitches)
{
    // The muted grey at alpha 0x66, 40 percent, so a taken entry blends with the background and
    // differs clearly from a free one.
    const auto grey = mutedColour.withAlpha ((juce::uint8) 0x66);
    const auto cyan = pg::ui::cyanColour;
    const struct
    {
        const char* what;
        float allocation, strings;
        bool firstTaken, lastTaken;
    } cases[] = {
        { "manual, six strings", 1, 6, true, true },
        { "manual, four strings", 1, 4, true, false },
        { "automatic", 0, 6, false, false },
    };
    // The key switches of slots 0 and 5 are put on notes 8 and 17, the two ends of the technique
    // range. With four strings slot 5 is not in use, so note 17 is free again while note 8 stays
    // taken.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor->applyFactoryPreset (0);
        processor->keySwitches.setKeySwitch (0, 8);
        processor->keySwitches.setKeySwitch (5, 17);
        setParameter ("allocationMode", c.allocation);
        setParameter ("stringCount", c.strings);
        show (keysPage);
        const auto image = painted();
        // Number and name are checked separately because they have different colours when free,
        // cyan and bright, but share the grey when taken.
        EXPECT_TRUE (shows (image, { "8", { 30, 515, 26, 30 }, 18, c.firstTaken ? grey : cyan, left }));
        EXPECT_TRUE (shows (image, { "Light mute", { 61, 515, 151, 30 }, 12, c.firstTaken ? grey : brightColour, left }));
        EXPECT_TRUE (shows (image, { "17", { 782, 560, 26, 30 }, 18, c.lastTaken ? grey : cyan, left }));
        EXPECT_TRUE (shows (image, { "Normal pick", { 813, 560, 151, 30 }, 12, c.lastTaken ? grey : brightColour, left }));
        EXPECT_TRUE (shows (image, { "10", { 406, 515, 26, 30 }, 18, cyan, left })); // never taken here
    }
}

} // namespace
