#include "editor/DornLookAndFeel.h"

#include "editor/EditorPalette.h"
#include "editor/EditorText.h"
#include "ui/FileDetailsText.h"
#include "ui/FittedText.h"
#include "ui/PlacedTextWatcher.h"

#include <cmath>

namespace pg::ui
{
namespace
{

// The guitar-model box is drawn as a dark translucent body with a large name.
const juce::String guitarModelBoxName ("Guitar model");

// The match is on the component name, exact and case-sensitive, so renaming the box elsewhere
// silently turns it into an ordinary field.
bool isGuitarModelBox (const juce::Component& box) { return box.getName() == guitarModelBoxName; }

// Text buttons: the caption's size and its margin inside the button.
constexpr float buttonTextHeight = 13.0f;
constexpr float buttonTextMargin = 5.0f;

// Tooltips: the framework's text size and widest line.
constexpr float tooltipFontSize = 13.0f;
constexpr float tooltipMaxWidth = 400.0f;

// Alert text: the framework puts it 30 px down, beside an 80 px icon, with
// 40 px of margins plus the 50 px its newer look adds; it keeps the text
// 8 px clear of the buttons here.
constexpr int alertTextTop = 30;
constexpr int alertIconWidth = 80;
constexpr int alertTextMargin = 90;
constexpr int alertTextGap = 8;

// Where the alert's buttons start: the bottom of the room for its text.
int buttonsTopOf (juce::AlertWindow& alert)
{
    int top = alert.getHeight();

    for (auto* child : alert.getChildren())
        if (dynamic_cast<juce::TextButton*> (child) != nullptr)
            top = juce::jmin (top, child->getY());

    return top;
}

// Rounded field with a 1 px outline, inset 2 px from the component's edges.
void drawField (juce::Graphics& g, int width, int height, juce::Colour fill)
{
    // The clamp keeps the size from going negative in a tiny component. A 100 by 24 button gives a
    // field of 96 by 20 at (2, 2).
    const juce::Rectangle<float> r (2.0f, 2.0f, (float) juce::jmax (0, width - 4), (float) juce::jmax (0, height - 4));
    g.setColour (fill);
    g.fillRoundedRectangle (r, 2.5f);
    g.setColour (lineColour);
    g.drawRoundedRectangle (r, 2.5f, 1.0f);
}

} // namespace

DornLookAndFeel::DornLookAndFeel()
{
    // Pairs an id with its colour so that one loop can set the whole table.
    struct IdColour { int id; juce::Colour colour; };

    // These are defaults of the look: a component that sets its own colour for an id still wins
    // when findColour is called on that component. The text highlight has alpha 0x40, about a
    // quarter, so selected text stays readable under it.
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

// Pressed takes priority over hovered. The colour the framework passes in is ignored, so setting a
// background colour on a single button has no effect here.
void DornLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool highlighted, bool down)
{
    const juce::Colour fill = down ? juce::Colour (0xff343a40u) : highlighted ? juce::Colour (0xff2b3036u) : fieldColour;
    drawField (g, button.getWidth(), button.getHeight(), fill);
}

juce::Font DornLookAndFeel::getTextButtonFont (juce::TextButton&, int) { return getFont (regularFont, 13.0f); }

int DornLookAndFeel::getTextButtonWidthToFitText (juce::TextButton& button, int buttonHeight)
{
    // The framework's width (text plus the height) for the text as drawn: translated, run by run.
    const auto text = translate (button.getButtonText());
    return (int) std::ceil (measureLineWidth (getTextButtonFont (button, buttonHeight), text)) + buttonHeight;
}

void DornLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    // A 5-pixel margin, less above and below on a button lower than the text
    // (the standalone window's Options button), which centres it all the same.
    const auto font = getFont (regularFont, buttonTextHeight);
    const float h = (float) button.getHeight();
    const float margin = juce::jlimit (0.0f, buttonTextMargin, (h - font.getHeight()) * 0.5f);
    const juce::Rectangle<float> area (buttonTextMargin, margin,
                                       juce::jmax (0.0f, (float) button.getWidth() - 2.0f * buttonTextMargin),
                                       juce::jmax (0.0f, h - 2.0f * margin));

