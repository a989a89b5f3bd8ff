#include "editor/DornLookAndFeel.h"
#include "editor/DornReadout.h"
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

} // namespace
