#include "editor/DornLookAndFeel.h"

#include "editor/EditorPalette.h"
#include "editor/EditorText.h"

namespace pg::ui
{
namespace
{

// The guitar-model box is drawn as a dark translucent body with a large name.
const juce::String guitarModelBoxName ("Guitar model");

bool isGuitarModelBox (const juce::Component& box) { return box.getName() == guitarModelBoxName; }

// Rounded field with a 1 px outline, inset 2 px from the component's edges.
void drawField (juce::Graphics& g, int width, int height, juce::Colour fill)
{
    const juce::Rectangle<float> r (2.0f, 2.0f, (float) juce::jmax (0, width - 4), (float) juce::jmax (0, height - 4));
    g.setColour (fill);
    g.fillRoundedRectangle (r, 2.5f);
    g.setColour (lineColour);
    g.drawRoundedRectangle (r, 2.5f, 1.0f);
}

} // namespace

DornLookAndFeel::DornLookAndFeel()
{
    struct IdColour { int id; juce::Colour colour; };

    for (const auto& setting : { IdColour { juce::TextEditor::backgroundColourId, fieldColour },
                                 IdColour { juce::TextEditor::textColourId, textColour },
                                 IdColour { juce::TextEditor::outlineColourId, lineColour },
                                 IdColour { juce::TextEditor::focusedOutlineColourId, cyanColour },
                                 IdColour { juce::TextEditor::highlightColourId, cyanColour.withAlpha ((juce::uint8) 0x40) },
                                 IdColour { juce::PopupMenu::backgroundColourId, juce::Colour (0xff14181du) },
                                 IdColour { juce::PopupMenu::textColourId, textColour },
                                 IdColour { juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff282e35u) },
                                 IdColour { juce::PopupMenu::highlightedTextColourId, cyanColour },
                                 IdColour { juce::TooltipWindow::backgroundColourId, fieldColour },
                                 IdColour { juce::TooltipWindow::textColourId, textColour },
                                 IdColour { juce::TooltipWindow::outlineColourId, lineColour } })
        setColour (setting.id, setting.colour);
}

void DornLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool highlighted, bool down)
{
    const juce::Colour fill = down ? juce::Colour (0xff343a40u) : highlighted ? juce::Colour (0xff2b3036u) : fieldColour;
    drawField (g, button.getWidth(), button.getHeight(), fill);
}

juce::Font DornLookAndFeel::getTextButtonFont (juce::TextButton&, int) { return getFont (2, 13.0f); }

void DornLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    const juce::Rectangle<float> area (5.0f, 5.0f, (float) juce::jmax (0, button.getWidth() - 10),
                                       (float) juce::jmax (0, button.getHeight() - 10));
    drawLineOfText (g, translate (button.getButtonText()), area, getFont (2, 13.0f),
                    highlighted ? cyanColour : textColour, juce::Justification::centred, true);
}

void DornLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    g.setColour (fieldColour);
    g.fillEllipse (1.0f, 1.0f, 18.0f, 18.0f);
    g.setColour (highlighted ? mutedColour : lineColour);
    g.drawEllipse (1.0f, 1.0f, 18.0f, 18.0f, 1.0f);
    g.setColour (button.getToggleState() ? cyanColour : lineColour);
    g.fillEllipse (5.5f, 5.5f, 9.0f, 9.0f);

    // A narrow toggle is the switch alone.
    const int w = button.getWidth();

    if (w > 24)
        drawLineOfText (g, translate (button.getButtonText()), { 28.0f, 0.0f, (float) (w - 28), 22.0f },
                        getFont (2, 17.0f), textColour, juce::Justification::centredLeft, true);
}

void DornLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                    juce::ComboBox& box)
{
    if (isGuitarModelBox (box) && height >= 41)
    {
        g.setColour (shadowColour.withAlpha ((juce::uint8) 0x66));
        g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 8.0f);
        return;
    }

    drawField (g, width, height, fieldColour);

    const float x = (float) juce::jmax (0, width - 4) + 2.0f - 10.0f;
    const float y = (float) juce::jmax (0, height - 4) * 0.5f + 2.0f;

    juce::Path chevron;
    chevron.startNewSubPath (x - 3.5f, y - 2.0f);
    chevron.lineTo (x, y + 2.0f);
    chevron.lineTo (x + 3.5f, y - 2.0f);

    g.setColour (mutedColour);
    g.strokePath (chevron, juce::PathStrokeType (1.1f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Font DornLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    if (isGuitarModelBox (box))
        return getFontForRole (2, 1.0f);

    return getFont (2, comboFontSize ((float) box.getHeight()));
}

void DornLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (0, 0, box.getWidth(), box.getHeight());

    // setJustificationType repaints, so only when it changes.
    if (label.getJustificationType() != juce::Justification::centred)
        label.setJustificationType (juce::Justification::centred);

    label.setFont (getComboBoxFont (box));
}

void DornLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    auto* box = dynamic_cast<juce::ComboBox*> (label.getParentComponent());

    if (box == nullptr)
    {
        Style::drawLabel (g, label);
        return;
    }

    // While the text is typed into, the editor on top shows it.
    if (label.isBeingEdited())
        return;

    if (isGuitarModelBox (*box))
    {
        // A fixed place for the name, whatever the label's size.
        drawText (g, label.getText(), { 20.0f, 11.0f, 160.0f, 24.3f }, 2, brightColour, juce::Justification::centred,
                  false, false);
        return;
    }

    // The items are already translated.
    const juce::Rectangle<float> area (19.0f, 2.0f, (float) juce::jmax (0, label.getWidth() - 38),
                                       (float) juce::jmax (0, label.getHeight() - 4));
    drawFittedLineOfText (g, label.getText(), area, getComboBoxFont (*box), textColour, juce::Justification::centred,
                          0.72f);
}

juce::Font DornLookAndFeel::getLabelFont (juce::Label& label) { return label.getFont(); }

void DornLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float, float, juce::Slider::SliderStyle, juce::Slider&)
{
    const float left = (float) x + 7.5f;
    const float right = (float) (x + width) - 7.5f;
    const float cy = (float) y + (float) height * 0.5f;

    // The thumb stays on the track, also for positions outside it.
    const float thumb = sliderPos < left ? left : juce::jmin (right, sliderPos);

    g.setColour (juce::Colour (0xff11151bu));
    g.fillRoundedRectangle (left, cy - 4.0f, right - left, 8.0f, 4.0f);
    g.setColour (goldColour);
    g.fillRoundedRectangle (left, cy - 4.0f, juce::jmax (0.0f, thumb - left), 8.0f, 4.0f);
    g.setColour (juce::Colour (0xffffffffu));
    g.fillEllipse (thumb - 7.5f, cy - 7.5f, 15.0f, 15.0f);
}

juce::Font DornLookAndFeel::getPopupMenuFont() { return getFont (2, 12.09f); }

juce::AlertWindow* DornLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                      const juce::String& button1, const juce::String& button2,
                                                      const juce::String& button3, juce::MessageBoxIconType iconType,
                                                      int numButtons, juce::Component* associatedComponent)
{
    auto* window = Style::createAlertWindow (title, message, button1, button2, button3, iconType, numButtons,
                                             associatedComponent);
    window->setLookAndFeel (this);
    return window;
}

} // namespace pg::ui
