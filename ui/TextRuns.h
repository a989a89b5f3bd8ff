#pragma once

#include "ui/GlyphCoverage.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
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
// font's face after all). Whitespace stays in the current run. A run in a
// fallback face is sized to the em of the font's own face, so its characters
// match the text around them. A font whose face is not one of faces.known is
// taken to cover (and measure) what the first fallback does. Without faces the
// whole text is one run in the font.
std::vector<TextRun> splitIntoRuns (const juce::String& text, const juce::Font& font, const TextFaceSet* faces);

// Adds text as one line of glyphs, run by run, starting at x on the baseline,
// with the faces of the active style (or the faces given). Like juce::
// GlyphArrangement::addCurtailedLineOfText without an ellipsis, glyphs that
// would end beyond maxWidth from x are left out.
void addLineOfRuns (juce::GlyphArrangement& glyphs, const juce::Font& font, const juce::String& text,
                    float x, float baseline, float maxWidth = 1.0e10f);
void addLineOfRuns (juce::GlyphArrangement& glyphs, const juce::Font& font, const juce::String& text,
                    float x, float baseline, float maxWidth, const TextFaceSet* faces);

// Whether a line may break between two neighbouring characters, neither of
// them whitespace (where lines break anyway): around Chinese, Japanese and
// Korean characters, except before closing punctuation or small kana and
// after an opening bracket.
bool mayBreakBetween (juce::juce_wchar previous, juce::juce_wchar next);

// Appends text to an attributed string run by run (with the faces of the
// active style), so a juce::TextLayout draws every character in a face that
// has it. The framework's layout wraps only between its tokens, which it cuts
// at whitespace and at attribute boundaries; Chinese and Japanese text has no
// spaces, so each place mayBreakBetween allows starts an attribute of its own
// (neighbours differ by one in the colour's lowest blue bit, which cannot be
// seen and keeps the attributes from merging).
void appendTextRuns (juce::AttributedString& target, const juce::String& text, const juce::Font& font, juce::Colour colour);

// The same with a colour for each character of text (by code-point index)
// and the faces given (null: the font alone).
void appendTextRuns (juce::AttributedString& target, const juce::String& text, const juce::Font& font,
                     const std::vector<juce::Colour>& colours, const TextFaceSet* faces);

// Puts every run of each line of a layout made from text runs on one
// baseline. The framework's layout sets each token one ascent of its own font
// below the line's top, so runs in faces of different ascent (Latin beside
// Chinese sized to the same em) would sit at different heights; each line's
// baseline becomes its top plus its largest ascent. Call after createLayout.
void alignRunBaselines (juce::TextLayout& layout);

// Lays paragraphs out one under another as one layout of the whole text they
// come from (joined by one newline each), so each line's and run's character
// range counts from the start of that text. attributedFor gives a paragraph's
// attributed string from its text and its offset in the whole text. The
// framework lays an empty paragraph out with no line and no height, so a blank
// line takes emptyLineHeight; gap follows every paragraph. Each paragraph's
// runs are put on one baseline.
void layOutParagraphs (juce::TextLayout& layout, const juce::StringArray& paragraphs, float width,
                       float emptyLineHeight, float gap,
                       const std::function<juce::AttributedString (const juce::String& paragraph, int offset)>& attributedFor);

// The faces of the newest style still alive, or null. Styles register their
// faces for their lifetime, so free drawing helpers fall back the same way.
const TextFaceSet* getActiveTextFaces();
void registerTextFaces (const TextFaceSet& faces);
void unregisterTextFaces (const TextFaceSet& faces);

} // namespace pg::ui
