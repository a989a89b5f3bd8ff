/*
 * Renders editor texts to images and compares pixels to show that Chinese and Japanese characters
 * come out as real glyphs in drawing helpers, buttons, labels, tooltips, menus, the file browser
 * and alert windows. Two different characters must give different images, while a key and its
 * written-out translation must give the same one. The look's language is state that the draws of a
 * test share, so it is set before the images that depend on it. Further tests cover where tooltips
 * and alert buttons are placed, and how the default look is replaced and put back.
 */
#include "editor/DornKnob.h"
#include "editor/DornLookAndFeel.h"
#include "editor/DornReadout.h"
#include "editor/DrawnButtons.h"
#include "editor/EditorText.h"
#include "editor/ResponsePlot.h"
#include "editor/ScopedDefaultLookAndFeel.h"

#include "EditorTestSupport.h"

#include <functional>

namespace
{

using pg::test::hasInk;
using pg::test::sameImage;
using pg::test::snapshot;

// Two characters of the same width: a face without them draws the same
// missing-glyph box for both, a face with them draws two different glyphs.
const juce::String stringChar (juce::CharPointer_UTF8 ("\xe5\xbc\xa6"));    // 弦
const juce::String lineChar (juce::CharPointer_UTF8 ("\xe7\xb7\x9a"));      // 線
// Written out here so that translated drawings are compared with fixed text, not with the
// translation table under test.
const juce::String strumChinese (juce::CharPointer_UTF8 ("\xe6\x89\xab\xe5\xbc\xa6")); // 扫弦

class TextFallbackTest : public pg::test::EditorTest
{
protected:
    // GoogleTest builds a new fixture for each test, so a test starts with a newly constructed
    // look. Components made inside a test body are destroyed before it.
    pg::ui::DornLookAndFeel look;

    // Draws the same text path with each character, and asks that both show
    // ink and differ: real glyphs, not boxes.
    void expectGlyphs (const std::function<juce::Image (const juce::String&)>& draw, const char* what)
    {
        // Both images come from the same callable, so the character must be the only thing that
        // changes between the calls. The inequality is the deciding check: two missing-glyph boxes
        // of one width would give equal images, however much ink they have.
        const auto a = draw (stringChar), b = draw (lineChar);
        EXPECT_TRUE (hasInk (a, a.getBounds())) << what;
        EXPECT_FALSE (sameImage (a, b)) << what;
    }
};

TEST_F (TextFallbackTest, RegularFaceAloneDrawsBoxesForChinese)
{
    // The premise of the checks below: without the fallback both characters look alike.
    auto draw = [&] (const juce::String& text)
    {
        return pg::test::drawInto (60, 30, [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::white);
            // Sets the plain face and calls Graphics directly, so none of the look's own text
            // drawing takes part.
            g.setFont (look.getFont (2, 17.0f));
            g.drawText (text, juce::Rectangle<float> (0, 0, 60, 30), juce::Justification::centred, false);
        });
    };

    // If this fails, the face or the platform supplies the glyphs by itself, and a passing
    // expectGlyphs no longer shows that the look's fallback did the work.
    EXPECT_TRUE (sameImage (draw (stringChar), draw (lineChar)));
}

