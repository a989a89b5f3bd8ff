#include "editor/DornLookAndFeel.h"
#include "editor/DornReadout.h"
#include "editor/DrawnButtons.h"
#include "editor/EditorPalette.h"
#include "editor/EditorText.h"

#include "EditorTestSupport.h"

namespace
{

class ReadoutPainting : public pg::test::EditorTest
{
protected:
    // The look reads the language setting when it is made, before the scratch folder is set.
    void SetUp() override
    {
        EditorTest::SetUp();
        look.setLanguage (pg::ui::UiLanguage::english);
    }

    pg::PvmsProcessor processor;
    pg::ui::DornLookAndFeel look;
};

// A readout paints its caption in 12 px muted text across its top 15 px and a
// one-pixel rule along its bottom.
TEST_F (ReadoutPainting, CaptionAboveAndRuleBelow)
{
    pg::ui::DornReadout readout (processor, &look, "strumTime", "Strum time", false, "ms", {});
    readout.setSize (140, 51);
    const auto painted = pg::test::drawInto (140, 51, [&] (juce::Graphics& g) { readout.paint (g); });
    const auto expected = pg::test::drawInto (140, 51, [&] (juce::Graphics& g) {
        pg::ui::drawUiText (g, look, "Strum time", { 0.0f, 0.0f, 140.0f, 15.0f }, 12.0f, pg::ui::mutedColour,
                            juce::Justification::centredLeft);
        g.setColour (pg::ui::lineColour);
        g.fillRect (0, 50, 140, 1);
    });
    EXPECT_TRUE (pg::test::sameImage (painted, expected));
}

// A section tab h px high: its caption in the regular face at 13 h / 37 over
// all but its bottom 6 px, and a bar of 2 h / 37 px along its bottom, cyan when
// selected.
TEST_F (ReadoutPainting, SectionTabCaptionAndBar)
{
    for (const bool selected : { false, true })
    {
        pg::ui::SectionTab tab ("Delay", &look);
        tab.setSize (120, 74); // twice the design height
        tab.setToggleState (selected, juce::dontSendNotification);
        const auto painted = pg::test::drawInto (120, 74, [&] (juce::Graphics& g) { tab.paintButton (g, false, false); });
        const auto expected = pg::test::drawInto (120, 74, [&] (juce::Graphics& g) {
            pg::ui::drawLineOfText (g, "Delay", { 0.0f, 0.0f, 120.0f, 68.0f }, look.getFont (2, 26.0f),
                                    selected ? pg::ui::textColour : pg::ui::mutedColour, juce::Justification::centred, true);
            g.setColour (selected ? pg::ui::cyanColour : pg::ui::lineColour);
            g.fillRect (0, 70, 120, 4);
        });
        EXPECT_TRUE (pg::test::sameImage (painted, expected)) << selected;
    }
}

// A choice box: a field inset by 2 px with 2.5 px corners and a 1 px outline,
// and a 7 x 4 chevron 10 px from its right edge, stroked 1.1 px in the muted colour.
TEST_F (ReadoutPainting, ChoiceBoxFieldAndChevron)
{
    for (const auto& [w, h] : { std::pair { 88, 31 }, std::pair { 135, 26 } })
    {
        juce::ComboBox box ("Strings");
        box.setSize (w, h);
        const auto painted = pg::test::drawInto (w, h, [&] (juce::Graphics& g) {
            look.drawComboBox (g, w, h, false, 0, 0, 0, 0, box);
        });
        const auto expected = pg::test::drawInto (w, h, [&] (juce::Graphics& g) {
            const juce::Rectangle<float> field (2.0f, 2.0f, (float) w - 4.0f, (float) h - 4.0f);
            g.setColour (pg::ui::fieldColour);
            g.fillRoundedRectangle (field, 2.5f);
            g.setColour (pg::ui::lineColour);
            g.drawRoundedRectangle (field, 2.5f, 1.0f);
            const float x = (float) w - 12.0f, y = (float) (h - 4) * 0.5f + 2.0f;
            juce::Path chevron;
            chevron.startNewSubPath (x - 3.5f, y - 2.0f);
            chevron.lineTo (x, y + 2.0f);
            chevron.lineTo (x + 3.5f, y - 2.0f);
            g.setColour (pg::ui::mutedColour);
            g.strokePath (chevron, juce::PathStrokeType (1.1f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        });
        EXPECT_TRUE (pg::test::sameImage (painted, expected)) << w << " x " << h;
    }
}

} // namespace
