/*
 * Combines a rotary slider, a caption and an editable value text into one control for one
 * parameter. Dragging goes through the attachment to the parameter, while a typed value is parsed
 * and sent through the processor. Both the text and the painted arc are read back from the
 * parameter itself, so the slider is never the source of what is shown. refreshText is the common
 * end of these paths and must run whenever the value or the language changes.
 */
#include "editor/DornKnob.h"

#include "editor/EditorPalette.h"
#include "editor/EditorText.h"
#include "editor/ValueText.h"
#include "processor/ParameterIds.h"

#include <cmath>

namespace pg::ui
{

namespace
{

constexpr float pi = juce::MathConstants<float>::pi;
constexpr float arcStart = 1.25f * pi; // 7:30, clockwise from 12 o'clock
constexpr float arcSweep = 1.5f * pi;  // 270 degrees, open at the bottom
const juce::Colour trackColour { 0xff515861u };

// This helper and uiFont accept a null style: the text then stays as given and the font is the
// framework's default.
juce::String translated (const Style* style, const juce::String& text)
{
    return style != nullptr ? style->translate (text) : text;
}

juce::Font uiFont (const Style* style, float height)
{
    return style != nullptr ? style->getFont (regularFont, height) : juce::Font (height);
}

// The tooltip's original English is also stored as a component property, so it remains available
// after the tooltip has been replaced by a translation. Callers pass the same object twice,
// because a tooltip client alone has no properties.
void setTooltipText (juce::SettableTooltipClient& client, juce::Component& component, const juce::String& english)
{
    client.setTooltip (english);
    component.getProperties().set ("pgTooltipEnglish", english);
}

} // namespace

// The style may be null and the processor must outlive the knob. Names and component IDs are built
// from the caption and the parameter ID, so changing either also changes how the child components
// are found.
DornKnob::DornKnob (PvmsProcessor& p, const Style* s, const juce::String& id, const juce::String& captionText,
                    const juce::String& unitText, juce::Colour accentColour, const juce::String& tooltip)
    : processor (p), style (s), parameterId (id), caption (captionText), unit (unitText), accent (accentColour)
{
    setName (caption + " control");
    setComponentID ("pg-" + parameterId + "-control");

    addAndMakeVisible (rotary);
    rotary.setName (caption);
    rotary.setComponentID ("pg-" + parameterId + "-knob");
    setTooltipText (rotary, rotary, tooltip);
    rotary.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    rotary.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // A drag of 310 pixels covers the whole range.
    rotary.setMouseDragSensitivity (310);
    rotary.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);

    // An unknown ID would make the framework assert; such a knob has no attachment and shows 0.
    auto* parameter = processor.parameters.getParameter (parameterId);

    if (parameter != nullptr)
    {
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameters,
                                                                                              parameterId, rotary);

        // The default arrives normalised. It is limited to 0..1, converted to the parameter's
        // units and snapped to a legal step, so a double-click gives a value the parameter can
        // really hold.
        const auto& range = parameter->getNormalisableRange();
        const float normalisedDefault = juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue());
        rotary.setDoubleClickReturnValue (true, range.snapToLegalValue (range.convertFrom0to1 (normalisedDefault)));
    }

    // Assigned after the attachment, whose first update of the slider therefore does not reach the
    // labels before they are set up. The refreshText call at the end of the constructor fills them
    // in.
    rotary.onValueChange = [this] { onSliderValueChanged(); };

    addAndMakeVisible (captionLabel);
    captionLabel.setName (caption + " caption");
    captionLabel.setComponentID ("pg-" + parameterId + "-caption");
    // Presses on the caption pass through to whatever lies behind it.
    captionLabel.setInterceptsMouseClicks (false, false);
    captionLabel.setJustificationType (juce::Justification::centred);
    captionLabel.setFont (uiFont (style, 15.0f));
    captionLabel.setColour (juce::Label::textColourId, brightColour);

    addAndMakeVisible (valueLabel);
    valueLabel.setName (caption + " value");
    valueLabel.setComponentID ("pg-" + parameterId + "-value");
    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setFont (uiFont (style, 10.08f));
    valueLabel.setColour (juce::Label::textColourId, textColour);
    valueLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000u));
    valueLabel.setColour (juce::Label::outlineColourId, juce::Colour (0x00000000u));
    valueLabel.setColour (juce::Label::textWhenEditingColourId, textColour);
    valueLabel.setColour (juce::Label::backgroundWhenEditingColourId, fieldColour);
    // The arguments mean: no editing on a single click, editing on a double click, and keep the
    // typed text when focus is lost.
    valueLabel.setEditable (false, true, false);

    juce::String valueTooltip = tooltip + " Double-click the value to type.";
    if (unit == "s" || unit == "ms")
        valueTooltip += " Accepts ms or s; a number without units uses the displayed unit.";
    setTooltipText (valueLabel, valueLabel, valueTooltip);

    valueLabel.onTextChange = [this] { onValueTextEdited(); };

    refreshText();
}

DornKnob::~DornKnob()
{
    // The attachment refers to the rotary, so it goes first.
    attachment.reset();
}

// Compact mode hides the caption label, and paint draws the caption itself in the same place.
void DornKnob::setCompact (bool shouldBeCompact)
{
    compact = shouldBeCompact;
    captionLabel.setVisible (! compact);
    repaint();
}

double DornKnob::currentValue() const
{
    // The parameter's own value: the state's raw value is updated by a listener
    // that may run after this component's attachment callback.
    auto* parameter = processor.parameters.getParameter (parameterId);
    return parameter != nullptr ? (double) parameter->convertFrom0to1 (parameter->getValue()) : 0.0;
}

