/*
 * Checks the About page's layout model with the embedded fonts and the shipped layout document,
 * without a panel or window. The tests go from small functions (element text, colours, link
 * permission, character positions) to single paragraphs built from hand-made JSON, then to a whole
 * model laid out by rebuildElements, and last to pixels drawn into an image. makeStyle supplies
 * the language, the faces and a translation that marks its output, so an expected string shows
 * where a text came from. The faces are built once, and the styles point into them.
 */
#include "processor/EmbeddedResources.h"
#include "ui/AboutLayout.h"
#include "ui/Resources.h"

#include <gtest/gtest.h>

namespace
{

using pg::ui::AboutElement;
using pg::ui::AboutLayoutModel;
using pg::ui::AboutTextStyle;
using pg::ui::UiLanguage;

// The literals hold UTF-8 bytes, while juce::String's plain char constructor expects ASCII, so
// Chinese and Japanese text has to go through CharPointer_UTF8.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

juce::Typeface::Ptr embeddedFace (const char* resourceName)
{
    int size = 0;
    const auto* data = EmbeddedResources::getNamedResource (resourceName, size);
    return data != nullptr ? juce::Typeface::createSystemTypefaceFor (data, (size_t) size) : nullptr;
}

// The regular and Chinese/Japanese faces of the shared style, with their coverage.
struct Faces
{
    juce::Typeface::Ptr regular = embeddedFace ("ArimoRegular_ttf");
    juce::Typeface::Ptr cjk = embeddedFace ("NotoSansSCMedium_ttf");
    std::unique_ptr<pg::ui::GlyphCoverage> regularCoverage = pg::ui::GlyphCoverage::forResource ("ArimoRegular.ttf");
    std::unique_ptr<pg::ui::GlyphCoverage> cjkCoverage = pg::ui::GlyphCoverage::forResource ("NotoSansSCMedium.ttf");
    // Declared last because member initialisers run in declaration order and this one reads the
    // four members above. The raw coverage pointers are valid as long as the Faces object that
    // owns them. Both lists name the same two faces, regular before CJK.
    pg::ui::TextFaceSet set { { { regular, regularCoverage.get() }, { cjk, cjkCoverage.get() } },
                              { { regular, regularCoverage.get() }, { cjk, cjkCoverage.get() } } };
};

const Faces& faces()
{
    // Built on first use and kept until the program ends: styles store a pointer to its set, and
    // the face checks compare typeface pointers, so both sides must share one instance.
    static const Faces shared;
    return shared;
}

// The faces of the shared style, and a translation that marks what it was asked for.
AboutTextStyle makeStyle (UiLanguage language)
{
    AboutTextStyle style;
    style.language = language;
    style.regularTypeface = faces().regular;
    style.faces = &faces().set;
    // English gives the key back unchanged; another language puts its enum value in front, so
    // "About" in Japanese becomes "[2]About". That tells a translated key from a text stored in
    // the element.
    style.translate = [] (const juce::String& key, UiLanguage l)
    { return l == UiLanguage::english ? key : "[" + juce::String ((int) l) + "]" + key; };
    return style;
}

juce::var parse (const juce::String& json)
{
    const auto value = juce::JSON::parse (json);
    EXPECT_FALSE (value.isVoid()) << json;
    return value;
}

// The var returned shares its object with the model's element. An unknown id fails the test and
// gives a void var, which can still be indexed.
juce::var findElement (const AboutLayoutModel& model, const juce::String& id)
{
    for (const auto& element : model.getElements())
        if (element["id"].toString() == id)
            return element;
    ADD_FAILURE() << "no element " << id;
    return {};
}

const AboutElement* findParagraph (const AboutLayoutModel& model, const juce::String& id)
{
    // Null means not found, so callers assert before they dereference. Look the paragraph up again
    // after rebuildElements.
    for (const auto& paragraph : model.getParagraphs())
        if (paragraph.id == id)
            return &paragraph;
    return nullptr;
}

// The runs of a layout that cover a code-point range.
std::vector<const juce::TextLayout::Run*> runsOver (const juce::TextLayout& layout, int start, int end)
{
    // Both ranges exclude their end, so a run that merely touches the range is left out: for 0 to
    // 5, a run starting at 5 fails 5 < 5. The pointers belong to the layout and must not outlive
    // it.
    std::vector<const juce::TextLayout::Run*> runs;
    for (int l = 0; l < layout.getNumLines(); ++l)
        for (const auto* run : layout.getLine (l).runs)
            if (run->stringRange.getStart() < end && start < run->stringRange.getEnd())
                runs.push_back (run);
    return runs;
}

TEST (AboutLayout, ShippedLayoutHoldsTheThirteenElements)
{
    const auto document = pg::ui::parseJsonResource ("DornAboutLayout.json");
    EXPECT_EQ (document["format"].toString(), "RVD About Layout");
    EXPECT_EQ ((int) document["schemaVersion"], 1);

    struct Expected { const char* id; const char* kind; float x, y, w, h; };
    const Expected expected[] = {
        { "title", "text", 64, 85, 820, 44 },           { "companyLogo", "logo", 64, 528, 400, 76 },
        { "divider", "divider", 364, 95, 1, 386 },      { "version", "text", 64, 145, 280, 25 },
        { "buildLabel", "text", 64, 183, 280, 22 },     { "buildValue", "text", 64, 203, 280, 23 },
        { "platform", "text", 64, 236, 280, 24 },       { "useHeading", "text", 390, 98, 548, 28 },
        { "use", "paragraph", 390, 133, 548, 166 },     { "noticeHeading", "text", 390, 318, 548, 28 },
        { "illustrations", "paragraph", 390, 353, 548, 165 }, { "aboutSecret", "text", 64, 280, 292, 18 },
        { "studioLogo", "logo", 545, 557.76522f, 390, 32.77083f },
    };

    const AboutLayoutModel model;
    // Fatal, because the loop indexes the table by the model's element count and would read past
    // its end if the model held more. Comparing by position fixes the order of the elements too.
    ASSERT_EQ (model.getElements().size(), (int) std::size (expected));
    for (int i = 0; i < model.getElements().size(); ++i)
    {
        const auto& element = model.getElements().getReference (i);
        const auto& e = expected[i];
        SCOPED_TRACE (e.id);
        EXPECT_EQ (element["id"].toString(), e.id);
        EXPECT_EQ (element["kind"].toString(), e.kind);
        EXPECT_EQ (pg::ui::readRectangle (element), juce::Rectangle<float> (e.x, e.y, e.w, e.h));

        const auto url = element["url"].toString();
        if (url.isNotEmpty())
        {
            EXPECT_TRUE (pg::ui::isAllowedAboutLink (url));
        }
        if (auto* links = element["links"].getArray())
        {
            for (const auto& link : *links)
                EXPECT_TRUE (pg::ui::isAllowedAboutLink (link["url"].toString()));
        }
    }

    EXPECT_FALSE ((bool) findElement (model, "aboutSecret")["visible"]);
    EXPECT_EQ (model.getVersionBounds(), juce::Rectangle<float> (64.0f, 145.0f, 280.0f, 25.0f));

    const auto use = findElement (model, "use");
    EXPECT_EQ (use["translations"]["en"].toString(),
               "Palvern Guitar is a physical-modeling electric guitar and bass instrument.\n\nProvided free by VORSIK "
               "Tonefield. For assistance, visit our official support page.");
    EXPECT_TRUE (use["zhText"].toString().contains (utf8 ("官方网站支持")));
    EXPECT_TRUE (use["translations"]["ja"].toString().contains (utf8 ("公式サポートページ")));
}

TEST (AboutLayout, ElementTextFollowsTheElementsLanguage)
{
    const AboutLayoutModel model;
    auto textIn = [&model] (const char* id, UiLanguage language)
    { return pg::ui::getAboutElementText (findElement (model, id), makeStyle (language)); };

    EXPECT_EQ (textIn ("buildLabel", UiLanguage::japanese), "Build");
    EXPECT_EQ (textIn ("aboutSecret", UiLanguage::japanese), findElement (model, "aboutSecret")["zhText"].toString());
    // The title has no Japanese text of its own, so its key goes through the translation, as the
    // mark shows. The notice heading below has one, which wins and carries no mark.
    EXPECT_EQ (textIn ("title", UiLanguage::japanese), "[2]About");
    EXPECT_EQ (textIn ("title", UiLanguage::simplifiedChinese), utf8 ("关于"));
    EXPECT_EQ (textIn ("title", UiLanguage::english), "About");
    EXPECT_EQ (textIn ("noticeHeading", UiLanguage::japanese), utf8 ("クレジット"));
    EXPECT_EQ (textIn ("noticeHeading", UiLanguage::english), "Credits");
    EXPECT_EQ (textIn ("buildValue", UiLanguage::simplifiedChinese), "");
    EXPECT_EQ (textIn ("platform", UiLanguage::simplifiedChinese), "Windows x64 / VST3");

    // Chinese with an empty "zhText" stays empty even with a key; other languages fall through to the key.
    const auto keyed = parse (R"({"id": "x", "key": "Version", "zhText": "", "text": "literal"})");
    EXPECT_EQ (pg::ui::getAboutElementText (keyed, makeStyle (UiLanguage::simplifiedChinese)), "");
    EXPECT_EQ (pg::ui::getAboutElementText (keyed, makeStyle (UiLanguage::japanese)), "[2]Version");
    // A null "zhText", unlike an empty one, counts as absent, so Chinese falls through to the
    // plain text.
    EXPECT_EQ (pg::ui::getAboutElementText (parse (R"({"text": "literal", "zhText": null})"),
                                            makeStyle (UiLanguage::simplifiedChinese)),
               "literal");

    // The id is compared with its case: "BuildLabel" keeps the interface language, while
    // "platform" is held to English.
    EXPECT_EQ (pg::ui::getAboutElementLanguage (parse (R"({"id": "BuildLabel"})"), UiLanguage::japanese), UiLanguage::japanese);
    EXPECT_EQ (pg::ui::getAboutElementLanguage (parse (R"({"id": "platform"})"), UiLanguage::japanese), UiLanguage::english);
}

TEST (AboutLayout, ColoursLinksAndCharacterIndices)
{
    struct ColourCase { const char* text; juce::uint32 argb; };
    // Six digits get full opacity, eight carry their alpha first, and an extra leading hash is
    // skipped. An empty text gives 0x000000ff, which in ARGB order is blue with zero alpha; a void
    // value gives the same.
    for (const auto& c : { ColourCase { "#3b4149", 0xff3b4149 }, ColourCase { "", 0x000000ff },
                           ColourCase { "##3b4149", 0xff3b4149 }, ColourCase { "#80112233", 0x80112233 } })
        EXPECT_EQ (pg::ui::parseAboutColour (juce::var (c.text)), c.argb) << c.text;
    EXPECT_EQ (pg::ui::parseAboutColour (juce::var()), 0x000000ffu);

    const juce::String support ("https://vorsik-tonefield.example/support");
    EXPECT_TRUE (pg::ui::isAllowedAboutLink (support));
    // The address has to match to the character: a trailing slash, capitals or appended text are
    // refused. The demo target is refused here too, although paragraph links accept it.
    for (const auto& url : { support + "/", support.toUpperCase(), juce::String ("rvd:demo"), juce::String(),
                             juce::String ("https://video.example/channel/"), support + "\" ; rm" })
        EXPECT_FALSE (pg::ui::isAllowedAboutLink (url)) << url;

    // Positions count characters, not bytes: the two ideographs take six bytes in UTF-8, yet "ab"
    // is at 2.
    EXPECT_EQ (pg::ui::characterIndexOf (utf8 ("关于ab"), "ab"), 2);
    EXPECT_EQ (pg::ui::characterIndexOf ("abc", "x"), -1);
    EXPECT_EQ (pg::ui::characterIndexOf ("abc", ""), 0);
}

// The element has one plain text and no translations. linksJson is pasted in as it is and must be
// a valid JSON array.
juce::var paragraphElement (float fontSize, float width, float height, const juce::String& text,
                            const juce::String& linksJson = "[]")
{
    auto element = parse (R"({"id": "p", "kind": "paragraph", "x": 10, "y": 20, "color": "#cbd0d5", "links": )"
                          + linksJson + "}");
    // The object belongs to element, so these calls change the var that is returned. Setting the
    // text as a property spares it JSON escaping, which matters for a text with a line break.
    auto* object = element.getDynamicObject();
    object->setProperty ("fontSize", fontSize);
    object->setProperty ("width", width);
    object->setProperty ("height", height);
    object->setProperty ("text", text);
    return element;
}

TEST (AboutLayout, ParagraphsShrinkInQuarterStepsDownToTen)
{
    const auto style = makeStyle (UiLanguage::english);
    const juce::String longText = juce::String::repeatedString ("words that wrap over many lines ", 40);

    struct Case { float start, expected; };
    // A size above 10 drops by 0.25 while the text is too tall. From 14 that takes 16 steps to
    // exactly 10; 10.1 is still above 10, so it takes one step to 9.85 and stops; 9 is below the
    // limit from the start and does not shrink.
    for (const auto& c : { Case { 14.0f, 10.0f }, Case { 10.1f, 9.85f }, Case { 9.0f, 9.0f } })
    {
        const AboutElement tooTall (paragraphElement (c.start, 200.0f, 20.0f, longText), style);
        EXPECT_NEAR (tooTall.fontSize, c.expected, 1.0e-4f) << c.start;
        EXPECT_GT (tooTall.layout.getHeight(), 20.1f);
    }

    // Shrinking stops at the first size that fits.
    const auto words = juce::String::repeatedString ("one two three ", 24);
    const AboutElement shrunk (paragraphElement (14.0f, 548.0f, 50.0f, words), style);
    EXPECT_LT (shrunk.fontSize, 14.0f);
    EXPECT_GT (shrunk.fontSize, 10.0f);
    EXPECT_LE (shrunk.layout.getHeight(), 50.1f);
    // Starting one step above the result has to land on the same size, which shows that the next
    // larger size did not fit. The bounds above rule out that the lower limit ended the shrinking.
    const AboutElement largerStep (paragraphElement (shrunk.fontSize + 0.25f, 548.0f, 50.0f, words), style);
    EXPECT_NEAR (largerStep.fontSize, shrunk.fontSize, 1.0e-4f);

    const AboutElement fits (paragraphElement (14.0f, 548.0f, 166.0f, "Short."), style);
    EXPECT_EQ (fits.fontSize, 14.0f);
    EXPECT_EQ (fits.layout.getNumLines(), 1);
}

TEST (AboutLayout, LinkRangesAndColoursFollowTheLabels)
{
    const auto style = makeStyle (UiLanguage::english);
    const juce::String url ("https://vorsik-tonefield.example/support");
    // Makes an array with one link. labels is pasted in as JSON, so escapes in it are JSON's; a
    // null target means the support address.
    const auto linkTo = [&url] (const char* labels, const char* target = nullptr)
    {
        return juce::String (R"([{"id": "l", "labels": )") + labels + R"(, "url": ")"
               + (target != nullptr ? juce::String (target) : url) + "\"}]";
    };