TEST_F (TextFallbackTest, DrawUiTextTranslatesAndDrawsInTheChineseFace)
{
    // drawUi hands over only the look, the text and the layout, so the language has to be on the
    // look before the first draw.
    look.setLanguage (pg::ui::UiLanguage::simplifiedChinese);
    // Spans x 4 to 124 in an image 130 wide, which leaves a strip on the right where overflowing
    // text would show.
    const juce::Rectangle<float> area (4.0f, 2.0f, 120.0f, 26.0f);

    auto drawUi = [&] (const juce::String& text)
    {
        return pg::test::drawInto (130, 30, [&] (juce::Graphics& g)
        {
            pg::ui::drawUiText (g, look, text, area, 15.0f, juce::Colours::white, juce::Justification::centred);
        });
    };

    // The same pixels as the translation laid out in the Chinese face directly,
    // at the height that gives it the em of the regular face at 15.
    const auto reference = pg::test::drawInto (130, 30, [&] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::white);
        juce::GlyphArrangement glyphs;
        // A font's em is its height times the face's em per height. Solving for equal ems gives
        // this quotient: with ratios of, say, 0.9 and 0.7 the em is 13.5, so the Chinese face
        // needs a height of about 19.29. Using 15 for both would draw the characters at another
        // size and the pixel comparison would fail.
        const float height = 15.0f * pg::ui::GlyphCoverage::forResource ("ArimoRegular.ttf")->getEmPerHeight()
                             / pg::ui::GlyphCoverage::forResource ("NotoSansSCMedium.ttf")->getEmPerHeight();
        glyphs.addLineOfText (juce::Font (look.getTypeface (4)).withHeight (height), strumChinese, 0.0f, 0.0f);
        // The line was laid out at the origin; this moves the whole run to the centre of the area
        // that drawUiText is given.
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                              juce::Justification::centred);
        glyphs.draw (g);
    });

    const auto strum = drawUi ("Strum");
    EXPECT_TRUE (hasInk (strum, strum.getBounds()));
    // Exact pixel equality covers the translation, the face, the size and the position at once.
    EXPECT_TRUE (sameImage (strum, reference));
    // Text that is already Chinese must pass through unchanged and look the same as the translated
    // key.
    EXPECT_TRUE (sameImage (strum, drawUi (strumChinese)));

    expectGlyphs (drawUi, "drawUiText");

    // One line, cut without an ellipsis: a long text stays inside the area.
    const auto longText = drawUi ("Hold MIDI 8-17 to apply a technique. Release to restore normal playing.");
    // The area ends at x 124, so columns 125 to 129 must stay empty; the column between is left
    // for the soft edge of a glyph.
    EXPECT_FALSE (hasInk (longText, { 125, 0, 5, 30 }));
}

TEST_F (TextFallbackTest, LookAndFeelTextDrawsChineseAndJapaneseGlyphs)
{
    look.setLanguage (pg::ui::UiLanguage::japanese);

    expectGlyphs ([&] (const juce::String& text)
    {
        juce::TextButton button (text);
        button.setLookAndFeel (&look);
        button.setSize (100, 31);
        // The image is taken while the look is attached. The look is detached before the button
        // goes, so nothing refers to it afterwards.
        auto image = snapshot (button);
        button.setLookAndFeel (nullptr);
        return image;
    }, "text button");

    expectGlyphs ([&] (const juce::String& text)
    {
        juce::ToggleButton toggle (text);
        toggle.setLookAndFeel (&look);
        toggle.setSize (150, 24);
        auto image = snapshot (toggle);
        toggle.setLookAndFeel (nullptr);
        return image;
    }, "toggle label");

    expectGlyphs ([&] (const juce::String& text)
    {
        juce::ComboBox box ("String character");
        box.setLookAndFeel (&look);
        box.setSize (120, 31);
        box.addItem (text, 1);
        // A combo box shows the text of its selected item, so adding the item alone would leave
        // the character undrawn. Item ids start at 1 because 0 means that nothing is selected.
        box.setSelectedId (1, juce::dontSendNotification);
        auto image = snapshot (box);
        box.setLookAndFeel (nullptr);
        return image;
    }, "combo label");

    expectGlyphs ([&] (const juce::String& text)
    {
        // The tabs take the look in their constructor, so there is no attach and detach around the
        // snapshot.
        pg::ui::SectionTab tab (text, &look);
        tab.setSize (157, 37);
        return snapshot (tab);
    }, "section tab");

    expectGlyphs ([&] (const juce::String& text)
    {
        pg::ui::NavigationButton tab (text, &look);
        tab.setSize (250, 30);
        // Draws the tab in its selected state, without telling listeners about the change.
        tab.setToggleState (true, juce::dontSendNotification);
        return snapshot (tab);
    }, "navigation tab");
}

// Snapshot of a component drawn in the look.
juce::Image snapshotIn (juce::Component& component, juce::LookAndFeel& look)
{
    // Lends the look for one snapshot only. The image is finished before the look is detached, and
    // the caller gets a component that no longer refers to it.
    component.setLookAndFeel (&look);
    auto image = snapshot (component);
    component.setLookAndFeel (nullptr);
    return image;
}

