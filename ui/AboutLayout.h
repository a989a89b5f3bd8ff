#pragma once

#include "ui/TextRuns.h"
#include "ui/UiLanguage.h"
#include "ui/VectorArtwork.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <vector>

namespace pg::ui
{

// What the About layout needs from the shared style: the interface language,
// the regular face (font kind 2), the faces that characters the regular face
// lacks fall back to, and the translation of English keys.
struct AboutTextStyle
{
    UiLanguage language = UiLanguage::english;
    juce::Typeface::Ptr regularTypeface;
    const TextFaceSet* faces = nullptr; // null: the active style's faces
    std::function<juce::String (const juce::String& key, UiLanguage language)> translate;

    // The regular face at this height (the framework's default face when it is missing).
    juce::Font getRegularFont (float height) const;
    const TextFaceSet* getFaces() const;
    juce::String translateKey (const juce::String& key, UiLanguage targetLanguage) const;
};

struct AboutLinkRange
{
    juce::String id, url, label;
    int start = 0, end = 0; // code-point indices into the paragraph text, end exclusive
};

struct AboutLinkBox
{
    juce::Rectangle<float> area; // design units
    juce::String url;
};

constexpr juce::uint32 aboutLinkColour = 0xffe6edf2;
constexpr juce::uint32 aboutDemoLinkColour = 0xff64d8df;
constexpr juce::uint32 aboutHoveredUnderlineColour = 0xff64d8df;
constexpr juce::uint32 aboutUnderlineColour = 0xff74818c;
constexpr float aboutMinimumParagraphFontSize = 10.0f;

// English for the build and platform lines, Chinese for the hidden credit, otherwise the interface language.
UiLanguage getAboutElementLanguage (const juce::var& element, UiLanguage interfaceLanguage);

// "zhText" in Chinese, then "translations" by settings code, then the translated "key", then "text".
juce::String getAboutElementText (const juce::var& element, const AboutTextStyle& style);

// True only for the fixed link targets of the maker's site and video channels.
bool isAllowedAboutLink (const juce::String& url);

// The code-point index of the first occurrence of substring; -1 when absent, 0 when substring is empty.
int characterIndexOf (const juce::String& text, const juce::String& substring);

// "#rrggbb" (or "#aarrggbb") as ARGB; leading hash signs are dropped and full alpha put in front.
juce::uint32 parseAboutColour (const juce::var& colourText);

// One paragraph element laid out into wrapped lines with coloured links,
// shrunk in steps of 0.25 until it fits its height (down to size 10).
struct AboutElement
{
    AboutElement (const juce::var& element, const AboutTextStyle& style);

    juce::String id;
    juce::String text;
    juce::Rectangle<float> bounds;
    juce::TextLayout layout;
    std::vector<AboutLinkRange> linkRanges;
    std::vector<AboutLinkBox> linkBoxes;
    float fontSize = 0.0f;
};

// Texts the panel supplies for the bound elements.
struct AboutPanelTexts
{
    juce::String versionText, buildText, platformText;
};

// The parsed About layout with its laid-out paragraphs: what the About panel
// paints below its header and where its links are.
class AboutLayoutModel
{
public:
    // The embedded "DornAboutLayout.json".
    AboutLayoutModel();
    explicit AboutLayoutModel (const juce::var& layoutDocument);

    const juce::Array<juce::var>& getElements() const { return elements; }
    const std::vector<AboutElement>& getParagraphs() const { return paragraphs; }

    // Lays the visible paragraphs out again when the language differs from the last build.
    void rebuildElements (const AboutTextStyle& style);

    // The rectangle of the first element bound to the version text; empty when there is none.
    juce::Rectangle<float> getVersionBounds() const;

    // The link under a design-space point: paragraph link boxes first, then visible logos with allowed links.
    juce::String getLinkAt (juce::Point<float> point) const;

    // Draws one layout element in design units.
    void drawElement (juce::Graphics& g, const juce::var& element, const AboutTextStyle& style,
                      const AboutPanelTexts& texts, const VectorArtwork& makerLogo,
                      const VectorArtwork& studioLogo) const;

    // The height a divider element is drawn with: down to 2 units below the lowest paragraph.
    float getDividerHeight (const juce::var& element) const;

    juce::String hoveredUrl, pressedUrl;

private:
    juce::Array<juce::var> elements;
    std::vector<AboutElement> paragraphs;
    int laidOutLanguage = -1;

    // The laid-out glyphs of the one-line texts drawn so far, by text, size and place.
    mutable std::map<juce::String, juce::GlyphArrangement> lineCache;
};

} // namespace pg::ui