    // Only the first of two occurrences is linked.
    const AboutElement twice (paragraphElement (14, 548, 166, "visit here, then visit again", linkTo (R"({"en": "visit"})")), style);
    ASSERT_EQ (twice.linkRanges.size(), 1u);
    EXPECT_EQ (twice.linkRanges[0].start, 0);
    EXPECT_EQ (twice.linkRanges[0].end, 5);
    ASSERT_EQ (twice.linkBoxes.size(), 1u);
    // Boxes are in page coordinates, not the paragraph's own: the element starts at x 10, so its
    // middle is 10 + 274 = 284.
    EXPECT_LT (twice.linkBoxes[0].area.getRight(), 10.0f + 548.0f / 2.0f);
    for (const auto* run : runsOver (twice.layout, 0, 5))
        EXPECT_EQ (run->colour.getARGB(), pg::ui::aboutLinkColour);
    for (const auto* run : runsOver (twice.layout, 17, 22))
        EXPECT_EQ (run->colour.getARGB(), 0xffcbd0d5u);

    // No label for the interface language, a missing label, a disallowed url: no link.
    for (const auto& links : { linkTo (R"({"ja": "visit"})"), linkTo (R"({"en": "absent"})"),
                               linkTo (R"({"en": "visit"})", "https://elsewhere.example/") })
    {
        const AboutElement none (paragraphElement (14, 548, 166, "visit here", links), style);
        EXPECT_TRUE (none.linkRanges.empty()) << links;
        EXPECT_TRUE (none.linkBoxes.empty());
    }

