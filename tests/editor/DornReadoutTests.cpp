/*
 * Checks a small value display: a caption, an editable number and a line along the bottom, tied by
 * id to one processor parameter. Values enter through the parameter or through typed text, and the
 * tests set one side and read the other at once. The flag allowOff gives 128 a second meaning: it
 * is shown as Off, and that word can be typed. Refusal, clamping, language and painting are
 * covered too.
 */
#include "editor/DornLookAndFeel.h"
#include "editor/DornReadout.h"
#include "editor/EditorPalette.h"

#include "EditorTestSupport.h"
#include "ui/Translations.h"

namespace
{

using pg::ui::DornReadout;

class DornReadoutTest : public pg::test::EditorTest
{
protected:
    pg::PvmsProcessor processor;
    pg::ui::DornLookAndFeel look;

    std::unique_ptr<DornReadout> makeReadout (const juce::String& id, bool allowOff, const juce::String& unit,
                                              const juce::String& tooltip = {})
    {
        auto readout = std::make_unique<DornReadout> (processor, &look, id, "Caption", allowOff, unit, tooltip);
        readout->setSize (90, 48);
        return readout;
    }

    static void type (DornReadout& readout, const juce::String& text)
    {
        readout.getValueLabel().setText (text, juce::sendNotificationSync);
    }
};

TEST_F (DornReadoutTest, IdsLayoutAndTooltips)
{
    auto slap = makeReadout ("slapVelocity", true, {});
    EXPECT_EQ (slap->getComponentID(), "pg-slapVelocity-control");
    EXPECT_EQ (slap->getName(), "Caption control");
    auto& label = slap->getValueLabel();
    EXPECT_EQ (label.getComponentID(), "pg-slapVelocity-value");
    // The label spans rows 18 to 46 (18 + 29 = 47), which leaves row 47 of the 48 px height free
    // for the bottom line.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (0, 18, 90, 29));
    EXPECT_TRUE (label.isEditableOnDoubleClick());
    EXPECT_FALSE (label.isEditableOnSingleClick());
    EXPECT_EQ (label.getTooltip(), "MIDI velocity 1-127. 128 turns this articulation off.");
    EXPECT_EQ (label.getProperties()["pgTooltipEnglish"].toString(), label.getTooltip());

    EXPECT_EQ (makeReadout ("articulationSplit", false, {})->getValueLabel().getTooltip(),
               "MIDI split note: lower notes slap, upper notes pop.");
    EXPECT_EQ (makeReadout ("strumTime", false, "ms", "Strum tip.")->getValueLabel().getTooltip(), "Strum tip.");
}

TEST_F (DornReadoutTest, ShowsAndFollowsItsParameter)
{
    auto slap = makeReadout ("slapVelocity", true, {});
    EXPECT_EQ (slap->getValueLabel().getText(), "90");

    // 128 is one past the highest MIDI velocity, so it can stand for off, while 127 is still shown
    // as a number.
    processor.setParameterValue ("slapVelocity", 128.0f);
    EXPECT_EQ (slap->getValueLabel().getText(), "Off");
    processor.setParameterValue ("slapVelocity", 127.0f);
    EXPECT_EQ (slap->getValueLabel().getText(), "127");

    EXPECT_EQ (makeReadout ("strumTime", false, "ms")->getValueLabel().getText(), "40 ms");

    // Without allowOff, 128 is only a number (a split note cannot reach it, so use a velocity).
    processor.setParameterValue ("popVelocity", 128.0f);
    EXPECT_EQ (makeReadout ("popVelocity", false, {})->getValueLabel().getText(), "128");

    auto dynamics = makeReadout ("strumDynamics", false, "%");
    // The fraction is multiplied by 100 and rounded to a whole number: 35.6 becomes 36.
    processor.setParameterValue ("strumDynamics", 0.356f);
    EXPECT_EQ (dynamics->getValueLabel().getText(), "36 %");
}

TEST_F (DornReadoutTest, TypedOffNumbersAndRefusals)
{
    auto slap = makeReadout ("slapVelocity", true, {});

    // Case and surrounding spaces do not matter. Going back to 90 first makes each pass change the
    // value again; otherwise the second would already start at 128.
    for (auto* off : { "off", "OFF", " Off " })
    {
        processor.setParameterValue ("slapVelocity", 90.0f);
        type (*slap, off);
        EXPECT_EQ (processor.getParameterValue ("slapVelocity"), 128.0f) << off;
        EXPECT_EQ (slap->getValueLabel().getText(), "Off");
    }

    // Whole-number parameters take the nearest legal value; beyond the range, the end.
    type (*slap, "99.6");
    EXPECT_EQ (processor.getParameterValue ("slapVelocity"), 100.0f);
    EXPECT_EQ (slap->getValueLabel().getText(), "100");
    // The upper end of this range is 128, so a huge number lands on the off value and not on 127.
    type (*slap, "1e300");
    EXPECT_EQ (processor.getParameterValue ("slapVelocity"), 128.0f);
    type (*slap, "-20");
    EXPECT_EQ (processor.getParameterValue ("slapVelocity"), 1.0f);

    // The value is still 1 from the clamped -20, and each refused text has to leave it there, the
    // empty one included.
    for (auto* refused : { "nan", "inf", "-inf", "1e999", "loud", "" })
    {
        type (*slap, refused);
        EXPECT_EQ (processor.getParameterValue ("slapVelocity"), 1.0f) << refused;
        EXPECT_EQ (slap->getValueLabel().getText(), "1") << refused;
    }

    auto split = makeReadout ("articulationSplit", false, {});
    // Without allowOff the word is just an invalid text, so the split keeps its default of 48.
    type (*split, "off");
    EXPECT_EQ (processor.getParameterValue ("articulationSplit"), 48.0f);
    EXPECT_EQ (split->getValueLabel().getText(), "48");
    type (*split, "60");
    EXPECT_EQ (processor.getParameterValue ("articulationSplit"), 60.0f);

    auto dynamics = makeReadout ("strumDynamics", false, "%");
    type (*dynamics, "36");
    EXPECT_NEAR (processor.getParameterValue ("strumDynamics"), 0.36f, 1e-6f);
    EXPECT_EQ (dynamics->getValueLabel().getText(), "36 %");

    auto strum = makeReadout ("strumTime", false, "ms");
    // This parameter is stored in milliseconds, so a text in seconds is converted: 0.1 s becomes
    // 100.
    type (*strum, "0.1 s");
    EXPECT_NEAR (processor.getParameterValue ("strumTime"), 100.0f, 1e-4f);
    EXPECT_EQ (strum->getValueLabel().getText(), "100 ms");
}

TEST_F (DornReadoutTest, OffInTheInterfaceLanguage)
{
    look.setLanguage (pg::ui::UiLanguage::japanese);
    const juce::String off = pg::ui::translate ("Off", pg::ui::UiLanguage::japanese);

    auto pop = makeReadout ("popVelocity", true, {});
    processor.setParameterValue ("popVelocity", 128.0f);
    EXPECT_EQ (pop->getValueLabel().getText(), off);

    processor.setParameterValue ("popVelocity", 100.0f);
    type (*pop, off);
    EXPECT_EQ (processor.getParameterValue ("popVelocity"), 128.0f);
    processor.setParameterValue ("popVelocity", 100.0f);
    // The English word is accepted in the Japanese interface as well, again in any case.
    type (*pop, "oFf");
    EXPECT_EQ (processor.getParameterValue ("popVelocity"), 128.0f);
    look.setLanguage (pg::ui::UiLanguage::english);
}

TEST_F (DornReadoutTest, PaintsCaptionAndBottomLine)
{
    auto readout = makeReadout ("strumTime", false, "ms");
    // Calling paint directly leaves out the value label, which is a child component. That is why
    // rows 16 to 45 can be expected to be empty.
    auto image = pg::test::drawInto (90, 48, [&readout] (juce::Graphics& g) { readout->paint (g); });
    EXPECT_TRUE (pg::test::isRow (image, 47, pg::ui::lineColour));
    EXPECT_TRUE (pg::test::hasInk (image, { 0, 0, 90, 15 }));
    EXPECT_FALSE (pg::test::hasInk (image, { 0, 16, 90, 30 }));
}

} // namespace
