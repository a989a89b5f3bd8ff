#include "ui/TextRuns.h"

#include <algorithm>

namespace pg::ui
{
namespace
{

std::vector<const TextFaceSet*>& registeredFaceSets()
{
    static std::vector<const TextFaceSet*> sets;
    return sets;
}

const GlyphCoverage* coverageOf (const juce::Typeface* typeface, const TextFaceSet& faces)
{
    for (const auto& face : faces.known)
        if (face.typeface.get() == typeface)
            return face.coverage;

    return faces.fallbacks.empty() ? nullptr : faces.fallbacks.front().coverage;
}

bool covers (const GlyphCoverage* coverage, juce::juce_wchar c)
{
    return coverage == nullptr || coverage->covers (c);
}

juce::Font fontWithFace (const juce::Font& font, const juce::Typeface::Ptr& typeface)
{
    return juce::Font (typeface)
        .withHeight (font.getHeight())
        .withHorizontalScale (font.getHorizontalScale())
        .withExtraKerningFactor (font.getExtraKerningFactor());
}

// Characters of scripts written without spaces, between which a line may break.
bool breaksAnywhere (juce::juce_wchar c)
{
    return (c >= 0x2e80 && c <= 0x9fff) || (c >= 0xf900 && c <= 0xfaff) || (c >= 0xff00 && c <= 0xffef)
        || (c >= 0x20000 && c <= 0x2fa1f);
}

// Punctuation that must not begin a line.
bool closesText (juce::juce_wchar c)
{
    static const juce::String closing (juce::CharPointer_UTF8 ("\xe3\x80\x81\xe3\x80\x82\xef\xbc\x8c\xef\xbc\x8e"
                                                               "\xef\xbc\x9a\xef\xbc\x9b\xef\xbc\x81\xef\xbc\x9f"
                                                               "\xef\xbc\x89\xe3\x80\x8d\xe3\x80\x8f\xe3\x80\x91"
                                                               "\xe3\x83\xbc\xe3\x83\xbb"));
    return closing.containsChar (c);
}

} // namespace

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

        return -1;
    };

    int currentFace = -2;
    juce::String current;

    auto flush = [&]
    {
        if (current.isNotEmpty())
            runs.push_back ({ current, currentFace < 0 ? font : fontWithFace (font, faces->fallbacks[(size_t) currentFace].typeface) });

        current.clear();
    };

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const juce::juce_wchar c = p.getAndAdvance();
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

void addLineOfRuns (juce::GlyphArrangement& glyphs, const juce::Font& font, const juce::String& text,
                    float x, float baseline, float maxWidth)
{
    float used = 0.0f;

    for (const auto& run : splitIntoRuns (text, font, getActiveTextFaces()))
    {
        const int before = glyphs.getNumGlyphs();
        glyphs.addCurtailedLineOfText (run.font, run.text, x + used, baseline, maxWidth - used, false);
        const int added = glyphs.getNumGlyphs() - before;

        if (added > 0)
            used = glyphs.getGlyph (glyphs.getNumGlyphs() - 1).getRight() - x;

        // A run cut short means the width is used up.
        if (added < run.text.length())
            break;
    }
}

void appendTextRuns (juce::AttributedString& target, const juce::String& text, const juce::Font& font, juce::Colour colour)
{
    const juce::Colour twin (colour.getARGB() ^ 1u);
    bool useTwin = false;

    for (const auto& run : splitIntoRuns (text, font, getActiveTextFaces()))
    {
        juce::String pending;

        auto flush = [&]
        {
            if (pending.isNotEmpty())
                target.append (pending, run.font, useTwin ? twin : colour);

            pending.clear();
        };

        for (auto p = run.text.getCharPointer(); ! p.isEmpty();)
        {
            const juce::juce_wchar c = p.getAndAdvance();

            // A breakable character starts an attribute of its own, in the other colour.
            if (breaksAnywhere (c) && ! closesText (c))
            {
                flush();
                useTwin = ! useTwin;
            }

            pending += c;
        }

        flush();
    }
}

const TextFaceSet* getActiveTextFaces()
{
    const auto& sets = registeredFaceSets();
    return sets.empty() ? nullptr : sets.back();
}

void registerTextFaces (const TextFaceSet& faces) { registeredFaceSets().push_back (&faces); }

void unregisterTextFaces (const TextFaceSet& faces)
{
    auto& sets = registeredFaceSets();
    sets.erase (std::remove (sets.begin(), sets.end(), &faces), sets.end());
}

} // namespace pg::ui