    // The demo target is accepted and coloured as such.
    const AboutElement demo (paragraphElement (14, 548, 166, "try the demo", linkTo (R"({"en": "demo"})", "rvd:demo")), style);
    ASSERT_EQ (demo.linkBoxes.size(), 1u);
    for (const auto* run : runsOver (demo.layout, 8, 12))
        EXPECT_EQ (run->colour.getARGB(), pg::ui::aboutDemoLinkColour);

    // A link that wraps gets a box on each of its lines, all inside the element.
    const AboutElement wrapped (paragraphElement (14, 90, 166, "please visit the official support page today",
                                                  linkTo (R"({"en": "official support page"})")), style);
    // The exact count depends on the font's widths; two boxes are the least that shows a wrap.
    ASSERT_GE (wrapped.linkBoxes.size(), 2u);
    EXPECT_LT (wrapped.linkBoxes.front().area.getBottom(), wrapped.linkBoxes.back().area.getCentreY());
    for (const auto& box : wrapped.linkBoxes)
    {
        EXPECT_EQ (box.url, url);
        EXPECT_TRUE (wrapped.bounds.contains (box.area));
    }

    // A label across a paragraph break stays a range but is not coloured.
    const AboutElement across (paragraphElement (14, 548, 166, "first end\nnext line", linkTo (R"({"en": "end\nnext"})")), style);
    // The line break in the label is a JSON escape, the one in the text a C++ escape; both end up
    // as the same character, so the label is found at 6.
    ASSERT_EQ (across.linkRanges.size(), 1u);
    EXPECT_EQ (across.linkRanges[0].start, 6);
    EXPECT_EQ (across.layout.getNumLines(), 2);
    for (int l = 0; l < across.layout.getNumLines(); ++l)
        for (const auto* run : across.layout.getLine (l).runs)
            EXPECT_EQ (run->colour.getARGB(), 0xffcbd0d5u);
    EXPECT_EQ (across.layout.getLine (1).stringRange.getStart(), 10);
}