TEST_F (TextFallbackTest, TextsTheFrameworkDrawsTakeTheFallbackFaces)
{
    // Declared ahead of the lambdas whose knob, plot and readouts take it by reference, so it
    // outlives them all.
    pg::PvmsProcessor processor;
    look.setLanguage (pg::ui::UiLanguage::japanese);

    expectGlyphs ([&] (const juce::String& text)
    {
        juce::Label label ({}, text);
        // The label is given the regular face, which draws boxes for these characters by itself;
        // real glyphs can only come from the way the look draws labels.
        label.setFont (look.getFont (2, 15.0f));
        label.setSize (60, 20);
        return snapshotIn (label, look);
    }, "label");

    expectGlyphs ([&] (const juce::String& text)
    {
        // Two lines of room: the label wraps instead of squeezing.
        juce::Label label ({}, juce::String::repeatedString (text, 12));
        // At this height twelve full-width characters need well over the 100 of width, while 60 of
        // height leaves room for further lines.
        label.setFont (look.getFont (2, 15.0f));
        label.setSize (100, 60);
        return snapshotIn (label, look);
    }, "wrapped label");

    expectGlyphs ([&] (const juce::String& text)
    {
        pg::ui::DornKnob knob (processor, &look, "decay", text, "s", juce::Colours::cyan, "Tip");
        knob.setSize (90, 130);
        return snapshotIn (knob, look);
    }, "knob caption");

    expectGlyphs ([&] (const juce::String& text)
    {
        pg::ui::ResponsePlot plot (processor, look);
        plot.setSize (300, 120);
        // The caption is not a constructor argument, so the plot's own label is changed before the
        // snapshot.
        plot.getCaptionLabel().setText (text, juce::dontSendNotification);
        return snapshotIn (plot, look);
    }, "envelope plot caption");

    expectGlyphs ([&] (const juce::String& text)
    {
        return pg::test::drawInto (60, 30, [&] (juce::Graphics& g) { look.drawTooltip (g, text, 60, 30); });
    }, "tooltip");

    expectGlyphs ([&] (const juce::String& text)
    {
        return pg::test::drawInto (120, 24, [&] (juce::Graphics& g)
        {
            // The flags in order: not a separator, active, not highlighted, not ticked, no
            // submenu. The row is drawn without opening a menu.
            look.drawPopupMenuItem (g, { 0, 0, 120, 24 }, false, true, false, false, false, text, {}, nullptr, nullptr);
        });
    }, "menu row");

    expectGlyphs ([&] (const juce::String& text)
    {
        // Only there because the row drawing needs a list component to refer to. The list refers
        // to the contents and the contents to the thread, so they are declared in this order and
        // destroyed in reverse; the thread is never started.
        juce::TimeSliceThread thread ("pg-test-list");
        juce::DirectoryContentsList contents (nullptr, thread);
        juce::FileListComponent list (contents);
        return pg::test::drawInto (200, 22, [&] (juce::Graphics& g)
        {
            // The name is passed as text, so no such file has to exist. Both images share the
            // suffix, which leaves the character as the only difference.
            look.drawFileBrowserRow (g, 200, 22, {}, text + ".pvg", nullptr, {}, {}, false, false, 0, list);
        });
    }, "file row");

    expectGlyphs ([&] (const juce::String& text)
    {
        juce::TextLayout layout;
        // The header is attributed text, not a component, so it is laid out at the width of the
        // image and drawn by hand.
        layout.createLayout (look.createFileChooserHeaderText (text, text), 200.0f);
        return pg::test::drawInto (200, 80, [&] (juce::Graphics& g) { layout.draw (g, { 0.0f, 0.0f, 200.0f, 80.0f }); });
    }, "file chooser header");

    expectGlyphs ([&] (const juce::String& text)
    {
        // The file name box, the "file:" label and the rest of the framework's browser in the look.
        juce::FileBrowserComponent browser (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                                            base, nullptr, nullptr);
        browser.setLookAndFeel (&look);
        browser.setSize (500, 300);
        browser.setFileName (text + ".pvg");
        auto image = snapshot (browser);
        browser.setLookAndFeel (nullptr);
        return image;
    }, "file chooser name box");

    // Both readouts' "Off" are two characters: boxes would look alike.
    auto offReadout = [&] (pg::ui::UiLanguage language)
    {
        // The language is set before the readout is built, and it stays set on the look after the
        // call.
        look.setLanguage (language);
        // 128 is one above the highest MIDI velocity of 127, so the threshold can't be reached and
        // the readout shows its "Off" text.
        processor.setParameterValue ("slapVelocity", 128.0f);
        pg::ui::DornReadout readout (processor, &look, "slapVelocity", "Slap", true, {}, {});
        readout.setSize (90, 48);
        return snapshotIn (readout, look);
    };

    const auto chineseOff = offReadout (pg::ui::UiLanguage::simplifiedChinese);
    // Looks only at rows 18 to 46 of the 48, so ink above them can't satisfy the check.
    EXPECT_TRUE (hasInk (chineseOff, { 0, 18, 90, 29 }));
    // The Chinese image was taken before this call switches the look to Japanese. The value is the
    // same in both, so only the language can change the pixels.
    EXPECT_FALSE (sameImage (chineseOff, offReadout (pg::ui::UiLanguage::japanese)));
}