    // A caption too wide for the button is drawn smaller rather than cut.
    const auto text = translate (button.getButtonText());
    drawLineOfText (g, text, area, fitFontToWidth (font, text, area.getWidth()), highlighted ? cyanColour : textColour,
                    juce::Justification::centred, true);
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
                        getFont (regularFont, 17.0f), textColour, juce::Justification::centredLeft, true);
}

// The button rectangle from the framework is ignored; the chevron's place follows from the box
// size alone.
void DornLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                    juce::ComboBox& box)
{
    // Both conditions must hold: a guitar-model box lower than 41 px gets the ordinary field and
    // chevron. The tall form has no outline and no chevron, and alpha 0x66 (40 %) lets what lies
    // behind show through.
    if (isGuitarModelBox (box) && height >= 41)
    {
        g.setColour (shadowColour.withAlpha ((juce::uint8) 0x66));
        g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 8.0f);
        return;
    }

    drawField (g, width, height, fieldColour);

    // The chevron's centre is 10 px inside the field's right edge, which is itself 2 px inside the
    // box. For a box 120 px wide that is 116 + 2 - 10 = 108.
    const float x = (float) juce::jmax (0, width - 4) + 2.0f - 10.0f;
    // Half the field's height plus its 2 px inset, which is the middle of the box: 24 px high
    // gives 10 + 2 = 12.
    const float y = (float) juce::jmax (0, height - 4) * 0.5f + 2.0f;

    // An open path 7 px wide and 4 px high. It points down because y grows downwards.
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

    return getFont (regularFont, comboFontSize ((float) box.getHeight()));
}

// The label covers the whole box, chevron included, so that the text is centred on the box.
// Keeping the text off the chevron is left to the margins in drawLabel.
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
    // Only the direct parent is checked, which is where a combo box keeps its label. A label
    // anywhere else is drawn as a plain one.
    auto* box = dynamic_cast<juce::ComboBox*> (label.getParentComponent());

    if (box == nullptr)
    {
        drawPlainLabel (g, label);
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
    // The 19 px side margins keep the text off the chevron. In a box 120 px wide the text ends at
    // 101, while the chevron begins at 104.5. The last argument lets a long item be narrowed to 72
    // % of its width at most.
    drawFittedLineOfText (g, label.getText(), area, getComboBoxFont (*box), textColour, juce::Justification::centred,
                          0.72f);
}

void DornLookAndFeel::drawPlainLabel (juce::Graphics& g, juce::Label& label)
{
    // The framework's label drawing, with the text drawn run by run.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    // A disabled label fades its text and outline to half, but its background keeps full strength.
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;

    // During editing the text is skipped, because the editor lying on the label shows it and both
    // would overlap.
    if (! label.isBeingEdited())
    {
        const juce::Font font = getLabelFont (label);
        const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()).toFloat();
        const auto colour = label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha);
        // Counts the whole lines that fit: 40 px with a 16 px font gives 2, so the text wraps. An
        // area lower than the font gives 0, which is raised to 1, so the text is still drawn as a
        // single fitted line.
        const int maxLines = juce::jmax (1, (int) (area.getHeight() / font.getHeight()));
        // A scale of 0 means that the label has set none, so the framework's default applies.
        const float minimumScale = label.getMinimumHorizontalScale() > 0.0f
                                       ? label.getMinimumHorizontalScale()
                                       : juce::Font::getDefaultMinimumHorizontalScaleFactor();

        if (maxLines == 1)
            drawFittedLineOfText (g, label.getText(), area, font, colour, label.getJustificationType(), minimumScale);
        else
            drawWrappedText (g, label.getText(), area, font, colour, label.getJustificationType());

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}

juce::Font DornLookAndFeel::getLabelFont (juce::Label& label)
{
    // The framework sizes a label attached to the left of its component (the
    // Audio/MIDI Settings dialog's captions) by its text's width in this font's
    // one face. A text the regular face cannot draw alone gets the face that
    // covers every character, so that width is the width drawn.
    const auto font = label.getFont();

    if (label.isAttachedOnLeft())
    {
        const auto runs = splitIntoRuns (label.getText(), getFont (regularFont, font.getHeight()), &getTextFaces());

        for (const auto& run : runs)
            if (run.font.getTypefacePtr() != getTypeface (regularFont))
                return getAnyTextFont (font.getHeight());
    }

    return font;
}

