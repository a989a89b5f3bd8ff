/*
 * Splits text into runs that one typeface each can draw, falling back to other faces for
 * characters the font lacks. Single lines go from the runs straight into a glyph arrangement;
 * wrapped text goes through an attributed string, is laid out paragraph by paragraph and then has
 * its baselines aligned. The faces come from the most recently registered set, and with none
 * registered text stays in its own font. The list of sets is shared and unlocked, so registering
 * and drawing belong on one thread.
 */
#include "ui/TextRuns.h"

#include <algorithm>
#include <limits>

namespace pg::ui
{
namespace
{

// Holds plain pointers in the order of registration and owns nothing. As a local static it is
// created on first use, whichever source file asks first.
std::vector<const TextFaceSet*>& registeredFaceSets()
{
    static std::vector<const TextFaceSet*> sets;
    return sets;
}

// Faces are matched by typeface pointer. A font whose face is not among the known ones is judged
// by the coverage of the first fallback, an approximation; with no fallbacks the result is null.
const GlyphCoverage* coverageOf (const juce::Typeface* typeface, const TextFaceSet& faces)
{
    for (const auto& face : faces.known)
        if (face.typeface.get() == typeface)
            return face.coverage;

    return faces.fallbacks.empty() ? nullptr : faces.fallbacks.front().coverage;
}

// Unknown coverage counts as complete, so such a face keeps every character it is asked about.
bool covers (const GlyphCoverage* coverage, juce::juce_wchar c)
{
    return coverage == nullptr || coverage->covers (c);
}

// The height that gives a face the em of the font: a font's height spans its
// face's ascender to descender, a different number of ems in each face, so a
// run in a fallback face at the font's own height would draw larger or
// smaller than the text around it (Chinese ideographs at 77 % beside Arimo).
float matchingHeight (const juce::Font& font, const GlyphCoverage* fontCoverage, const GlyphCoverage* faceCoverage)
{
    const float fontEm = fontCoverage != nullptr ? fontCoverage->getEmPerHeight() : 0.0f;
    const float faceEm = faceCoverage != nullptr ? faceCoverage->getEmPerHeight() : 0.0f;
    // With 0.9 em per height in the font and 0.6 in the face, a height of 20 becomes 20 * 0.9 /
    // 0.6 = 30. If either value is unknown or zero the height stays, which also avoids dividing by
    // zero.
    return fontEm > 0.0f && faceEm > 0.0f ? font.getHeight() * fontEm / faceEm : font.getHeight();
}

// A font made from a typeface starts with default scale and kerning. Both are copied, or text
// squeezed to fit a width would have fallback runs at full width.
juce::Font fontWithFace (const juce::Font& font, const TextFace& face, float height)
{
    return juce::Font (face.typeface)
        .withHeight (height)
        .withHorizontalScale (font.getHorizontalScale())
        .withExtraKerningFactor (font.getExtraKerningFactor());
}

// Characters of scripts written without spaces, between which a line may break.
bool breaksAnywhere (juce::juce_wchar c)
{
    // Kana and Chinese ideographs, Hangul syllables, compatibility ideographs and forms,
    // full-width and half-width forms, and the supplementary ideographs.
    return (c >= 0x2e80 && c <= 0x9fff) || (c >= 0xac00 && c <= 0xd7af) || (c >= 0xf900 && c <= 0xfaff)
        || (c >= 0xfe30 && c <= 0xfe4f) || (c >= 0xff00 && c <= 0xffef) || (c >= 0x20000 && c <= 0x2fa1f);
}

// Punctuation and small kana that must not begin a line.
bool closesText (juce::juce_wchar c)
{
    static const juce::String closing (juce::CharPointer_UTF8 (
        "\xe3\x80\x81\xe3\x80\x82\xef\xbc\x8c\xef\xbc\x8e\xef\xbc\x9a\xef\xbc\x9b\xef\xbc\x9f\xef\xbc\x81" // 、。，．：；？！
        "\xef\xbc\x89\xef\xbc\xbd\xef\xbd\x9d\xe3\x80\x95\xe3\x80\x89\xe3\x80\x8b\xe3\x80\x8d\xe3\x80\x8f\xe3\x80\x91" // ）］｝〕〉》」』】
        "\xe3\x83\xbc\xe3\x80\x85\xe3\x83\xbb\xe2\x80\xa6"                                             // ー々・…
        "\xe3\x81\x81\xe3\x81\x83\xe3\x81\x85\xe3\x81\x87\xe3\x81\x89\xe3\x81\xa3\xe3\x82\x83\xe3\x82\x85\xe3\x82\x87" // ぁぃぅぇぉっゃゅょ
        "\xe3\x82\xa1\xe3\x82\xa3\xe3\x82\xa5\xe3\x82\xa7\xe3\x82\xa9\xe3\x83\x83\xe3\x83\xa3\xe3\x83\xa5\xe3\x83\xa7" // ァィゥェォッャュョ
        ")],.;:!?"));
    return closing.containsChar (c);
}

// Brackets that must not end a line.
bool opensText (juce::juce_wchar c)
{
    static const juce::String opening (juce::CharPointer_UTF8 (
        "\xef\xbc\x88\xef\xbc\xbb\xef\xbd\x9b\xe3\x80\x94\xe3\x80\x88\xe3\x80\x8a\xe3\x80\x8c\xe3\x80\x8e\xe3\x80\x90" // （［｛〔〈《「『【
        "(["));
    return opening.containsChar (c);
}

} // namespace

// The runs joined in order give back the text exactly; appendTextRuns relies on this to keep its
// character index in step.
std::vector<TextRun> splitIntoRuns (const juce::String& text, const juce::Font& font, const TextFaceSet* faces)
{
    std::vector<TextRun> runs;

    if (text.isEmpty())
        return runs;

    if (faces == nullptr)
    {
        runs.push_back ({ text, font });
        return runs;
    }

    const GlyphCoverage* primaryCoverage = coverageOf (font.getTypefacePtr().get(), *faces);

    // -1 is the font's own face, otherwise an index into faces->fallbacks.
    auto faceFor = [&] (juce::juce_wchar c)
    {
        if (covers (primaryCoverage, c))
            return -1;

        for (size_t i = 0; i < faces->fallbacks.size(); ++i)
            if (faces->fallbacks[i].typeface != nullptr && covers (faces->fallbacks[i].coverage, c))
                return (int) i;

        // No face has the character, so it stays in the font's own face and does not split the
        // run.
        return -1;
    };

    // -2 means no run has begun. It differs from every result of faceFor, so the first character
    // always sets the face.
    int currentFace = -2;
    juce::String current;

    auto flush = [&]
    {
        if (current.isNotEmpty())
        {
            if (currentFace < 0)
            {
                runs.push_back ({ current, font });
            }
            else
            {
                const auto& face = faces->fallbacks[(size_t) currentFace];
                runs.push_back ({ current, fontWithFace (font, face, matchingHeight (font, primaryCoverage, face.coverage)) });
            }
        }

        current.clear();
    };

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const juce::juce_wchar c = p.getAndAdvance();
        // Whitespace stays in the run before it, so that spaces do not break runs apart. If only a
        // fallback has the ideographs, "Pad 音色 2" gives "Pad ", "音色 " and "2". Leading whitespace
        // has no run to join and is looked up like any other character.
        const bool keepsRun = currentFace != -2 && juce::CharacterFunctions::isWhitespace (c);
        const int face = keepsRun ? currentFace : faceFor (c);

        if (face != currentFace)
        {
            flush();
            currentFace = face;
        }

        current += c;
    }

