#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace pg::ui
{

// Which characters a font file has glyphs for, read from its character map.
// The framework's typefaces cannot tell: a missing character silently gets the
// face's ".notdef" box with a width, so text in a face without Chinese or
// Japanese glyphs would draw as boxes. This check lets text fall back to a face
// that has them.
class GlyphCoverage
{
public:
    // Reads the font file's bytes in place: they must outlive this object (the
    // embedded resources live for the whole process). Unreadable data covers nothing.
    GlyphCoverage (const void* fontData, size_t size);
    ~GlyphCoverage();

    // The coverage of an embedded font file found by file name, or null.
    static std::unique_ptr<GlyphCoverage> forResource (const juce::String& fileName);

    bool isValid() const noexcept { return face != nullptr; }
    bool covers (juce::juce_wchar character) const;

    // The em of a font of height 1 in this face. The framework's font height
    // spans the face's ascender to descender, which is a different number of
    // ems in each face (1.117 for Arimo, 1.448 for the Chinese/Japanese face),
    // so faces drawn side by side need this to have the same em. 0 when
    // unreadable.
    float getEmPerHeight() const noexcept { return emPerHeight; }

private:
    void* face = nullptr;
    float emPerHeight = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (GlyphCoverage)
};

} // namespace pg::ui