TEST_F (TextFallbackTest, AlertWindowsDrawTheirTextsInTheFallbackFacesClearOfTheButtons)
{
    // As the framework opens an alert: created by the default look, drawn in it.
    const pg::ui::ScopedDefaultLookAndFeel scope (look);

    auto makeAlert = [&] (const juce::String& title, const juce::String& message)
    {
        // The framework hands over a raw pointer that the caller must delete, hence the
        // unique_ptr. The 1 is the number of buttons.
        return std::unique_ptr<juce::AlertWindow> (look.createAlertWindow (title, message, "OK", {}, {},
                                                                           juce::MessageBoxIconType::WarningIcon, 1, nullptr));
    };

    // The temporary alert lives until the end of the full expression, so the snapshot is complete
    // before it is deleted. The other text stays Latin, so title and message are checked apart.
    expectGlyphs ([&] (const juce::String& text) { return snapshot (*makeAlert (text, "Preset")); }, "alert title");
    expectGlyphs ([&] (const juce::String& text) { return snapshot (*makeAlert ("Preset", text)); }, "alert message");

    // A long message in the fallback face takes more lines than the framework
    // planned for: the window grows and the text stays above the button.
    for (const int pairs : { 1, 40, 90, 200 })
    {
        // The message has twice as many characters as pairs: from 2 up to 400, which takes it from
        // one line to many.
        const auto alert = makeAlert (lineChar, juce::String::repeatedString (stringChar + lineChar, pairs));
        const juce::Component* button = nullptr;

        for (auto* child : alert->getChildren())
            if (dynamic_cast<juce::TextButton*> (child) != nullptr)
                button = child;

        // Stops the test here, since the pointer is used on the next lines.
        ASSERT_NE (button, nullptr);
        // The text begins 30 below the top of the window, so a layout 100 high needs a button at
        // 130 or lower.
        EXPECT_LE (30.0f + look.layOutAlertText (*alert).getHeight(), (float) button->getY()) << pairs;
        EXPECT_LE (button->getBottom(), alert->getHeight()) << pairs;
    }
}

TEST_F (TextFallbackTest, AlertsForAComponentTakeItsLookWhenAnotherIsTheDefault)
{
    // With this look as the default, the check below would pass even if the owner's look were
    // ignored.
    ASSERT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), &look);

    juce::Component owner;
    owner.setLookAndFeel (&look);
    // The alert is created through the look that the owner reports, not through the default one.
    std::unique_ptr<juce::AlertWindow> alert (owner.getLookAndFeel().createAlertWindow (
        "Preset", stringChar, "OK", {}, {}, juce::MessageBoxIconType::NoIcon, 1, &owner));
    EXPECT_EQ (&alert->getLookAndFeel(), &look);

    alert.reset();
    owner.setLookAndFeel (nullptr);
}