    flush();
    return runs;
}

// True between 音 and 色 and between A and 音; false between A and B, before 。 and after 「.
bool mayBreakBetween (juce::juce_wchar previous, juce::juce_wchar next)
{
    // Lines break at whitespace anyway.
    if (juce::CharacterFunctions::isWhitespace (previous) || juce::CharacterFunctions::isWhitespace (next))
        return false;

    return (breaksAnywhere (previous) || breaksAnywhere (next)) && ! closesText (next) && ! opensText (previous);
}

void addLineOfRuns (juce::GlyphArrangement& glyphs, const juce::Font& font, const juce::String& text,
                    float x, float baseline, float maxWidth)
{
    addLineOfRuns (glyphs, font, text, x, baseline, maxWidth, getActiveTextFaces());
}

void addLineOfRuns (juce::GlyphArrangement& glyphs, const juce::Font& font, const juce::String& text,
                    float x, float baseline, float maxWidth, const TextFaceSet* faces)
{
    float used = 0.0f;

    for (const auto& run : splitIntoRuns (text, font, faces))
    {
        // The arrangement may already hold glyphs, so only those this run adds are counted.
        const int before = glyphs.getNumGlyphs();
        glyphs.addCurtailedLineOfText (run.font, run.text, x + used, baseline, maxWidth - used, false);
        const int added = glyphs.getNumGlyphs() - before;

        // The next run starts at the right edge of the last glyph placed, and the width left to it
        // shrinks by the same amount.
        if (added > 0)
            used = glyphs.getGlyph (glyphs.getNumGlyphs() - 1).getRight() - x;

        // A run cut short means the width is used up.
        if (added < run.text.length())
            break;
    }
}

void appendTextRuns (juce::AttributedString& target, const juce::String& text, const juce::Font& font, juce::Colour colour)
{
    appendTextRuns (target, text, font, std::vector<juce::Colour> ((size_t) text.length(), colour), getActiveTextFaces());
}