// Always draws a horizontal track, whatever the slider style. The track is inset by 7.5 px, the
// thumb's radius, so the thumb is not cut off at either end: with x = 0 and a width of 200 its
// centre moves between 7.5 and 192.5.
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
    // The gold part runs from the left end to the thumb's centre. The clamp matters for sliders
    // narrower than 15 px, where right lies left of left and the length would be negative.
    g.fillRoundedRectangle (left, cy - 4.0f, juce::jmax (0.0f, thumb - left), 8.0f, 4.0f);
    g.setColour (juce::Colour (0xffffffffu));
    g.fillEllipse (thumb - 7.5f, cy - 7.5f, 15.0f, 15.0f);
}

juce::Font DornLookAndFeel::getPopupMenuFont() { return getFont (regularFont, 12.09f); }

void DornLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String& shortcutKeyText,
                                         const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    // The framework draws the row without its text, then the text goes where it would have put it.
    Style::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, {},
                              shortcutKeyText, icon, textColourToUse);

    if (isSeparator || text.isEmpty())
        return;

    // From here to the last trim the steps have to follow the base class's own row layout, or the
    // text will not line up with the tick, icon, shortcut and arrow already painted.
    auto r = area.reduced (1);
    // The side inset is a twentieth of the row, at most 5 px: a row 60 px wide gets 3, one 200 px
    // wide gets 5.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    // A row 14 px high leaves 12, and 12 / 1.3 is about 9.2, so the 12.09 font shrinks to that. A
    // row 24 px high allows 16.9, and the font keeps its size.
    const float maxFontHeight = (float) r.getHeight() / 1.3f;
    juce::Font font = getPopupMenuFont();

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    // Reserves the tick or icon column in every row, ticked or not, so that all texts start at the
    // same x. An icon adds half as much again.
    r.removeFromLeft (juce::roundToInt (maxFontHeight));

    if (icon != nullptr)
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));

    // Leaves room for the submenu arrow, measured from the menu font before any shrinking.
    if (hasSubMenu)
        r.removeFromRight ((int) (0.6f * getPopupMenuFont().getAscent()));

    r.removeFromRight (3);

    // The highlight colour beats a row's own colour, but only in an active row. An inactive row
    // keeps its normal colour at half strength even under the pointer.
    const juce::Colour colour = isHighlighted && isActive
                                    ? findColour (juce::PopupMenu::highlightedTextColourId)
                                    : (textColourToUse != nullptr ? *textColourToUse
                                                                  : findColour (juce::PopupMenu::textColourId))
                                          .withMultipliedAlpha (isActive ? 1.0f : 0.5f);

    drawFittedLineOfText (g, text, r.toFloat(), font, colour, juce::Justification::centredLeft,
                          juce::Font::getDefaultMinimumHorizontalScaleFactor());
}

//==============================================================================
juce::TextLayout DornLookAndFeel::layOutTooltip (const juce::String& text) const
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    appendTextRuns (attributed, text, getFont (regularFont, tooltipFontSize), findColour (juce::TooltipWindow::textColourId));

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (attributed, tooltipMaxWidth);
    alignRunBaselines (layout);
    return layout;
}

juce::Rectangle<int> DornLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                        juce::Rectangle<int> parentArea)
{
    // The framework's placement: beside the pointer, away from the nearer edges.
    const auto layout = layOutTooltip (tipText);
    // The padding is 14 px across and 6 px down in total: a text of 200 by 16 makes a tooltip of
    // 214 by 22.
    const int w = (int) (layout.getWidth() + 14.0f);
    const int h = (int) (layout.getHeight() + 6.0f);

    // With a parent 1000 px wide and a tooltip of 214, a pointer at x = 800 puts the left edge at
    // 800 - 226 = 574, ending 12 px before the pointer. A pointer at 300 puts it at 324. The final
    // constraint pushes the box back inside the parent near an edge.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6, w, h)
        .constrainedWithin (parentArea);
}

void DornLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> bounds ((float) width, (float) height);
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, 5.0f);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 5.0f, 1.0f);

    const auto layout = layOutTooltip (text);
    reportPlacedLayout (text, bounds, juce::Justification (juce::Justification::centred)
                                          .appliedToRectangle (juce::Rectangle<float> (layout.getWidth(), layout.getHeight()), bounds));
    layout.draw (g, bounds);
}

