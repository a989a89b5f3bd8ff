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

} // namespace