void appendTextRuns (juce::AttributedString& target, const juce::String& text, const juce::Font& font,
                     const std::vector<juce::Colour>& colours, const TextFaceSet* faces)
{
    // Characters past the end of colours take the last colour.
    auto colourAt = [&colours] (size_t i) { return colours.empty() ? juce::Colours::black : colours[std::min (i, colours.size() - 1)]; };

    // The index, the previous character and the twin state carry over from run to run. Colours
    // therefore match positions in the whole text, and a break is also found where the face
    // changes.
    size_t index = 0;
    juce::juce_wchar previous = 0;
    bool useTwin = false;

    for (const auto& run : splitIntoRuns (text, font, faces))
    {
        juce::String pending;
        juce::Colour pendingColour;

        auto flush = [&]
        {
            if (pending.isNotEmpty())
                target.append (pending, run.font, pendingColour);

            pending.clear();
        };

        for (auto p = run.text.getCharPointer(); ! p.isEmpty(); ++index)
        {
            const juce::juce_wchar c = p.getAndAdvance();

            // Each place a line may break starts an attribute in the other colour.
            if (index > 0 && mayBreakBetween (previous, c))
                useTwin = ! useTwin;

            const juce::Colour base = colourAt (index);
            // Flipping the lowest blue bit, as from 0xe6f2f0ec to 0xe6f2f0ed, is invisible but
            // makes the colours unequal. Neighbouring attributes of equal font and colour would be
            // merged and the break place lost.
            const juce::Colour shown = useTwin ? juce::Colour (base.getARGB() ^ 1u) : base;

            if (pending.isNotEmpty() && shown != pendingColour)
                flush();

            pendingColour = shown;
            pending += c;
            previous = c;
        }

        // The next run has another font, so pending text must be appended before this one ends.
        flush();
    }
}

// Puts runs of different ascent on one baseline. With a line top at 30, ascents of 11 and 14 leave
// baselines at 41 and 44; if the line's ascent is 14, both end up on 44.
void alignRunBaselines (juce::TextLayout& layout)
{
    for (auto& line : layout)
    {
        // Every token of a line starts at the line's top, which is where each
        // glyph's baseline is less its own font's ascent.
        float top = std::numeric_limits<float>::max();

        for (const auto* run : line.runs)
            for (const auto& glyph : run->glyphs)
                top = std::min (top, line.lineOrigin.y + glyph.anchor.y - run->font.getAscent());

        // A line without glyphs offers nothing to measure and keeps its origin.
        if (top == std::numeric_limits<float>::max())
            continue;

        line.lineOrigin.y = top + line.ascent;

        // The offsets can be cleared only now, because the top was worked out from them; the
        // line's origin alone now sets the baseline.
        for (auto* run : line.runs)
            for (auto& glyph : run->glyphs)
                glyph.anchor.y = 0.0f;
    }

    layout.recalculateSize();
}

void layOutParagraphs (juce::TextLayout& layout, const juce::StringArray& paragraphs, float width,
                       float emptyLineHeight, float gap,
                       const std::function<juce::AttributedString (const juce::String& paragraph, int offset)>& attributedFor)
{
    // Tall enough that a paragraph never runs out of room.
    constexpr float unboundedHeight = 1.0e7f;

    // Starting empty lets a caller pass the same layout again, as when trying smaller font sizes.
    layout = juce::TextLayout();
    float y = 0.0f;
    int offset = 0;

    for (const auto& paragraph : paragraphs)
    {
        if (paragraph.isEmpty())
        {
            y += emptyLineHeight + gap;
            offset += 1;
            continue;
        }

        juce::TextLayout paragraphLayout;
        paragraphLayout.createLayout (attributedFor (paragraph, offset), width, unboundedHeight);
        alignRunBaselines (paragraphLayout);

        for (int l = 0; l < paragraphLayout.getNumLines(); ++l)
        {
            // The line is copied because paragraphLayout ends with this iteration; addLine takes
            // ownership of the copy.
            auto line = std::make_unique<juce::TextLayout::Line> (paragraphLayout.getLine (l));
            line->lineOrigin.y += y;
            // Ranges were relative to the paragraph; the offset makes them refer to the whole
            // text, for the line and for each of its runs.
            line->stringRange += offset;
            for (auto* run : line->runs)
                run->stringRange += offset;
            layout.addLine (std::move (line));
        }

        // The extra 1 stands for the line break: "Warm", an empty line and "Soft" start at 0, 5
        // and 6. With a line height of 15, an empty line of 13 and a gap of 5, their y values are
        // 0, 20 and 38.
        y += paragraphLayout.getHeight() + gap;
        offset += paragraph.length() + 1;
    }

    // The size is taken from the lines, so the gap added after the last paragraph does not count.
    layout.recalculateSize();
}

const TextFaceSet* getActiveTextFaces()
{
    const auto& sets = registeredFaceSets();
    return sets.empty() ? nullptr : sets.back();
}

// Only the address is kept: the set must stay alive and in place until it is unregistered.
void registerTextFaces (const TextFaceSet& faces) { registeredFaceSets().push_back (&faces); }

// Removes the set wherever it stands in the list, so sets may go in any order. If it was the
// newest, the one registered before it becomes active again; an unknown set changes nothing.
void unregisterTextFaces (const TextFaceSet& faces)
{
    auto& sets = registeredFaceSets();
    sets.erase (std::remove (sets.begin(), sets.end(), &faces), sets.end());
}

} // namespace pg::ui