//==============================================================================
juce::Font DornLookAndFeel::getAlertWindowTitleFont() { return getFont (mediumFont, 18.0f); }
juce::Font DornLookAndFeel::getAlertWindowMessageFont() { return getFont (regularFont, 16.0f); }
juce::Font DornLookAndFeel::getAlertWindowFont() { return getFont (regularFont, 12.0f); }

juce::TextLayout DornLookAndFeel::layOutAlertText (juce::AlertWindow& alert)
{
    // The window keeps its message only as its accessible description, "title. message".
    const juce::String title = alert.getName();
    const juce::String description = alert.getDescription();
    const juce::String message = description.startsWith (title + ". ") ? description.substring (title.length() + 2).trim()
                                                                       : juce::String();
    const auto colour = alert.findColour (juce::AlertWindow::textColourId);

    juce::AttributedString attributed;
    appendTextRuns (attributed, title, getAlertWindowTitleFont(), colour);

    if (message.isNotEmpty())
        appendTextRuns (attributed, "\n\n" + message, getAlertWindowMessageFont(), colour);

    const bool hasIcon = alert.getAlertType() != juce::MessageBoxIconType::NoIcon;
    attributed.setJustification (hasIcon ? juce::Justification::topLeft : juce::Justification::centredTop);

    // The width the framework gave its own layout of the same text.
    const int iconSpace = hasIcon ? alertIconWidth : 0;
    const float width = (float) juce::jmax (100, alert.getWidth() - iconSpace - alertTextMargin);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (attributed, width);
    alignRunBaselines (layout);
    return layout;
}

juce::AlertWindow* DornLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                       const juce::String& button1, const juce::String& button2,
                                                       const juce::String& button3, juce::MessageBoxIconType iconType,
                                                       int numButtons, juce::Component* associatedComponent)
{
    auto* alert = Style::createAlertWindow (title, message, button1, button2, button3, iconType, numButtons,
                                            associatedComponent);

    // An alert opened for a component in this look, while another look is
    // the default, is drawn in this look too (which lays it out again).
    if (&alert->getLookAndFeel() != this)
        alert->setLookAndFeel (this);

    // The framework sized the window for its own layout; texts in the
    // fallback faces may take more lines, so the window grows to keep them
    // clear of the buttons.
    const int buttonsTop = buttonsTopOf (*alert);
    const int needed = alertTextTop + (int) std::ceil (layOutAlertText (*alert).getHeight()) + alertTextGap;

    if (needed > buttonsTop && ! alert->containsAnyExtraComponents())
    {
        const int extra = needed - buttonsTop;
        alert->setBounds (alert->getBounds().withSizeKeepingCentre (alert->getWidth(), alert->getHeight() + extra));

        for (auto* child : alert->getChildren())
            if (dynamic_cast<juce::TextButton*> (child) != nullptr)
                child->setTopLeftPosition (child->getX(), child->getY() + extra);
    }

    return alert;
}

void DornLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                    juce::TextLayout&)
{
    // The framework's frame and icon, with the text laid out run by run.
    auto layout = layOutAlertText (alert);
    Style::drawAlertBox (g, alert, textArea, layout);

    if (isWatchingPlacedText())
    {
        // Where the framework's look put it: beside the icon, 30 px down; its room ends above the buttons.
        const int iconSpace = alert.getAlertType() != juce::MessageBoxIconType::NoIcon ? alertIconWidth : 0;
        const auto drawnIn = juce::Rectangle<int> (1 + iconSpace, alertTextTop, alert.getWidth() - 2, alert.getHeight()).toFloat();
        const auto room = juce::Rectangle<int>::leftTopRightBottom (1 + iconSpace, alertTextTop, alert.getWidth() - 1,
                                                                     buttonsTopOf (alert) - alertTextGap).toFloat();
        const auto justification = juce::Justification (iconSpace > 0 ? juce::Justification::topLeft
                                                                      : juce::Justification::centredTop);
        const auto placed = justification.appliedToRectangle (juce::Rectangle<float> (layout.getWidth(), layout.getHeight()),
                                                              drawnIn);
        reportPlacedLayout (alert.getDescription(), room, placed);
    }
}

//==============================================================================
juce::Font DornLookAndFeel::getAnyTextFont (float height) const
{
    const auto face = getTypeface (cjkFont);
    return face != nullptr ? juce::Font (face).withHeight (height) : getFont (regularFont, height);
}

