/*
 * Tests the checks that other editor tests rely on: one walks a component tree or the desktop and
 * lists visible texts whose face lacks a character, the other watches the drawing helpers for
 * texts that don't fit their room. Components with good and bad texts are put under a shared root,
 * and the findings are compared with the exact list expected. A finding is the component's id, a
 * colon and the text as drawn, so ids are set before the search. The look in force decides the
 * outcome, whether inherited from the root, set on a component or taken from the default.
 */
#include "editor/DornLookAndFeel.h"
#include "editor/EditorText.h"
#include "editor/ScopedDefaultLookAndFeel.h"

#include "EditorTestSupport.h"
#include "VisibleTextGlyphCheck.h"

namespace
{

const juce::String chinese (juce::CharPointer_UTF8 ("\xe5\xbc\xa6\xe7\xb7\x9a")); // 弦線
// Beyond the 16-bit range and so four bytes in UTF-8, yet still a single juce_wchar when indexed.
const juce::String hieroglyph (juce::CharPointer_UTF8 ("\xf0\x93\x80\x80"));       // U+13000, in no embedded face

// Members are destroyed in reverse order: the children in owned go before root, and root before
// the looks it may refer to.
class VisibleTextGlyphCheckTest : public pg::test::EditorTest
{
protected:
    pg::ui::DornLookAndFeel look;
    // A plain framework look, as the counterpart that draws without the editor's fallback faces.
    juce::LookAndFeel_V4 stock;
    juce::Component root;

    // Takes ownership, names the child for the findings and shows it under root. The reference
    // stays valid until TearDown, because growth of the vector moves the pointers and not the
    // components. Findings come in the order of these calls.
    template <typename Child>
    Child& add (std::unique_ptr<Child> child, const juce::String& id)
    {
        child->setComponentID (id);
        root.addAndMakeVisible (*child);
        // Taken before the move, which leaves child empty.
        auto& added = *child;
        owned.push_back (std::move (child));
        return added;
    }

    // Looks are detached from the children before they are deleted, and root is cleared after
    // them. The base class comes last, so its own clean-up runs when no component of the test is
    // left.
    void TearDown() override
    {
        for (auto& child : owned)
            child->setLookAndFeel (nullptr);

        owned.clear();
        root.setLookAndFeel (nullptr);
        EditorTest::TearDown();
    }

