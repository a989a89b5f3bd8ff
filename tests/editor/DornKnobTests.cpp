/*
 * Checks the rotary knob control from both sides: what it shows for a parameter's value, and what
 * dragging, clicking and typing do to that parameter. The fixture supplies a real processor and
 * look, and the tests build knobs on them by parameter id, mostly on decay, whose range of 0.15 to
 * 20 s and default of 4.8 s explain most of the expected numbers. Notifications are sent
 * synchronously, so a test can read the other side on its next line. The drawing tests look for
 * exact colours or for any ink in chosen areas of an image.
 */
#include "editor/DornKnob.h"
#include "editor/DornLookAndFeel.h"
#include "editor/EditorPalette.h"

#include "EditorTestSupport.h"
#include "ui/Translations.h"

namespace
{

using pg::ui::DornKnob;

TEST (DornKnobValueText, ValueTextsByUnit)
{
    // Percent values are stored as fractions, so 0.45 reads 45.0 %. Seconds below one turn into
    // milliseconds: 0.999 reads 999.0 ms, while 1.2 stays 1.20 s. Hertz drop from two decimals to
    // one at 10, which is why 9.99 and 10.0 both have a row. The two inch rows differ in decimals,
    // two for scaleLength and four for gaugeHigh.
    struct Case { double value; const char* unit; const char* id; const char* expected; };
    const Case cases[] = {
        { 0.45, "%", "brightness", "45.0 %" },   { 0.35, "s", "decay", "350.0 ms" },
        { 1.2, "s", "decay", "1.20 s" },          { 0.999, "s", "decay", "999.0 ms" },
        { 12.5, "ms", "predelay", "12.5 ms" },    { 25.5, "in", "scaleLength", "25.50 in" },
        { 0.0095, "in", "gaugeHigh", "0.0095 in" }, { 2.5, "Hz", "modRate", "2.50 Hz" },
        { 9.99, "Hz", "modRate", "9.99 Hz" },     { 10.0, "Hz", "modRate", "10.0 Hz" },
        { 120.0, "Hz", "cabLowCut", "120.0 Hz" }, { -6.0, "dB", "outputDb", "-6.0 dB" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DornKnob::formatValue (c.value, c.unit, c.id), c.expected) << c.value << " " << c.unit;
}

class DornKnobTest : public pg::test::EditorTest
{
protected:
    // Knobs are handed the processor and the look but live in the test bodies, so they are
    // destroyed before either of these members.
    pg::PvmsProcessor processor;
    pg::ui::DornLookAndFeel look;

    std::unique_ptr<DornKnob> makeKnob (const juce::String& id, const juce::String& caption, const juce::String& unit,
                                        juce::Colour accent = pg::ui::cyanColour)
    {
        auto knob = std::make_unique<DornKnob> (processor, &look, id, caption, unit, accent, caption + " tip.");
        // The bounds and pixel areas in the tests follow from this size: a 78 px rotary centred in
        // 86 px starts at x = (86 - 78) / 2 = 4, and a 64 px value label at 11.
        knob->setSize (86, 129);
        return knob;
    }

    // The user finishing an edit of the value text.
    static void type (DornKnob& knob, const juce::String& text)
    {
        // The label calls its listeners before setText returns. It does so only if the text
        // differs from the one it holds, so typing the text already shown is no edit.
        knob.getValueLabel().setText (text, juce::sendNotificationSync);
    }
};

TEST_F (DornKnobTest, DefaultTextsOfAttachedKnobs)
{
    // Nothing is set beforehand, so these are the parameters' defaults as the knob words them: a
    // release of 0.04 s, for instance, reads 40.0 ms.
    struct Case { const char* id; const char* unit; const char* expected; };
    const Case cases[] = {
        { "decay", "s", "4.80 s" },          { "release", "s", "40.0 ms" },    { "brightness", "%", "70.0 %" },
        { "scaleLength", "in", "25.50 in" }, { "gaugeLow", "in", "0.0460 in" }, { "modRate", "Hz", "0.80 Hz" },
        { "outputDb", "dB", "-9.0 dB" },     { "cabHighCut", "Hz", "12000.0 Hz" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (makeKnob (c.id, "X", c.unit)->getValueLabel().getText(), c.expected) << c.id;
}

TEST_F (DornKnobTest, NamesIdsBoundsAndTooltips)
{
    auto knob = makeKnob ("decay", "Decay", "s");

    EXPECT_EQ (knob->getName(), "Decay control");
    EXPECT_EQ (knob->getComponentID(), "pg-decay-control");

    auto& rotary = knob->getRotary();
    EXPECT_EQ (rotary.getComponentID(), "pg-decay-knob");
    EXPECT_EQ (rotary.getName(), "Decay");
    EXPECT_EQ (rotary.getBounds(), juce::Rectangle<int> (4, 7, 78, 78));
    EXPECT_EQ (rotary.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (rotary.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (rotary.getTooltip(), "Decay tip.");
    // The English tip is also kept as a property, apart from the tooltip itself.
    EXPECT_EQ (rotary.getProperties()["pgTooltipEnglish"].toString(), "Decay tip.");

    auto& caption = knob->getCaptionLabel();
    EXPECT_EQ (caption.getComponentID(), "pg-decay-caption");
    EXPECT_EQ (caption.getBounds(), juce::Rectangle<int> (0, 89, 86, 16));
    EXPECT_EQ (caption.getText(), "Decay");
    // Both start as true, so a false below can only have come from the call.
    bool self = true, children = true;
    caption.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    auto& value = knob->getValueLabel();
    EXPECT_EQ (value.getComponentID(), "pg-decay-value");
    EXPECT_EQ (value.getName(), "Decay value");
    EXPECT_EQ (value.getBounds(), juce::Rectangle<int> (11, 106, 64, 18));
    EXPECT_TRUE (value.isEditableOnDoubleClick());
    EXPECT_FALSE (value.isEditableOnSingleClick());
    const juce::String valueTip =
        "Decay tip. Double-click the value to type. Accepts ms or s; a number without units uses the displayed unit.";
    EXPECT_EQ (value.getTooltip(), valueTip);
    EXPECT_EQ (value.getProperties()["pgTooltipEnglish"].toString(), valueTip);

    // Only the unit in seconds brings the sentence about ms and s; a percent knob's tip ends after
    // the double-click hint.
    auto percent = makeKnob ("brightness", "Brightness", "%");
    EXPECT_EQ (percent->getValueLabel().getTooltip(), "Brightness tip. Double-click the value to type.");

    // Compact mode hides the caption label because the knob then paints the caption itself.
    knob->setCompact (true);
    EXPECT_FALSE (caption.isVisible());
    knob->setCompact (false);
    EXPECT_TRUE (caption.isVisible());
}

TEST_F (DornKnobTest, FollowsAndSetsItsParameter)
{
    auto knob = makeKnob ("decay", "Decay", "s");
    auto& rotary = knob->getRotary();

    // First from the parameter to the knob, then from the rotary back to the parameter; the value
    // text has to follow in both directions.
    processor.setParameterValue ("decay", 1.2f);
    EXPECT_NEAR (rotary.getValue(), 1.2, 1e-5);
    EXPECT_EQ (knob->getValueLabel().getText(), "1.20 s");

    rotary.setValue (2.5, juce::sendNotificationSync);
    EXPECT_NEAR (processor.getParameterValue ("decay"), 2.5f, 1e-5f);
    EXPECT_EQ (knob->getValueLabel().getText(), "2.50 s");

    // Double click and Alt-click return to the default.
    EXPECT_TRUE (rotary.isDoubleClickReturnEnabled());
    EXPECT_NEAR (rotary.getDoubleClickReturnValue(), 4.8, 1e-5);
}

// A press on the rotary at (39, 200) and moves from there, as the framework reports them.
juce::MouseEvent rotaryEvent (juce::Slider& rotary, float y, juce::ModifierKeys mods, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    // The press position stays at y = 200 whatever y is passed, so the distance dragged upwards is
    // 200 - y.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 39.0f, y }, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &rotary, &rotary, now,
                             { 39.0f, 200.0f }, now, 1, dragged);
}

TEST_F (DornKnobTest, VerticalDragOf310PixelsSpansTheRangeAndAltClickResets)
{
    auto knob = makeKnob ("decay", "Decay", "s");
    auto& rotary = knob->getRotary();
    auto* parameter = processor.parameters.getParameter ("decay");
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

    // Starting at the minimum puts the normalised value at 0, so the drag distance translates
    // directly: 155 of 310 px gives 0.5.
    processor.setParameterValue ("decay", 0.15f);
    rotary.mouseDown (rotaryEvent (rotary, 200.0f, left, false));
    rotary.mouseDrag (rotaryEvent (rotary, 200.0f - 155.0f, left, true));
    EXPECT_NEAR (parameter->getValue(), 0.5f, 1e-3f);
    // 400 px is more than the full travel, so the value stops at 1.0, which is 20 s.
    rotary.mouseDrag (rotaryEvent (rotary, 200.0f - 400.0f, left, true));
    EXPECT_NEAR (parameter->getValue(), 1.0f, 1e-6f);
    rotary.mouseUp (rotaryEvent (rotary, 200.0f - 400.0f, left, true));
    EXPECT_EQ (knob->getValueLabel().getText(), "20.00 s");

    const juce::ModifierKeys altLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    // The drag left the parameter at its maximum, so 4.8 afterwards can only come from the reset.
    rotary.mouseDown (rotaryEvent (rotary, 200.0f, altLeft, false));
    rotary.mouseUp (rotaryEvent (rotary, 200.0f, altLeft, false));
    EXPECT_NEAR (processor.getParameterValue ("decay"), 4.8f, 1e-5f);
    EXPECT_EQ (knob->getValueLabel().getText(), "4.80 s");
}

TEST_F (DornKnobTest, TypedValuesSetSnapOrAreRefused)
{
    auto knob = makeKnob ("decay", "Decay", "s");
    auto& label = knob->getValueLabel();

    type (*knob, "250ms");
    EXPECT_NEAR (processor.getParameterValue ("decay"), 0.25f, 1e-6f);
    EXPECT_EQ (label.getText(), "250.0 ms");

    // A refused entry leaves the parameter alone and the label goes back to the parameter's text.
    // 1e999 belongs here because it overflows even a double to infinity, unlike the 1e300 further
    // down.
    for (auto* refused : { "abc", "inf", "nan", "", "5 Hz", "1e999" })
    {
        type (*knob, refused);
        EXPECT_NEAR (processor.getParameterValue ("decay"), 0.25f, 1e-6f) << refused;
        EXPECT_EQ (label.getText(), "250.0 ms") << refused;
    }

    // Below one second a bare number is milliseconds: 5 ms lies under the range and snaps to its minimum.
    processor.setParameterValue ("decay", 0.35f);
    type (*knob, "5");
    EXPECT_NEAR (processor.getParameterValue ("decay"), 0.15f, 1e-6f);
    EXPECT_EQ (label.getText(), "150.0 ms");

    type (*knob, "5 s");
    EXPECT_NEAR (processor.getParameterValue ("decay"), 5.0f, 1e-6f);
    // The value now shows in seconds, so the bare number means 30 s and is cut to the maximum of
    // 20 s.
    type (*knob, "30");
    EXPECT_NEAR (processor.getParameterValue ("decay"), 20.0f, 1e-6f);

    // Finite but beyond any float: the range end, not the default an infinity would give.
    processor.setParameterValue ("decay", 2.0f);
    type (*knob, "1e300 s");
    EXPECT_NEAR (processor.getParameterValue ("decay"), 20.0f, 1e-6f);
    // The parameter sits at its maximum now, so an entry that was refused instead of limited would
    // leave 20 here.
    type (*knob, "-1e300 s");
    EXPECT_NEAR (processor.getParameterValue ("decay"), 0.15f, 1e-6f);
    type (*knob, "30 s");
    EXPECT_EQ (label.getText(), "20.00 s");
    EXPECT_TRUE (std::isfinite (processor.getParameterValue ("decay")));
}

TEST_F (DornKnobTest, OpenEditorIsNotOverwrittenAndCommitsOnClose)
{
    auto knob = makeKnob ("decay", "Decay", "s");
    auto& label = knob->getValueLabel();

    label.showEditor();
    ASSERT_TRUE (label.isBeingEdited());
    // This fills the open editor without committing anything, like a user halfway through typing.
    label.getCurrentTextEditor()->setText ("250ms", false);

    processor.setParameterValue ("decay", 1.2f);
    // getText() gives the label's last committed text, still the default, while getText (true)
    // reads the open editor. A parameter change may touch neither of them.
    EXPECT_EQ (label.getText(), "4.80 s");
    EXPECT_EQ (label.getText (true), "250ms");

    // False means the contents are not discarded, so the typed 250 ms replaces the 1.2 s set in
    // the meantime.
    label.hideEditor (false);
    EXPECT_NEAR (processor.getParameterValue ("decay"), 0.25f, 1e-6f);
    EXPECT_EQ (label.getText(), "250.0 ms");
}

TEST_F (DornKnobTest, CaptionFollowsTheInterfaceLanguage)
{
    auto knob = makeKnob ("decay", "Decay", "s");
    look.setLanguage (pg::ui::UiLanguage::japanese);
    // The knob takes the language from its look when it is told to refresh, so each change of
    // language is followed by this call.
    knob->refreshText();
    EXPECT_EQ (knob->getCaptionLabel().getText(), pg::ui::translate ("Decay", pg::ui::UiLanguage::japanese));
    look.setLanguage (pg::ui::UiLanguage::english);
    knob->refreshText();
    EXPECT_EQ (knob->getCaptionLabel().getText(), "Decay");
}

TEST_F (DornKnobTest, UnknownParameterShowsZeroAndIgnoresTyping)
{
    // With no parameter behind it the knob still has to be built, show zero and paint its rotary.
    // A typed value has nowhere to go, and the text returns to zero.
    auto knob = makeKnob ("noSuchParameter", "Ghost", "dB");
    EXPECT_EQ (knob->getValueLabel().getText(), "0.0 dB");
    type (*knob, "-6");
    EXPECT_EQ (knob->getValueLabel().getText(), "0.0 dB");
    EXPECT_TRUE (pg::test::hasInk (pg::test::snapshot (*knob), { 4, 7, 78, 78 }));
}

TEST_F (DornKnobTest, DrawsArcFromTheParameter)
{
    auto knob = makeKnob ("outputDb", "Output", "dB", pg::ui::goldColour);
    // Exact matches leave out the blended pixels at the arc's edges, so a hit needs a pixel fully
    // in the colour.
    auto isGold = [] (juce::Colour c) { return c == pg::ui::goldColour; };
    auto isTrack = [] (juce::Colour c) { return c == juce::Colour (0xff515861u); };

    processor.setParameterValue ("outputDb", 6.0f);
    auto atMax = pg::test::snapshot (*knob);
    // At the maximum the arc runs from 7:30 over the top to 4:30; the bottom gap stays empty.
    EXPECT_TRUE (pg::test::anyPixel (atMax, { 0, 0, 86, 20 }, isGold));          // top of the arc
    EXPECT_TRUE (pg::test::anyPixel (atMax, { 60, 60, 26, 30 }, isGold));        // near 4:30
    EXPECT_FALSE (pg::test::anyPixel (atMax, { 0, 0, 86, 129 }, isTrack));       // the track is covered
    EXPECT_FALSE (pg::test::anyPixel (atMax, { 33, 78, 20, 10 }, isGold));       // open at the bottom

    processor.setParameterValue ("outputDb", -36.0f);
    auto atMin = pg::test::snapshot (*knob);
    // The mirror image of the maximum: no gold, and the track visible. Finding the track here also
    // shows that its absence above was not due to a wrong colour.
    EXPECT_FALSE (pg::test::anyPixel (atMin, { 0, 0, 86, 129 }, isGold));
    EXPECT_TRUE (pg::test::anyPixel (atMin, { 0, 0, 86, 20 }, isTrack));
    // The rotary's centre is at (4 + 39, 7 + 39) = (43, 46), so this 20 px square lies around the
    // middle of the dial.
    EXPECT_TRUE (pg::test::anyPixel (atMin, { 33, 36, 20, 20 }, [] (juce::Colour c) { return c == pg::ui::fieldColour; }));
}

TEST_F (DornKnobTest, CompactKnobPaintsCaptionAcrossItsWidth)
{
    auto knob = makeKnob ("decay", "Body resonance", "s");
    knob->setSize (162, 129);

    // The knob's own painting, without its labels.
    auto paintOnly = [&knob] { return pg::test::drawInto (162, 129, [&knob] (juce::Graphics& g) { knob->paint (g); }); };

    // The strip is where the caption label sits. Outside compact mode the label draws the text, so
    // the knob's own painting leaves the strip empty.
    EXPECT_FALSE (pg::test::hasInk (paintOnly(), { 0, 89, 162, 16 }));

    knob->setCompact (true);
    auto compact = paintOnly();
    EXPECT_TRUE (pg::test::hasInk (compact, { 0, 89, 162, 16 }));
    // A caption wider than the 64 px label spreads beyond it.
    EXPECT_TRUE (pg::test::hasInk (compact, { 0, 89, 49, 16 }));
}

} // namespace