TEST (AboutLayout, ShippedParagraphsGiveClickableLinksAndADivider)
{
    AboutLayoutModel model;
    model.rebuildElements (makeStyle (UiLanguage::english));
    ASSERT_EQ (model.getParagraphs().size(), 2u);

    const auto* use = findParagraph (model, "use");
    ASSERT_NE (use, nullptr);
    const juce::String support ("https://vorsik-tonefield.example/support");
    ASSERT_FALSE (use->linkBoxes.empty());

    const auto& box = use->linkBoxes.front();
    EXPECT_EQ (box.url, support);
    EXPECT_TRUE (juce::Rectangle<float> (390, 133, 548, 166).contains (box.area));
    EXPECT_EQ (model.getLinkAt (box.area.getCentre()), support);
    // The top left corner belongs to the box, the right and bottom edges do not, as
    // juce::Rectangle counts containment.
    EXPECT_EQ (model.getLinkAt (box.area.getTopLeft()), support);
    EXPECT_NE (model.getLinkAt ({ box.area.getRight(), box.area.getCentreY() }), support);
    EXPECT_NE (model.getLinkAt ({ box.area.getCentreX(), box.area.getBottom() }), support);

    // The logos link to the maker's pages; the hidden credit line does not take part.
    EXPECT_EQ (model.getLinkAt ({ 100.0f, 560.0f }), "https://vorsik-tonefield.example/");
    // The studio logo spans x 545 to 935 and y 557.8 to 590.5, so (700, 570) hits it and (700,
    // 620) lies below it.
    EXPECT_EQ (model.getLinkAt ({ 700.0f, 570.0f }), "https://vorsik-tonefield.example/studio/palvern-labs");
    EXPECT_EQ (model.getLinkAt ({ 700.0f, 620.0f }), "");

    // The divider reaches 2 units below the lowest text, going by the laid-out height and not the
    // height the element asks for. It starts at y 95, which is taken off to get its length.
    float lowest = 0.0f;
    for (const auto& paragraph : model.getParagraphs())
        lowest = juce::jmax (lowest, paragraph.bounds.getY() + paragraph.layout.getHeight() + 2.0f);
    EXPECT_FLOAT_EQ (model.getDividerHeight (findElement (model, "divider")), lowest - 95.0f);
    // Starting below the text would give a negative length, which is clamped to zero.
    EXPECT_FLOAT_EQ (model.getDividerHeight (parse (R"({"y": 900})")), 0.0f);

    // A language change lays the paragraphs out again and forgets the pointer state.
    model.hoveredUrl = support;
    model.rebuildElements (makeStyle (UiLanguage::english));
    EXPECT_EQ (model.hoveredUrl, support);
    model.rebuildElements (makeStyle (UiLanguage::japanese));
    EXPECT_TRUE (model.hoveredUrl.isEmpty());
    ASSERT_NE (findParagraph (model, "use"), nullptr);
    EXPECT_TRUE (findParagraph (model, "use")->text.contains (utf8 ("公式サポートページ")));
    EXPECT_FALSE (findParagraph (model, "use")->linkBoxes.empty());
}

