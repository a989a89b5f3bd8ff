#pragma once

#include "ui/FrameworkTranslation.h"
#include "ui/GlyphCoverage.h"
#include "ui/TextRuns.h"
#include "ui/Translations.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>

namespace pg::ui
{

// The font kinds of Style::getFont and Style::getTypeface. The CJK kind's
// font is drawn in the regular face; its typeface is the Chinese/Japanese face.
enum FontKind : int
{
    mediumFont = 0,
    lightFont = 1,
    regularFont = 2,
    frameworkFont = 3, // the framework's default font
    cjkFont = 4
};

// The font kind and base size in pixels of a text role; roles outside 0..4
// take the control-label row.
std::pair<int, float> fontSpecForRole (int role);

// The shared look of the interface: the embedded typefaces, fonts by kind and
// role, the interface language and text drawing. Every interface component
// gets its fonts and texts through one instance of it.
//
// Font kinds: see FontKind; any other kind is medium. Characters a font's face lacks are drawn in the
// regular face, then the Chinese/Japanese face, when those have them.
class Style : public juce::LookAndFeel_V4
{
public:
    Style();
    ~Style() override;

    UiLanguage getLanguage() const noexcept { return language; }

    // Stores the language and saves it in the settings file (which may fail
    // silently or with one log line; the language changes either way). The
    // framework's own texts follow it while this style is the newest alive.
    void setLanguage (UiLanguage newLanguage);

    juce::String translate (const juce::String& text) const { return pg::ui::translate (text, language); }

    juce::Font getFont (int kind, float height) const;
    juce::Font getRegularFont (float height) const { return getFont (regularFont, height); }
    juce::Typeface::Ptr getTypeface (int kind) const;
    juce::Font getFontForRole (int role, float scale) const;

    // The embedded faces with their coverage, and the fallback order.
    const TextFaceSet& getTextFaces() const noexcept { return textFaces; }

    // Draws text (an English key, translated here) in the role's font: one
    // line per line break, the first baseline one base size below the top of
    // the area and each further one 1.2 base sizes lower, whatever the vertical
    // justification. Horizontal placement follows the justification. With
    // marker set, "*" follows the last line 4 px after it; with fit set the
    // font shrinks to the area width less 20.
    void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, int role,
                   juce::Colour colour, juce::Justification justification, bool marker, bool fit) const;

private:
    UiLanguage language = UiLanguage::english;
    juce::Typeface::Ptr mediumTypeface;
    juce::Typeface::Ptr lightTypeface;
    juce::Typeface::Ptr regularTypeface;
    juce::Typeface::Ptr cjkTypeface;

    std::unique_ptr<GlyphCoverage> mediumCoverage, lightCoverage, regularCoverage, cjkCoverage;
    TextFaceSet textFaces;
    std::unique_ptr<FrameworkTranslation> frameworkTranslation;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Style)
};

} // namespace pg::ui