    std::vector<std::unique_ptr<juce::Component>> owned;
};

TEST_F (VisibleTextGlyphCheckTest, FlagsExactlyTheTextsWhoseFaceLacksACharacter)
{
    // Children without a look of their own inherit this one.
    root.setLookAndFeel (&look);
    const auto regular = look.getFont (2, 15.0f);

    // Drawn by the editor's look: the fallback faces have every character.
    auto& label = add (std::make_unique<juce::Label> ("", chinese), "good-label");
    // The regular face lacks these characters, but the editor's look fills them in when it draws a
    // label, so this is no finding.
    label.setFont (regular);
    add (std::make_unique<juce::TextButton> (chinese), "good-button");
    add (std::make_unique<juce::ToggleButton> ("Strum"), "good-toggle");
    auto& box = add (std::make_unique<juce::ComboBox>(), "good-box");
    box.addItem (chinese, 1);
    box.setSelectedId (1, juce::dontSendNotification);
    auto& anyText = add (std::make_unique<juce::TextEditor>(), "good-editor");
    // A text editor draws in the one face it is given, so that face must cover both the Chinese
    // and the Latin part. The font is set first because JUCE applies it to text added afterwards.
    anyText.setFont (look.getAnyTextFont (15.0f));
    anyText.setText (chinese + " Palvern");

    // A character no face has, a text editor (one face) and a label in a stock look.
    add (std::make_unique<juce::Label> ("", "A" + hieroglyph), "bad-rare");
    auto& editor = add (std::make_unique<juce::TextEditor>(), "bad-editor");
    // The same face that is fine for the label above fails here, since a text editor gets no
    // fallback from the look.
    editor.setFont (regular);
    editor.setText (chinese);
    auto& stockLabel = add (std::make_unique<juce::Label> ("", chinese), "bad-stock-label");
    stockLabel.setFont (regular);
    // Overrides the look inherited from root, so neither the face nor the drawing offers a
    // fallback.
    stockLabel.setLookAndFeel (&stock);
    auto& stockButton = add (std::make_unique<juce::TextButton> (chinese), "bad-stock-button");
    stockButton.setLookAndFeel (&stock);

    // Hidden texts are not seen.
    auto& hidden = add (std::make_unique<juce::Label> ("", hieroglyph), "hidden");
    // add made it visible, so it has to be hidden again afterwards.
    hidden.setVisible (false);

    const auto findings = pg::test::findTextsWithoutGlyphs (root, look.getTextFaces());
    // One entry per bad component, in the order they were added. The whole text is reported, not
    // just the missing character: "A" is listed along with the hieroglyph.
    const juce::StringArray expected { "bad-rare: A" + hieroglyph, "bad-editor: " + chinese,
                                       "bad-stock-label: " + chinese, "bad-stock-button: " + chinese };
    // Comparing joined text catches missing, extra and reordered findings in one check, and a
    // failure prints both lists.
    EXPECT_EQ (findings.joinIntoString ("\n"), expected.joinIntoString ("\n"));
}

TEST_F (VisibleTextGlyphCheckTest, ButtonsInTheSharedStyleAreCheckedTranslated)
{
    // "STRING" is drawn as its Japanese translation.
    root.setLookAndFeel (&look);
    look.setLanguage (pg::ui::UiLanguage::japanese);
    add (std::make_unique<juce::TextButton> ("STRING"), "string");

    // Keeps the known faces but cuts the fallbacks down to the first, which lacks the Japanese
    // character. The finding must then name the translation, not the key "STRING" that the button
    // holds and that the face could draw.
    pg::ui::TextFaceSet regularOnly { look.getTextFaces().known, { look.getTextFaces().fallbacks.front() } };
    EXPECT_EQ (pg::test::findTextsWithoutGlyphs (root, regularOnly).joinIntoString ("\n"),
               "string: " + pg::ui::translate ("STRING", pg::ui::UiLanguage::japanese));
    // With the complete set the same button is no finding, so the one above came from the missing
    // faces.
    EXPECT_TRUE (pg::test::findTextsWithoutGlyphs (root, look.getTextFaces()).isEmpty());
}

TEST_F (VisibleTextGlyphCheckTest, TooltipsAreCheckedInTheLookOfTheTooltipWindow)
{
    root.setLookAndFeel (&look);
    auto& button = add (std::make_unique<juce::TextButton> ("OK"), "tipped");
    button.setTooltip (chinese);

    // No tooltip window in the tree: the framework's default look draws it in one face.
    EXPECT_EQ (pg::test::findTextsWithoutGlyphs (root, look.getTextFaces()).joinIntoString ("\n"), "tipped: " + chinese);

    // As a child of root the tooltip window inherits the editor's look, so the same tip is now
    // judged with the fallback faces.
    add (std::make_unique<juce::TooltipWindow> (&root), "tips");
    EXPECT_TRUE (pg::test::findTextsWithoutGlyphs (root, look.getTextFaces()).isEmpty());
}

TEST_F (VisibleTextGlyphCheckTest, AlertWindowsOnTheDesktopAreChecked)
{
    const auto title = juce::String ("Preset");
    std::unique_ptr<juce::AlertWindow> stockAlert (stock.createAlertWindow (title, chinese, "OK", {}, {},
                                                                            juce::MessageBoxIconType::WarningIcon, 1, nullptr));
    // Becomes the prefix of the finding.
    stockAlert->setComponentID ("stock-alert");
    // Set on the window itself, so the result does not depend on which look is the default at the
    // time.
    stockAlert->setLookAndFeel (&stock);
    // Texts that are not visible are skipped, so an alert left hidden would give no finding.
    stockAlert->setVisible (true);

    std::unique_ptr<juce::AlertWindow> editorAlert (look.createAlertWindow (chinese, chinese, "OK", {}, {},
                                                                            juce::MessageBoxIconType::WarningIcon, 1, nullptr));
    editorAlert->setVisible (true);

    // The stock alert's message (its title is Latin) is the one finding.
    const auto findings = pg::test::findTextsWithoutGlyphsOnDesktop (look.getTextFaces());
    EXPECT_EQ (findings.joinIntoString ("\n"), "stock-alert: " + chinese);

    // Both windows must let go of their looks: this one is deleted, and the stock alert is
    // detached before it goes at the end of the test.
    editorAlert.reset();
    stockAlert->setLookAndFeel (nullptr);
}

TEST_F (VisibleTextGlyphCheckTest, GlyphsOfFacesOutsideTheSetAreFoundFromTheirOutlines)
{
    // The Chinese face outside the set: its outlines tell what it has.
    const auto cjk = look.getTypeface (4);
    // An empty set knows no face, so the answers below can't come from it.
    const pg::ui::TextFaceSet none;
    EXPECT_TRUE (pg::test::hasGlyph (cjk, chinese[0], none));
    EXPECT_TRUE (pg::test::hasGlyph (cjk, 'A', none));
    EXPECT_FALSE (pg::test::hasGlyph (cjk, hieroglyph[0], none));
    // The regular face must still say no; a check that accepted whatever outline it got, such as a
    // missing-glyph box, would fail here.
    EXPECT_FALSE (pg::test::hasGlyph (look.getTypeface (2), chinese[0], none));
}

// The fit check sees texts as the drawing helpers place them: a line cut
// short, a line whose ink leaves its area and a paragraph taller than its
// area are found; texts that fit are not, and nothing is seen once it is gone.
TEST_F (VisibleTextGlyphCheckTest, TextFitCheckFindsTextsThatDoNotFitTheirRoom)
{
    const auto font = look.getFont (2, 15.0f);
    const juce::String longText ("A caption far too long for its box");
    auto draw = [&] (const std::function<void (juce::Graphics&)>& paint) { pg::test::drawInto (300, 100, paint); };

    {
        // Must exist before the drawing starts, because it records texts while they are drawn.
        pg::test::TextFitCheck check;
        draw ([&] (juce::Graphics& g)
        {
            pg::ui::drawLineOfText (g, "Fits", { 0, 0, 100, 20 }, font, juce::Colours::white, juce::Justification::centred, true);
            pg::ui::drawLineOfText (g, longText, { 0, 20, 100, 20 }, font, juce::Colours::white, juce::Justification::centred, true);
            // The word is short enough for the width, but a font 15 high can't keep its ink inside
            // 6.
            pg::ui::drawLineOfText (g, "Low", { 0, 40, 100, 6 }, font, juce::Colours::white, juce::Justification::centred, false);
            // At 60 wide this text needs several lines, and they add up to more than 20. The two
            // characters in the next call fit on one line.
            pg::ui::drawWrappedText (g, longText, { 0, 50, 60, 20 }, font, juce::Colours::white, juce::Justification::topLeft);
            pg::ui::drawWrappedText (g, chinese, { 100, 50, 60, 20 }, font, juce::Colours::white, juce::Justification::topLeft);
        });

        const auto findings = juce::StringArray::fromLines (check.takeFindings());
        // Counts the texts that fit as well: five drawn, three of them reported.
        EXPECT_EQ (check.getNumTextsSeen(), 5);
        // Stops before the entries are indexed, and prints what was found instead.
        ASSERT_EQ (findings.size(), 3) << findings.joinIntoString ("\n");
        EXPECT_TRUE (findings[0].startsWith (longText + ": ") && findings[0].endsWith (" (cut)")) << findings[0];
        EXPECT_TRUE (findings[1].startsWith ("Low: ") && ! findings[1].endsWith (" (cut)")) << findings[1];
        EXPECT_TRUE (findings[2].startsWith (longText + ": ") && ! findings[2].endsWith (" (cut)")) << findings[2];
        // The first call took the findings away, so a second one returns nothing.
        EXPECT_EQ (check.takeFindings(), "");
    }

    // A line squeezed sideways into its room fits, but not at its natural width.
    {
        pg::test::TextFitCheck check;
        // Measured, not written as a number, so the widths below keep their ratio to the text
        // whatever the font's metrics are.
        const float natural = pg::ui::measureLineWidth (font, "Scale length");
        draw ([&] (juce::Graphics& g)
        {
            const auto white = juce::Colours::white;
            const auto centred = juce::Justification::centred;
            // The first line has 2 to spare and is not squeezed. The second has 0.9 of its natural
            // width, above the limit of 0.7, so it is squeezed to 0.900. The third would have to
            // go below 0.7, so it stops there and is cut as well.
            pg::ui::drawFittedLineOfText (g, "Scale length", { 0, 0, natural + 2.0f, 20 }, font, white, centred, 0.7f);
            pg::ui::drawFittedLineOfText (g, "Scale length", { 0, 20, natural * 0.9f, 20 }, font, white, centred, 0.7f);
            pg::ui::drawFittedLineOfText (g, longText, { 0, 40, 100, 20 }, font, white, centred, 0.7f);
            // There is plenty of room, but the font itself is already narrowed to 0.8, and that is
            // reported too.
            pg::ui::drawLineOfText (g, "Narrow", { 0, 60, 200, 20 }, font.withHorizontalScale (0.8f), white, centred, false);
        });

        const auto findings = juce::StringArray::fromLines (check.takeFindings());
        EXPECT_EQ (check.getNumTextsSeen(), 4);
        ASSERT_EQ (findings.size(), 3) << findings.joinIntoString ("\n");
        EXPECT_TRUE (findings[0].startsWith ("Scale length: ") && findings[0].endsWith (" (squeezed to 0.900)")) << findings[0];
        EXPECT_TRUE (findings[1].startsWith (longText + ": ") && findings[1].endsWith (" (cut) (squeezed to 0.700)")) << findings[1];
        EXPECT_TRUE (findings[2].startsWith ("Narrow: ") && findings[2].endsWith (" (squeezed to 0.800)")) << findings[2];
    }

    // Two checks overlap here: when the inner one ends, the earlier one must go on watching. It is
    // a new object, so the nine texts above don't count and the single draw below gives 1.
    pg::test::TextFitCheck gone;
    {
        pg::test::TextFitCheck inner;
    }
    draw ([&] (juce::Graphics& g)
    { pg::ui::drawLineOfText (g, longText, { 0, 0, 50, 20 }, font, juce::Colours::white, juce::Justification::centred, true); });
    EXPECT_EQ (gone.getNumTextsSeen(), 1);
}

} // namespace
