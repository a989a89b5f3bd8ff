#pragma once

#include "ui/GlyphCoverage.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace pg::ui
{

// A typeface with the coverage of its font file.
struct TextFace
{
    juce::Typeface::Ptr typeface;
    const GlyphCoverage* coverage = nullptr;
};

// The faces that text drawn by the interface may use: every embedded face
// (so a font's own coverage can be found from its typeface), and the faces
// that missing characters fall back to, in order.
struct TextFaceSet
{
    std::vector<TextFace> known;
    std::vector<TextFace> fallbacks;
};

// A stretch of text drawn in one font.
struct TextRun
{
    juce::String text;
    juce::Font font;
};

// Splits a one-line text into runs: each character takes the font's own face
// when that face has it, else the first fallback face that has it (else the
// font's face after all). Whitespace stays in the current run. A font whose
// face is not one of faces.known is taken to cover what the first fallback
// covers. Without faces the whole text is one run in the font.
std::vector<TextRun> splitIntoRuns (const juce::String& text, const juce::Font& font, const TextFaceSet* faces);

// Adds text as one line of glyphs, run by run, starting at x on the baseline,
// with the faces of the active style. Like juce::GlyphArrangement::
// addCurtailedLineOfText without an ellipsis, glyphs that would end beyond
// maxWidth from x are left out.
void addLineOfRuns (juce::GlyphArrangement& glyphs, const juce::Font& font, const juce::String& text,
                    float x, float baseline, float maxWidth = 1.0e10f);

// The faces of the newest style still alive, or null. Styles register their
// faces for their lifetime, so free drawing helpers fall back the same way.
const TextFaceSet* getActiveTextFaces();
void registerTextFaces (const TextFaceSet& faces);
void unregisterTextFaces (const TextFaceSet& faces);

} // namespace pg::ui