// The limit keeps the painted arc inside its track. An unknown parameter gives 0, an empty arc.
float DornKnob::normalisedValue() const
{
    auto* parameter = processor.parameters.getParameter (parameterId);
    return parameter != nullptr ? juce::jlimit (0.0f, 1.0f, parameter->getValue()) : 0.0f;
}

// Only "%" scales the number: 0.256 becomes "25.6 %". The other branches change just the number of
// decimals, apart from seconds, which have their own formatter.
juce::String DornKnob::formatValue (double v, const juce::String& unit, const juce::String& parameterId)
{
    if (unit == "%")
        return juce::String (v * 100.0, 1) + " %";
    if (unit == "s")
        return formatSeconds (v);
    if (unit == "ms")
        return juce::String (v, 1) + " ms";
    // The scale length gets two decimals and other lengths in inches get four.
    if (unit == "in")
        return juce::String (v, parameterId == pg::parameterId (param::scaleLength) ? 2 : 4) + " in";
    // The limit is tested before rounding: 9.5 gives "9.50 Hz" and 440 gives "440.0 Hz", but 9.996
    // still takes two decimals and reads "10.00 Hz".
    if (unit == "Hz")
        return juce::String (v, v < 10.0 ? 2 : 1) + " Hz";

    return juce::String (v, 1) + " " + unit;
}

void DornKnob::refreshText()
{
    // The caption is translated anew at each call, so calling this after a language change is
    // enough to update it.
    captionLabel.setText (translated (style, caption), juce::dontSendNotification);

    // Text being typed is not overwritten.
    if (valueLabel.isBeingEdited())
        return;

    // Sent without notification, as otherwise setting the text would run onValueTextEdited and
    // write the rounded display value back to the parameter.
    valueLabel.setText (formatValue (currentValue(), unit, parameterId), juce::dontSendNotification);
}

void DornKnob::onSliderValueChanged()
{
    refreshText();
    repaint();
}

void DornKnob::onValueTextEdited()
{
    // The parser returns an empty result for text it refuses, and the parameter is then left
    // alone. It also receives the knob's unit and current value to interpret the entry.
    if (const auto typed = parseValueWithUnits (valueLabel.getText(), unit, currentValue()))
        processor.setParameterValue (parameterId, toParameterFloat (*typed));

    // A refused entry reverts to the current value, an accepted one takes its formatted form.
    refreshText();
}

void DornKnob::paint (juce::Graphics& g)
{
    const auto r = rotary.getBounds().toFloat();
    // Radii and most line widths scale with the rotary's shorter side. At its 78-unit size the
    // disc radius is about 28.9 and the arc radius about 38.2.
    const float s = juce::jmax (12.0f, juce::jmin (r.getWidth(), r.getHeight()));
    const float cx = r.getX() + r.getWidth() / 2.0f;
    const float cy = r.getY() + r.getHeight() / 2.0f;
    const float rb = 0.37f * s;
    const float ra = 0.49f * s;

    g.setColour (fieldColour);
    g.fillEllipse (cx - rb, cy - rb, 2.0f * rb, 2.0f * rb);
    g.setColour (lineColour);
    g.drawEllipse (cx - rb, cy - rb, 2.0f * rb, 2.0f * rb, juce::jmax (0.8f, 0.018f * s));

    const juce::PathStrokeType stroke (juce::jmax (1.2f, 0.045f * s), juce::PathStrokeType::curved,
                                       juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (cx, cy, ra, ra, 0.0f, arcStart, arcStart + arcSweep, true);
    g.setColour (trackColour);
    g.strokePath (track, stroke);

    // The arc shows the parameter itself, not the slider, so it is right even between attachment updates.
    const float a = arcStart + normalisedValue() * arcSweep;

    // At the minimum there is no value arc, since its rounded ends could still leave a dot. At a
    // normalised 0.5, a is 1.25 pi + 0.75 pi = 2 pi, which points straight up.
    if (a > arcStart)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, ra, ra, 0.0f, arcStart, a, true);
        g.setColour (accent);
        g.strokePath (value, stroke);
    }

    g.setColour (textColour);
    // Angles run clockwise from 12 o'clock and y grows downwards, so a point at radius r is (cx +
    // r sin a, cy - r cos a). The pointer runs from 25 to 72 percent of the disc's radius.
    g.drawLine (cx + 0.25f * rb * std::sin (a), cy - 0.25f * rb * std::cos (a), cx + 0.72f * rb * std::sin (a),
                cy - 0.72f * rb * std::cos (a), juce::jmax (1.0f, 0.028f * s));

    // Uses the same rectangle and text height as captionLabel, so the caption does not jump when
    // the mode changes. Change both together.
    if (compact && style != nullptr)
        drawUiText (g, *style, caption, { 0.0f, 89.0f, (float) getWidth(), 16.0f }, 15.0f, brightColour,
                    juce::Justification::centred);
}

// Only the width is flexible; the rows sit at fixed heights and end at y 124, so a shorter knob
// cuts off its value. At a width of 110 the rotary starts at x 16 and the value at x 23.
void DornKnob::resized()
{
    const int w = getWidth();
    rotary.setBounds ((w - 78) / 2, 7, 78, 78);
    // The caption has the knob's whole width, so it shows at its natural width.
    captionLabel.setBounds (0, 89, w, 16);
    valueLabel.setBounds ((w - 64) / 2, 106, 64, 18);
}

} // namespace pg::ui