juce::AttributedString DornLookAndFeel::createFileChooserHeaderText (const juce::String& title,
                                                                     const juce::String& instructions)
{
    const auto colour = findColour (juce::FileChooserDialogBox::titleTextColourId);
    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    appendTextRuns (text, title + "\n\n", getFont (mediumFont, 17.0f), colour);
    appendTextRuns (text, instructions, getFont (regularFont, 14.0f), colour);
    return text;
}

void DornLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                                          const juce::String& filename, juce::Image* icon,
                                          const juce::String& fileSizeDescription,
                                          const juce::String& fileTimeDescription, bool isDirectory,
                                          bool isItemSelected, int itemIndex, juce::DirectoryContentsDisplayComponent& list)
{
    // The framework draws the highlight and the icon; the texts are drawn here where it would put them.
    Style::drawFileBrowserRow (g, width, height, file, {}, icon, {}, {}, isDirectory, isItemSelected, itemIndex, list);

    auto* listComponent = dynamic_cast<juce::Component*> (&list);
    const int colourId = isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                        : juce::DirectoryContentsDisplayComponent::textColourId;
    const auto colour = listComponent != nullptr ? listComponent->findColour (colourId) : findColour (colourId);
    const float minimumScale = juce::Font::getDefaultMinimumHorizontalScaleFactor();
    const float h = (float) height;
    constexpr float nameX = 32.0f;

    if (width > 450 && ! isDirectory)
    {
        const float sizeX = (float) juce::roundToInt ((float) width * 0.7f);
        const float dateX = (float) juce::roundToInt ((float) width * 0.8f);

        drawFittedLineOfText (g, filename, { nameX, 0.0f, sizeX - nameX, h }, getFont (regularFont, h * 0.7f), colour,
                              juce::Justification::centredLeft, minimumScale);

        // The size and date in the interface language, from the file the framework described.
        const auto detailFont = getFont (regularFont, h * 0.5f);
        const auto language = getLanguage();
        const auto size = fileSizeDescription.isEmpty() ? juce::String() : describeFileSize (file.getSize(), language);
        const auto time = fileTimeDescription.isEmpty() ? juce::String()
                                                        : describeFileTime (file.getLastModificationTime(), language);
        drawFittedLineOfText (g, size, { sizeX, 0.0f, dateX - sizeX - 8.0f, h }, detailFont,
                              juce::Colours::darkgrey, juce::Justification::centredRight, minimumScale);
        drawFittedLineOfText (g, time, { dateX, 0.0f, (float) width - 8.0f - dateX, h }, detailFont,
                              juce::Colours::darkgrey, juce::Justification::centredRight, minimumScale);
        return;
    }

    drawFittedLineOfText (g, filename, { nameX, 0.0f, (float) width - nameX, h }, getFont (regularFont, h * 0.7f), colour,
                          juce::Justification::centredLeft, minimumScale);
}

void DornLookAndFeel::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                                  juce::DirectoryContentsDisplayComponent* fileList,
                                                  juce::FilePreviewComponent* preview, juce::ComboBox* currentPathBox,
                                                  juce::TextEditor* filenameBox, juce::Button* goUpButton)
{
    Style::layoutFileBrowserComponent (browser, fileList, preview, currentPathBox, filenameBox, goUpButton);

    if (filenameBox == nullptr)
        return;

    // The typed file name may hold any character.
    if (filenameBox->getFont().getTypefacePtr() != getTypeface (cjkFont))
        filenameBox->applyFontToAllText (getAnyTextFont (filenameBox->getFont().getHeight()));

    // The framework sizes the label on the box's left ("file:") by its text in
    // the label's font, but no wider than the room left of the box; a
    // translation may need more, so the box moves right to make room when it must.
    for (auto* child : browser.getChildren())
    {
        auto* label = dynamic_cast<juce::Label*> (child);

        if (label == nullptr || label->getAttachedComponent() != filenameBox)
            continue;

        const int needed = (int) std::ceil (measureLineWidth (getLabelFont (*label), label->getText()))
                           + label->getBorderSize().getLeftAndRight();
        const int left = currentPathBox != nullptr ? currentPathBox->getX() : 0;
        const auto box = filenameBox->getBounds();

        if (box.getX() - left < needed)
            filenameBox->setBounds (box.withLeft (juce::jmin (box.getRight(), left + needed)));

        label->setBounds (filenameBox->getX() - needed, box.getY(), needed, box.getHeight());
    }
}

} // namespace pg::ui
