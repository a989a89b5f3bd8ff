/*
 * Shows one parameter as editable text and writes typed values back. Parameter changes reach the
 * label through the attachment's callback, which rereads the parameter and rewrites the text. A
 * finished edit takes the opposite path: the text is parsed, snapped to the parameter's range,
 * sent through the attachment as one gesture, and the label is then rewritten from the parameter.
 * The style may be null, in which case texts stay in English and no caption is drawn.
 */
#include "editor/DornReadout.h"

#include "editor/EditorPalette.h"
#include "editor/EditorText.h"
#include "editor/ValueText.h"

#include <cmath>

namespace pg::ui
{

namespace
{

// One above 127, the highest MIDI velocity, so it never collides with a playable one.
constexpr int offValue = 128;

juce::String translated (const Style* style, const juce::String& text)
{
    return style != nullptr ? style->translate (text) : text;
}

} // namespace

const char* const DornReadout::offTooltip = "MIDI velocity 1-127. 128 turns this articulation off.";
const char* const DornReadout::splitTooltip = "MIDI split note: lower notes slap, upper notes pop.";

DornReadout::DornReadout (PvmsProcessor& p, const Style* s, const juce::String& id, const juce::String& captionText,
                          bool offAllowed, const juce::String& unitText, const juce::String& tooltip)
    : processor (p), style (s), parameterId (id), caption (captionText), unit (unitText), allowOff (offAllowed)
{
    setName (caption + " control");
    setComponentID ("pg-" + parameterId + "-control");

    addAndMakeVisible (valueLabel);
    valueLabel.setName (caption + " value");
    valueLabel.setComponentID ("pg-" + parameterId + "-value");
    // Only a double click opens the editor; losing the focus keeps the typed text instead of
    // discarding it.
    valueLabel.setEditable (false, true, false);
    valueLabel.setFont (style != nullptr ? style->getFont (regularFont, 18.0f) : juce::Font (18.0f));
    valueLabel.setBorderSize (juce::BorderSize<int> (0));
    valueLabel.setJustificationType (juce::Justification::centredLeft);
    valueLabel.setColour (juce::Label::textColourId, textColour);
    valueLabel.setColour (juce::Label::textWhenEditingColourId, textColour);
    valueLabel.setColour (juce::Label::backgroundWhenEditingColourId, fieldColour);

    const juce::String english = tooltip.isNotEmpty() ? tooltip
                                 : allowOff           ? juce::String (offTooltip)
                                                      : juce::String (splitTooltip);
    valueLabel.setTooltip (english);
    // Keeps the English wording beside the tooltip, so it can still be read if the tooltip's own
    // text is replaced.
    valueLabel.getProperties().set ("pgTooltipEnglish", english);
    valueLabel.onTextChange = [this] { onValueTextEdited(); };

    if (auto* parameter = processor.parameters.getParameter (parameterId))
    {
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter, [this] (float v) { onParameterChanged (v); }, nullptr);
        // Runs the callback once now, so the label has its first text before any parameter change.
        // The label is already set up by this point.
        attachment->sendInitialUpdate();
    }
    else
    {
        // With no such parameter the value reads as 0 and edits are ignored.
        refreshValueText();
    }
}

DornReadout::~DornReadout()
{
    // The attachment calls back into this readout, so it goes first.
    attachment.reset();
}

double DornReadout::currentValue() const
{
    // The parameter's own value: the state's raw value is updated by a listener
    // that may run after this component's attachment callback.
    auto* parameter = processor.parameters.getParameter (parameterId);
    return parameter != nullptr ? (double) parameter->convertFrom0to1 (parameter->getValue()) : 0.0;
}

void DornReadout::refreshValueText()
{
    // A parameter moved by host automation would otherwise overwrite what the user is typing.
    if (valueLabel.isBeingEdited())
        return;

    // A percentage is stored as a fraction: 0.35 with unit "%" shows as "35 %". Other units show
    // the stored value, rounded.
    const int n = juce::roundToInt (currentValue() * (unit == "%" ? 100.0 : 1.0));
    juce::String text;

    if (allowOff && n == offValue)
        text = translated (style, "Off");
    else
        text = juce::String (n) + (unit.isNotEmpty() ? " " + unit : juce::String());

    // The label repaints itself for a new text; the caption drawn here is
    // repainted for a new language only, not on every refresh.
    valueLabel.setText (text, juce::dontSendNotification);
    const auto language = style != nullptr ? style->getLanguage() : UiLanguage::english;

    if (language != captionLanguage)
    {
        captionLanguage = language;
        repaint();
    }
}

void DornReadout::onParameterChanged (float) { refreshValueText(); }

// Accepts "Off" in any letter case or its translation exactly as written, but only where off is
// allowed; other text is parsed with the current value passed along.
void DornReadout::onValueTextEdited()
{
    const juce::String t = valueLabel.getText().trim();
    std::optional<double> value;

    if (allowOff && (t.equalsIgnoreCase ("Off") || t == translated (style, "Off")))
        value = offValue;
    else
        value = parseValueWithUnits (t, unit, currentValue());

    auto* parameter = processor.parameters.getParameter (parameterId);

    if (value.has_value() && std::isfinite (*value) && parameter != nullptr && attachment != nullptr)
    {
        // Snapping brings a number outside the range to its nearest end, so a large entry is
        // limited rather than refused.
        const float legal = parameter->getNormalisableRange().snapToLegalValue (toParameterFloat (*value));
        // Begins, sets and ends the change in one call, so the host sees one complete edit.
        attachment->setValueAsCompleteGesture (legal);
    }

    // Runs after rejected input too, replacing unreadable text with the parameter's actual value.
    refreshValueText();
}

void DornReadout::paint (juce::Graphics& g)
{
    if (style != nullptr)
        drawUiText (g, *style, caption, { 0.0f, 0.0f, (float) getWidth(), 15.0f }, 12.0f, mutedColour,
                    juce::Justification::centredLeft);

    g.setColour (lineColour);
    g.fillRect (0, getHeight() - 1, getWidth(), 1);
}

// The label covers rows 18 to 46, so a height of at least 48 keeps the separator on the bottom row
// clear of it.
void DornReadout::resized() { valueLabel.setBounds (0, 18, getWidth(), 29); }

} // namespace pg::ui
