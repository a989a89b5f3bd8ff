#include "ui/GlyphCoverage.h"

#include "ui/Resources.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace pg::ui
{
namespace
{

// One FreeType library for every coverage check. It is deliberately never
// released: faces may still be closed during static destruction, and the
// library must outlive them.
FT_Library coverageLibrary()
{
    static FT_Library library = []
    {
        FT_Library made = nullptr;
        return FT_Init_FreeType (&made) == 0 ? made : nullptr;
    }();

    return library;
}

} // namespace

GlyphCoverage::GlyphCoverage (const void* fontData, size_t size)
{
    auto* library = coverageLibrary();

    if (library == nullptr || fontData == nullptr || size == 0)
        return;

    FT_Face made = nullptr;

    if (FT_New_Memory_Face (library, static_cast<const FT_Byte*> (fontData), (FT_Long) size, 0, &made) != 0)
        return;

    // Unicode first; a face without a Unicode map covers nothing we could draw.
    if (FT_Select_Charmap (made, FT_ENCODING_UNICODE) != 0)
    {
        FT_Done_Face (made);
        return;
    }

    face = made;

    // The same ascender and descender the framework's typeface scales its outlines by.
    if (const auto height = (float) made->ascender - (float) made->descender; height > 0.0f)
        emPerHeight = (float) made->units_per_EM / height;
}

GlyphCoverage::~GlyphCoverage()
{
    if (face != nullptr)
        FT_Done_Face (static_cast<FT_Face> (face));
}

std::unique_ptr<GlyphCoverage> GlyphCoverage::forResource (const juce::String& fileName)
{
    int size = 0;
    const char* data = findResourceByFileName (fileName, size);

    if (data == nullptr || size <= 0)
        return {};

    return std::make_unique<GlyphCoverage> (data, (size_t) size);
}

bool GlyphCoverage::covers (juce::juce_wchar character) const
{
    return face != nullptr && FT_Get_Char_Index (static_cast<FT_Face> (face), (FT_ULong) character) != 0;
}

} // namespace pg::ui
