/*
 * Turns a JSON list of elements into the drawn and clickable content of an about panel. Each
 * visible paragraph becomes an AboutElement that picks its text, finds its links, shrinks its font
 * until it fits and stores one box per linked run. The model builds these once per language in
 * rebuildElements, which has to run before paragraph drawing, link lookup and divider height can
 * see any paragraph. Logos, dividers and single lines are instead read from the JSON again on each
 * draw, with the single lines' glyphs cached. Drawing and hit testing share the stored boxes, so
 * an underline lies where its link responds.
 */
#include "ui/AboutLayout.h"

#include "ui/PlacedTextWatcher.h"
#include "ui/Resources.h"
#include "ui/TextRuns.h"

#include <array>
#include <cmath>

namespace pg::ui
{
namespace
{

// Links may only ever lead to these pages: whole texts, compared exactly.
const std::array<const char*, 8> allowedAboutLinks {
    "https://vorsik-tonefield.example/",
    "https://vorsik-tonefield.example/support",
    "https://vorsik-tonefield.example/studio/palvern-labs",
    "https://video.example/channel/4815162342",
    "https://video.example/channel/2718281828",
    "https://video.example/channel/3141592653",
    "https://video.example/channel/1618033988",
    "https://video.example/channel/1414213562",
};

// Not among the allowed pages, so only the paragraph constructor lets it through. getLinkAt can
// therefore return a value that is not a web address, but only from a paragraph, since logos are
// checked against the page list alone.
const char* const demoLink = "rvd:demo";

// Tests for void rather than for empty, so a key holding an empty string or false still counts as
// present.
bool isPresent (const juce::var& object, const char* key)
{
    return ! object.getProperty (key, juce::var()).isVoid();
}

// An element without a "visible" key is shown; hiding one takes an explicit false value.
bool isShown (const juce::var& element)
{
    return ! isPresent (element, "visible") || (bool) element.getProperty ("visible", true);
}

juce::String textOf (const juce::var& object, const char* key)
{
    return object.getProperty (key, juce::var()).toString();
}

} // namespace

// Without a typeface of its own the style falls back to the default font at the same height.
juce::Font AboutTextStyle::getRegularFont (float height) const
{
    return regularTypeface != nullptr ? juce::Font (regularTypeface).withHeight (height) : juce::Font (height);
}

const TextFaceSet* AboutTextStyle::getFaces() const { return faces != nullptr ? faces : getActiveTextFaces(); }

// With no translator set the key itself becomes the visible text.
juce::String AboutTextStyle::translateKey (const juce::String& key, UiLanguage targetLanguage) const
{
    return translate ? translate (key, targetLanguage) : key;
}

// Some elements keep one language whatever the interface uses. With a Japanese interface,
// "platform" is still looked up as English, while an id not named here follows the interface.
UiLanguage getAboutElementLanguage (const juce::var& element, UiLanguage interfaceLanguage)
{
    const auto id = textOf (element, "id");

    if (id == "buildLabel" || id == "buildValue" || id == "platform")
        return UiLanguage::english;

    if (id == "aboutSecret")
        return UiLanguage::simplifiedChinese;

    return interfaceLanguage;
}

// The first source that exists wins: "zhText" for Simplified Chinese, then the entry for the
// language code under "translations", then the translated "key", then the plain "text". A present
// but empty translation also wins and gives an empty text.
juce::String getAboutElementText (const juce::var& element, const AboutTextStyle& style)
{
    const auto language = getAboutElementLanguage (element, style.language);

    if (language == UiLanguage::simplifiedChinese && isPresent (element, "zhText"))
        return textOf (element, "zhText");

    const auto translations = element.getProperty ("translations", juce::var());
    const auto code = getUiLanguageCode (language);
    if (translations.isObject() && ! translations.getProperty (juce::Identifier (code), juce::var()).isVoid())
        return translations.getProperty (juce::Identifier (code), juce::var()).toString();

    const auto key = textOf (element, "key");
    if (key.isNotEmpty())
        return style.translateKey (key, language);

    return textOf (element, "text");
}

// Compares case-sensitively and in full, so an added slash, a query or a different prefix is
// refused.
bool isAllowedAboutLink (const juce::String& url)
{
    for (const auto* allowed : allowedAboutLinks)
        if (url == allowed)
            return true;

    return false;
}

// An empty substring counts as found at 0, so callers that need a real match have to test for
// emptiness themselves, as the link loop does.
int characterIndexOf (const juce::String& text, const juce::String& substring)
{
    return substring.isEmpty() ? 0 : text.indexOf (substring);
}

// Puts full opacity in front of the digits: "#202327" becomes "ff202327", read as 0xff202327. Six
// digits are needed for the "ff" to land in the alpha byte.
juce::uint32 parseAboutColour (const juce::var& colourText)
{
    auto digits = colourText.toString();
    while (digits.startsWithChar ('#'))
        digits = digits.substring (1);

    return (juce::uint32) ("ff" + digits).getHexValue32();
}

AboutElement::AboutElement (const juce::var& element, const AboutTextStyle& style)
    : id (textOf (element, "id")),
      text (getAboutElementText (element, style)),
      bounds (readRectangle (element))
{
    // A default layout is top-left justified; lines are copied in below.
    // Links take their label in the interface language, and only the label's first occurrence counts.
    if (const auto* links = element.getProperty ("links", juce::var()).getArray())
    {
        for (const auto& link : *links)
        {
            AboutLinkRange range;
            range.id = textOf (link, "id");
            range.url = textOf (link, "url");
            range.label = link.getProperty ("labels", juce::var())
                              .getProperty (juce::Identifier (getUiLanguageCode (style.language)), juce::var())
                              .toString();
            range.start = characterIndexOf (text, range.label);

            // A link that is dropped here leaves its words in the text, in the plain colour and
            // without a clickable box.
            if (range.label.isEmpty() || range.start < 0 || ! (isAllowedAboutLink (range.url) || range.url == demoLink))
                continue;

            // Ranges are half-open and count characters of the whole text: a four-letter label
            // found at 4 covers 4 to 8, with 8 outside.
            range.end = range.start + range.label.length();
            linkRanges.push_back (range);
        }
    }

    const auto colour = juce::Colour (parseAboutColour (element.getProperty ("color", juce::var())));
    const auto paragraphs = juce::StringArray::fromLines (text);
    fontSize = (float) (double) element.getProperty ("fontSize", 0.0);

    // Lays the whole text out again at each size, because a smaller font also changes where lines
    // break. The last pass leaves the layout that is drawn.
    for (;;)
    {
        const auto font = style.getRegularFont (fontSize);
        const float spacing = style.language == UiLanguage::english ? 1.0f : 0.0f;

        layOutParagraphs (layout, paragraphs, bounds.getWidth(), font.getHeightInPoints(), spacing,
                          [&] (const juce::String& paragraph, int offset)
        {
            const int n = paragraph.length();

            // Colours per character: the text colour, or a link colour where a link lies wholly inside.
            std::vector<juce::Colour> colours ((size_t) n, colour);
            for (const auto& link : linkRanges)
            {
                // The offset turns whole-text positions into paragraph positions. A paragraph of
                // 20 characters at offset 10 accepts links within 10 to 30; one covering 8 to 12
                // is skipped, which also keeps the index below from going negative.
                if (link.start < offset || link.end > offset + n)
                    continue;

                const auto linkColour = juce::Colour (link.url == demoLink ? aboutDemoLinkColour : aboutLinkColour);
                for (int i = link.start - offset; i < link.end - offset; ++i)
                    colours[(size_t) i] = linkColour;
            }

            // Characters the paragraph's face lacks take the fallback faces,
            // and Chinese and Japanese lines may break between characters.
            juce::AttributedString attributed;
            attributed.setLineSpacing (spacing);
            attributed.setJustification (juce::Justification::topLeft);
            attributed.setWordWrap (juce::AttributedString::byWord);
            appendTextRuns (attributed, paragraph, font, colours, style.getFaces());
            return attributed;
        });

        // The 0.1 allowance accepts a height of 40.05 in an area of 40 instead of shrinking for a
        // rounding difference. The size test ends the loop even when the text still does not fit.
        if (layout.getHeight() <= bounds.getHeight() + 0.1f || fontSize <= aboutMinimumParagraphFontSize)
            break;

        fontSize -= 0.25f;
    }

    // One clickable box per run that a link overlaps, from the run's glyph extents.
    for (int l = 0; l < layout.getNumLines(); ++l)
    {
        const auto& line = layout.getLine (l);

        for (const auto* run : line.runs)
        {
            if (run->glyphs.isEmpty())
                continue;

            for (const auto& link : linkRanges)
            {
                // Half-open overlap: a link covering 5 to 9 touches a run covering 8 to 12, but
                // not one that starts at 9.
                if (! (link.start < run->stringRange.getEnd() && run->stringRange.getStart() < link.end))
                    continue;

                // Starting from the opposite extremes lets the first glyph set both edges. Glyphs
                // at 10 and 15 with widths 5 and 6 give 10 to 21. The whole run is measured, so a
                // box matches its link only where runs break at the link's ends.
                float left = std::numeric_limits<float>::max(), right = std::numeric_limits<float>::lowest();
                for (const auto& glyph : run->glyphs)
                {
                    left = juce::jmin (left, glyph.anchor.x);
                    right = juce::jmax (right, glyph.anchor.x + glyph.width);
                }

                // Glyph anchors are relative to the line and the line origin lies on the baseline,
                // so the top is the origin less the ascent. With origin 12, ascent 10, descent 3
                // and bounds starting at 100, the box runs from 102 to 115.
                const juce::Rectangle<float> box (left + line.lineOrigin.x + bounds.getX(),
                                                  line.lineOrigin.y - line.ascent + bounds.getY(), right - left,
                                                  line.ascent + line.descent);
                // Text running past the element's area is clipped when drawn, so its boxes are cut
                // to the same area and hidden text takes no clicks.
                const auto clipped = box.getIntersection (bounds);

                if (clipped.getWidth() > 0.0f && clipped.getHeight() > 0.0f)
                    linkBoxes.push_back ({ clipped, link.url });
            }
        }
    }
}

AboutLayoutModel::AboutLayoutModel() : AboutLayoutModel (parseJsonResource ("DornAboutLayout.json")) {}

// A document without an "elements" array leaves the model empty: nothing to draw and no links.
AboutLayoutModel::AboutLayoutModel (const juce::var& layoutDocument)
{
    if (const auto* array = layoutDocument.getProperty ("elements", juce::var()).getArray())
        elements = *array;
}

// Only the language is compared, so a style that differs in typeface or translator alone keeps the
// existing paragraphs.
void AboutLayoutModel::rebuildElements (const AboutTextStyle& style)
{
    if ((int) style.language == laidOutLanguage)
        return;

    // The boxes behind the hovered and pressed links are about to be replaced, and the line cache
    // key holds neither language nor typeface, so all of this state goes together.
    paragraphs.clear();
    lineCache.clear();
    hoveredUrl.clear();
    pressedUrl.clear();

    for (const auto& element : elements)
        if (textOf (element, "kind") == "paragraph" && isShown (element))
            paragraphs.emplace_back (element, style);

    laidOutLanguage = (int) style.language;
}

juce::Rectangle<float> AboutLayoutModel::getVersionBounds() const
{
    for (const auto& element : elements)
        if (textOf (element, "binding") == "version")
            return readRectangle (element);

    return {};
}

// Paragraph links come before logos, so a link lying over a logo wins. An empty result means no
// link at that point.
juce::String AboutLayoutModel::getLinkAt (juce::Point<float> point) const
{
    // Left and top edges are inside, right and bottom edges outside.
    auto contains = [point] (juce::Rectangle<float> r)
    { return point.x >= r.getX() && point.y >= r.getY() && point.x < r.getRight() && point.y < r.getBottom(); };

    for (const auto& paragraph : paragraphs)
    {
        for (const auto& box : paragraph.linkBoxes)
        {
            if (contains (box.area))
            {
                if (box.url.isNotEmpty())
                    return box.url;
                break;
            }
        }
    }

    for (const auto& element : elements)
    {
        if (textOf (element, "kind") != "logo" || ! isShown (element))
            continue;

        const auto url = textOf (element, "url");
        if (isAllowedAboutLink (url) && contains (readRectangle (element)))
            return url;
    }

    return {};
}

// Measures down to the lowest laid-out paragraph plus 2 units, so the divider follows the length
// of the translation. With its top at 100 and paragraphs ending at 180 and 240 it is 142 high;
// without paragraphs it is 0.
float AboutLayoutModel::getDividerHeight (const juce::var& element) const
{
    const float top = readRectangle (element).getY();
    float bottom = top;
    bool any = false;

    for (const auto& paragraph : paragraphs)
    {
        const float paragraphBottom = paragraph.bounds.getY() + paragraph.layout.getHeight() + 2.0f;
        bottom = any ? juce::jmax (bottom, paragraphBottom) : paragraphBottom;
        any = true;
    }

    return juce::jmax (0.0f, bottom - top);
}

void AboutLayoutModel::drawElement (juce::Graphics& g, const juce::var& element, const AboutTextStyle& style,
                                    const AboutPanelTexts& texts, const VectorArtwork& makerLogo,
                                    const VectorArtwork& studioLogo) const
{
    const auto kind = textOf (element, "kind");
    const auto area = readRectangle (element);

    if (kind == "logo")
    {
        const auto& artwork = textOf (element, "asset") == "PalvernLabsLogo.rvdui" ? studioLogo : makerLogo;
        artwork.drawWithin (g, area);
        return;
    }

    g.setColour (juce::Colour (parseAboutColour (element.getProperty ("color", juce::var()))));

    // Handled before the clip is set, since the computed height may exceed the element's own area.
    if (kind == "divider")
    {
        g.fillRect (juce::Rectangle<float> (area.getX(), area.getY(), area.getWidth(), getDividerHeight (element)));
        return;
    }

    const juce::Graphics::ScopedSaveState saved (g);
    // Rounds outwards, so an area from 10.4 to 20.6 clips at 10 and 21 and partly covered edge
    // pixels survive.
    g.reduceClipRegion (area.getSmallestIntegerContainer());

    if (kind == "paragraph")
    {
        const auto id = textOf (element, "id");
        for (const auto& paragraph : paragraphs)
        {
            if (paragraph.id != id)
                continue;

            // An area of exactly the layout's size leaves justification no slack to shift the
            // text, which keeps it lined up with the link boxes.
            const auto placed = paragraph.bounds.withSize (paragraph.layout.getWidth(), paragraph.layout.getHeight());
            reportPlacedLayout (paragraph.text, area, placed);
            paragraph.layout.draw (g, placed);

            for (const auto& box : paragraph.linkBoxes)
            {
                // Hover is matched by address, so all boxes of a link wrapped over two lines light
                // up together. The demo link has an underline only while hovered.
                const bool hovered = box.url == hoveredUrl;
                if (! hovered && box.url == demoLink)
                    continue;

                g.setColour (juce::Colour (hovered ? aboutHoveredUnderlineColour : aboutUnderlineColour));
                g.fillRect (juce::Rectangle<float> (box.area.getX(), box.area.getBottom() - 1.0f, box.area.getWidth(), 0.65f));
            }
            break;
        }
        return;
    }

    juce::String shown;
    const auto binding = textOf (element, "binding");
    // The binding is tested before the id. A version line joins its own label and the version with
    // two spaces.
    if (binding == "version")
        shown = getAboutElementText (element, style) + "  " + texts.versionText;
    else if (binding == "build")
        shown = texts.buildText;
    else if (textOf (element, "id") == "platform")
        shown = texts.platformText;
    else
        shown = getAboutElementText (element, style);

    // One line, vertically centred and left-aligned, without an ellipsis;
    // laid out once per text and size.
    const auto font = style.getRegularFont ((float) (double) element.getProperty ("fontSize", 0.0));
    // The cached glyphs hold final positions, so the area belongs in the key along with text and
    // size; a moved element gets a new entry.
    const auto key = shown + "\n" + juce::String (font.getHeight()) + "\n" + area.toString();
    auto cached = lineCache.find (key);

    if (cached == lineCache.end())
    {
        juce::GlyphArrangement glyphs;
        // The huge width keeps the line from being shortened. It is laid out at the origin first
        // and then moved into the area as a whole.
        addLineOfRuns (glyphs, font, shown, 0.0f, 0.0f, 1.0e10f, style.getFaces());
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                              juce::Justification::centredLeft);
        cached = lineCache.emplace (key, std::move (glyphs)).first;
    }

    // Reported on every draw, including those served from the cache.
    reportPlacedLine (shown, area, cached->second, false, font.getHorizontalScale());
    cached->second.draw (g);
}

} // namespace pg::ui