TEST (AboutLayout, ChineseTextWrapsWithinItsWidthInTheCjkFace)
{
    const auto style = makeStyle (UiLanguage::simplifiedChinese);
    const auto document = pg::ui::parseJsonResource ("DornAboutLayout.json");
    // Copies of a var share one object, so setting the width on the found element would change the
    // model's own. Writing it to JSON text and parsing that back makes a separate element.
    auto element = juce::JSON::parse (juce::JSON::toString (findElement (AboutLayoutModel (document), "use")));
    element.getDynamicObject()->setProperty ("width", 150);

    const AboutElement paragraph (element, style);
    EXPECT_GE (paragraph.layout.getNumLines(), 4);
    for (int l = 0; l < paragraph.layout.getNumLines(); ++l)
        EXPECT_LE (paragraph.layout.getLine (l).getLineBoundsX().getEnd(), 150.5f) << l;

    // Ideographs take the CJK face; the Latin product name keeps the regular face.
    const int ideograph = paragraph.text.indexOf (utf8 ("物"));
    for (const auto* run : runsOver (paragraph.layout, ideograph, ideograph + 1))
        EXPECT_EQ (run->font.getTypefacePtr(), faces().cjk);
    for (const auto* run : runsOver (paragraph.layout, 0, 7))
        EXPECT_EQ (run->font.getTypefacePtr(), faces().regular);

    const int label = paragraph.text.indexOf (utf8 ("官方网站支持"));
    ASSERT_EQ (paragraph.linkRanges.size(), 1u);
    EXPECT_EQ (paragraph.linkRanges[0].start, label);
    // Setting the lowest bit on both sides ignores the last bit of blue, so colours one step apart
    // there, such as 0xf4 and 0xf5, count as equal.
    for (const auto* run : runsOver (paragraph.layout, label, label + 6))
        EXPECT_EQ (run->colour.getARGB() | 1u, pg::ui::aboutLinkColour | 1u);
}