TEST_F (TextFallbackTest, TooltipBoundsHoldTheirTextBesideThePointer)
{
    const juce::Rectangle<int> screen (0, 0, 1000, 800);
    const auto longTip = juce::String::repeatedString (stringChar + lineChar, 60);

    // The pointer is left of and above the centre (500, 400), so the tip opens to the lower right,
    // offset by 24 and 6: 100 + 24 = 124 and 100 + 6 = 106.
    const auto bounds = look.getTooltipBounds (longTip, { 100, 100 }, screen);
    const auto layout = look.layOutTooltip (longTip);
    EXPECT_GE ((float) bounds.getWidth(), layout.getWidth());
    EXPECT_GE ((float) bounds.getHeight(), layout.getHeight());
    // Makes sure the 120 characters really wrap, so the size checks above cover more than a single
    // line.
    EXPECT_GT (layout.getNumLines(), 1);
    EXPECT_EQ (bounds.getPosition(), juce::Point<int> (124, 106));

    // Past the middle it opens towards the top left.
    const auto flipped = look.getTooltipBounds ("Tip", { 900, 700 }, screen);
    // 900 and 700 are past the centre on both axes, so the tip's right edge lies at 888 and its
    // bottom edge at 694.
    EXPECT_EQ (flipped.getRight(), 900 - 12);
    EXPECT_EQ (flipped.getBottom(), 700 - 6);
}

TEST_F (TextFallbackTest, ScopedDefaultLookGivesWindowsWithoutAComponentTheLook)
{
    auto* before = &juce::LookAndFeel::getDefaultLookAndFeel();
    {
        const pg::ui::ScopedDefaultLookAndFeel scope (look);
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &look);

        // An alert with no associated component, as the framework opens it.
        std::unique_ptr<juce::AlertWindow> alert (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
            "Title", "Message", "OK", {}, {}, juce::MessageBoxIconType::NoIcon, 1, nullptr));
        EXPECT_EQ (&alert->getLookAndFeel(), &look);
    }
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), before);

    // A default set in between stays, whichever scope ends first.
    pg::ui::DornLookAndFeel other;
    {
        // On the heap so that it can be ended by hand, after the scope that is created later.
        auto inner = std::make_unique<pg::ui::ScopedDefaultLookAndFeel> (other);
        {
            const pg::ui::ScopedDefaultLookAndFeel outer (look);
            juce::LookAndFeel::setDefaultLookAndFeel (before);
        }
        // The later scope found a default other than its own look when it ended, so it left that
        // default alone.
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), before);
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        // The same for the earlier scope: the default is now look, not other, so ending it must
        // not bring back an older one.
        inner.reset();
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &look);
    }
    // Returns to JUCE's built-in default, so that the default no longer points to look when the
    // fixture is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST_F (TextFallbackTest, ButtonCaptionsAreTranslated)
{
    // "STRING" is 弦 in Japanese: the tab named by the key draws as the tab named 弦.
    auto navigation = [&] (const juce::String& name)
    {
        pg::ui::NavigationButton tab (name, &look);
        tab.setSize (250, 30);
        return snapshot (tab);
    };

    auto toggle = [&] (const juce::String& name)
    {
        juce::ToggleButton button (name);
        button.setLookAndFeel (&look);
        button.setSize (150, 24);
        auto image = snapshot (button);
        button.setLookAndFeel (nullptr);
        return image;
    };

    // Taken while the look still has its initial language, as the image that the translated tab
    // must differ from.
    const auto englishTab = navigation ("STRING");
    look.setLanguage (pg::ui::UiLanguage::japanese);
    EXPECT_TRUE (sameImage (navigation ("STRING"), navigation (stringChar)));
    // Shows that the language changes the caption; the equality above would also hold if both tabs
    // drew the same boxes.
    EXPECT_FALSE (sameImage (navigation ("STRING"), englishTab));

    look.setLanguage (pg::ui::UiLanguage::simplifiedChinese);
    EXPECT_TRUE (sameImage (toggle ("Strum"), toggle (strumChinese)));
}

} // namespace
