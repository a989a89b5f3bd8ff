/*
 * Builds the language buttons and draws their labels. A click reports the button's index as a
 * language through onChange and does not light the button itself; the lit state follows the
 * style's language when refresh runs, so the style has to change first.
 */
#include "ui/LanguageSelector.h"

#include "ui/FittedText.h"
#include "ui/PlacedTextWatcher.h"
#include "ui/Style.h"
#include "ui/TextRuns.h"

namespace pg::ui
{

LanguageSelector::LanguageSelector (Style& s) : style (&s)
{
    static const char* const texts[] = { "EN", "\xe4\xb8\xad", "\xe6\x97\xa5" };

    // The index doubles as the UiLanguage value, here and in refresh, so the order of texts must
    // match the enum.
    for (int i = 0; i < (int) choices.size(); ++i)
    {
        auto& choice = choices[(size_t) i];
        choice = std::make_unique<Choice> (juce::String::fromUTF8 (texts[i]), s);
        choice->setComponentID ("pg-language-" + juce::String (i));
        choice->onClick = [this, i]
        {
            if (onChange)
                onChange (static_cast<UiLanguage> (i));
        };
        addAndMakeVisible (*choice);
    }

    refresh();
}

LanguageSelector::~LanguageSelector() = default;

void LanguageSelector::refresh()
{
    // No notification is sent, so lighting a button cannot set off a click and call onChange.
    for (int i = 0; i < (int) choices.size(); ++i)
        choices[(size_t) i]->setToggleState (i == (int) style->getLanguage(), juce::dontSendNotification);

    repaint();
}

void LanguageSelector::resized()
{
    const int w = getWidth(), h = juce::jmax (0, getHeight());
    const int count = (int) choices.size();

    for (int i = 0; i < count; ++i)
    {
        // Taking each width from the next column's start spreads the rounding: a width of 100
        // gives columns at 0, 33 and 66, the last 34 wide.
        const int x = i * w / count;
        choices[(size_t) i]->setBounds (x, 0, juce::jmax (0, (i + 1) * w / count - x), h);
    }
}

LanguageSelector::Choice::Choice (const juce::String& label, Style& s) : juce::Button (label), style (&s)
{
    setButtonText (label);
}

void LanguageSelector::Choice::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // Sizes follow the height: at 50 pixels s is 2, so the font height is 26.
    const float s = h / 25.0f;
    const bool on = getToggleState();

    g.setColour (juce::Colour (on ? 0xff343a40 : highlighted ? 0xff2b3036 : 0xff202327));
    g.fillRoundedRectangle (s, s, juce::jmax (0.0f, w - 2.0f * s), juce::jmax (0.0f, h - 2.0f * s), 3.0f * s);

    g.setColour (juce::Colour (on ? 0xff64d8df : 0xffbdc4ca));
    drawCentredLine (g, getButtonText(), { 0.0f, 0.0f, w, h }, style->getFont (cjkFont, 13.0f * s));
}

void drawCentredLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font)
{
    juce::String shown = text;

    if (measureLineWidth (font, shown) > area.getWidth())
    {
        const juce::String ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);
        int keep = text.length();

        // Drops one character more each time and trims trailing spaces before the ellipsis; at
        // zero characters the ellipsis is drawn even if it is too wide.
        do
            shown = text.substring (0, --keep).trimEnd() + ellipsis;
        while (keep > 0 && measureLineWidth (font, shown) > area.getWidth());
    }

    const float width = measureLineWidth (font, shown);
    const float x = area.getX() + (area.getWidth() - width) * 0.5f;
    // Centres ascent plus descent on the area: with ascent 10, descent 4 and centre 20 the
    // baseline is 23, and the text spans 13 to 27.
    const float baseline = area.getCentreY() + (font.getAscent() - font.getDescent()) * 0.5f;

    juce::GlyphArrangement glyphs;
    addLineOfRuns (glyphs, font, shown, x, baseline);
    reportPlacedLine (text, area, glyphs, shown != text, font.getHorizontalScale());
    glyphs.draw (g);
}

} // namespace pg::ui