TEST (AboutLayout, DrawingPaintsDividerLogoAndText)
{
    AboutLayoutModel model;
    const auto style = makeStyle (UiLanguage::english);
    model.rebuildElements (style);
    const auto maker = pg::ui::loadVectorArtwork ("VorsikLogo.rvdui");
    const auto studio = pg::ui::loadVectorArtwork ("PalvernLabsLogo.rvdui");

    // At 1000 by 660 one design unit is one pixel, so element rectangles can be used as they are.
    // The image starts out transparent, so a pixel with alpha was drawn.
    juce::Image image (juce::Image::ARGB, 1000, 660, true);
    {
        // The inner scope ends the Graphics before any pixel is read.
        juce::Graphics g (image);
        for (const auto& element : model.getElements())
            model.drawElement (g, element, style, { "1.2.3", "build 7", "Linux x64 / Standalone" }, maker, studio);
    }

    // The length depends on the laid-out text, so the bottom is computed. Truncating loses less
    // than a pixel, and two rows further down is clear of a partly covered last row.
    const int dividerBottom = (int) (95.0f + model.getDividerHeight (findElement (model, "divider")));
    EXPECT_EQ (image.getPixelAt (364, 200).getARGB(), 0xff3b4149u);
    EXPECT_EQ (image.getPixelAt (364, dividerBottom + 2).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (363, 200).getAlpha(), 0);

    auto inkIn = [&image] (juce::Rectangle<int> area, juce::uint32 argb)
    {
        // Counts exact matches, so blended pixels at the edges of shapes are left out. The least
        // counts below are therefore small beside the areas: 200 of the logo's 400 * 76 = 30400
        // pixels.
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y).getARGB() == argb ? 1 : 0;
        return count;
    };

    EXPECT_GT (inkIn ({ 64, 528, 400, 76 }, pg::ui::artworkColour), 200);
    EXPECT_GT (inkIn ({ 64, 85, 200, 44 }, 0xffeff1f3), 50);
    EXPECT_GT (inkIn ({ 390, 133, 548, 166 }, 0xffcbd0d5), 50);
}

} // namespace
