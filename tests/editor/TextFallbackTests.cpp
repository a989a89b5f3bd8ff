#include "editor/DornLookAndFeel.h"
#include "editor/DrawnButtons.h"
#include "editor/EditorText.h"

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
const juce::String strumChinese (juce::CharPointer_UTF8 ("\xe6\x89\xab\xe5\xbc\xa6")); // 扫弦

class TextFallbackTest : public pg::test::EditorTest
{
protected:
    pg::ui::DornLookAndFeel look;

    // Draws the same text path with each character, and asks that both show
    // ink and differ: real glyphs, not boxes.
    void expectGlyphs (const std::function<juce::Image (const juce::String&)>& draw, const char* what)
    {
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
            g.setFont (look.getFont (2, 17.0f));
            g.drawText (text, juce::Rectangle<float> (0, 0, 60, 30), juce::Justification::centred, false);
        });
    };

    EXPECT_TRUE (sameImage (draw (stringChar), draw (lineChar)));
}

TEST_F (TextFallbackTest, DrawUiTextTranslatesAndDrawsInTheChineseFace)
{
    look.setLanguage (pg::ui::UiLanguage::simplifiedChinese);
    const juce::Rectangle<float> area (4.0f, 2.0f, 120.0f, 26.0f);

    auto drawUi = [&] (const juce::String& text)
    {
        return pg::test::drawInto (130, 30, [&] (juce::Graphics& g)
        {
            pg::ui::drawUiText (g, look, text, area, 15.0f, juce::Colours::white, juce::Justification::centred);
        });
    };

    // The same pixels as the translation laid out in the Chinese face directly.
    const auto reference = pg::test::drawInto (130, 30, [&] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::white);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (juce::Font (look.getTypeface (4)).withHeight (15.0f), strumChinese, 0.0f, 0.0f);
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                              juce::Justification::centred);
        glyphs.draw (g);
    });

    const auto strum = drawUi ("Strum");
    EXPECT_TRUE (hasInk (strum, strum.getBounds()));
    EXPECT_TRUE (sameImage (strum, reference));
    EXPECT_TRUE (sameImage (strum, drawUi (strumChinese)));

    expectGlyphs (drawUi, "drawUiText");

    // One line, cut without an ellipsis: a long text stays inside the area.
    const auto longText = drawUi ("Hold MIDI 8-17 to apply a technique. Release to restore normal playing.");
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
        box.setSelectedId (1, juce::dontSendNotification);
        auto image = snapshot (box);
        box.setLookAndFeel (nullptr);
        return image;
    }, "combo label");

    expectGlyphs ([&] (const juce::String& text)
    {
        pg::ui::SectionTab tab (text, &look);
        tab.setSize (157, 37);
        return snapshot (tab);
    }, "section tab");

    expectGlyphs ([&] (const juce::String& text)
    {
        pg::ui::NavigationButton tab (text, &look);
        tab.setSize (250, 30);
        tab.setToggleState (true, juce::dontSendNotification);
        return snapshot (tab);
    }, "navigation tab");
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

    const auto englishTab = navigation ("STRING");
    look.setLanguage (pg::ui::UiLanguage::japanese);
    EXPECT_TRUE (sameImage (navigation ("STRING"), navigation (stringChar)));
    EXPECT_FALSE (sameImage (navigation ("STRING"), englishTab));

    look.setLanguage (pg::ui::UiLanguage::simplifiedChinese);
    EXPECT_TRUE (sameImage (toggle ("Strum"), toggle (strumChinese)));
}

} // namespace
