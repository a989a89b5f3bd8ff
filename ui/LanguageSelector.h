#pragma once

#include "ui/UiLanguage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace pg::ui
{

class Style;

// The three interface-language buttons of the About header ("EN", "中", "日"),
// side by side in equal columns; the button of the style's language is lit.
class LanguageSelector : public juce::Component
{
public:
    explicit LanguageSelector (Style& style);
    ~LanguageSelector() override;

    // Called with the chosen language, also when it is the current one.
    std::function<void (UiLanguage)> onChange;

    // Lights the button of the style's current language.
    void refresh();

    void resized() override;

    class Choice : public juce::Button
    {
    public:
        Choice (const juce::String& label, Style& style);
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        Style* style;
    };

    Choice& getChoice (int index) { return *choices[(size_t) index]; }

private:
    Style* style;
    std::array<std::unique_ptr<Choice>, 3> choices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LanguageSelector)
};

// Draws one line of text centred in area in the font, with the style's face
// fallback, ending in an ellipsis when it is wider than the area.
void drawCentredLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font);

} // namespace pg::ui
