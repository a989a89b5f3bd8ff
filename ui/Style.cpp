#include "ui/Style.h"

#include "ui/FittedText.h"
#include "ui/LanguageSetting.h"
#include "ui/PlacedTextWatcher.h"
#include "ui/Resources.h"

namespace pg::ui
{

std::pair<int, float> fontSpecForRole (int role)
{
    switch (role)
    {
        case 0: return { lightFont, 11.0f };
        case 1: return { mediumFont, 16.0f };
        case 2: return { mediumFont, 19.0f };
        case 4: return { lightFont, 12.0f };
        default: return { regularFont, 15.0f };
    }
}

Style::Style()
{
    // Each face and its coverage come from the first resource of its file
    // name; a missing one stays null and its kinds use the medium face.
    struct Load { const char* fileName; juce::Typeface::Ptr& typeface; std::unique_ptr<GlyphCoverage>& coverage; };

    for (const Load& load : { Load { "NotoSansMedium.ttf", mediumTypeface, mediumCoverage },
                              Load { "NotoSansLight.ttf", lightTypeface, lightCoverage },
                              Load { "ArimoRegular.ttf", regularTypeface, regularCoverage },
                              Load { "NotoSansSCMedium.ttf", cjkTypeface, cjkCoverage } })
    {
        load.typeface = loadTypefaceResource (load.fileName);

        if (load.typeface != nullptr)
            load.coverage = GlyphCoverage::forResource (load.fileName);
    }

    for (const auto& [typeface, coverage] : { std::pair { mediumTypeface, mediumCoverage.get() },
                                              std::pair { lightTypeface, lightCoverage.get() },
                                              std::pair { regularTypeface, regularCoverage.get() },
                                              std::pair { cjkTypeface, cjkCoverage.get() } })
    {
        if (typeface != nullptr)
            textFaces.known.push_back ({ typeface, coverage });
    }

    for (const auto& [typeface, coverage] : { std::pair { regularTypeface, regularCoverage.get() },
                                              std::pair { cjkTypeface, cjkCoverage.get() } })
    {
        if (typeface != nullptr)
            textFaces.fallbacks.push_back ({ typeface, coverage });
    }

    registerTextFaces (textFaces);

    // Texts the framework draws in its default sans-serif font use the medium
    // face while this style is the default look-and-feel.
    if (mediumTypeface != nullptr)
        setDefaultSansSerifTypeface (mediumTypeface);

    language = readUiLanguageSetting();
    frameworkTranslation = std::make_unique<FrameworkTranslation> (language);
}

Style::~Style()
{
    frameworkTranslation = nullptr;
    unregisterTextFaces (textFaces);
    textFaces = {};
    cjkTypeface = nullptr;
    regularTypeface = nullptr;
    lightTypeface = nullptr;
    mediumTypeface = nullptr;
}

void Style::setLanguage (UiLanguage newLanguage)
{
    language = newLanguage;
    frameworkTranslation->setLanguage (newLanguage);
    saveUiLanguageSetting (newLanguage);
}

juce::Typeface::Ptr Style::getTypeface (int kind) const
{
    switch (kind)
    {
        case lightFont: return lightTypeface;
        case regularFont: return regularTypeface;
        case frameworkFont: return {};
        case cjkFont: return cjkTypeface;
        default: return mediumTypeface;
    }
}

juce::Font Style::getFont (int kind, float height) const
{
    juce::Font font (height, juce::Font::plain);

    if (kind != frameworkFont)
    {
        // The CJK kind is drawn in the regular face; its Chinese and Japanese
        // characters reach the CJK face through the text runs.
        juce::Typeface::Ptr face = kind == cjkFont ? regularTypeface : getTypeface (kind);

        if (face == nullptr)
            face = mediumTypeface;

        if (face != nullptr)
            font = juce::Font (face).withHeight (height);
    }

    // Only when set: changing the style flags would drop the embedded face.
    if (font.isBold())
        font.setBold (false);

    if (font.isItalic())
        font.setItalic (false);

    return font;
}

juce::Font Style::getFontForRole (int role, float scale) const
{
    const auto [kind, size] = fontSpecForRole (role);
    // Role 2 at scale 1.5 gives 19 * 1.5 = 28.5.
    return getFont (kind, size * scale);
}

void Style::drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, int role,
                      juce::Colour colour, juce::Justification justification, bool marker, bool fit) const
{
    const juce::String translated = translate (text);
    const float size = fontSpecForRole (role).second;
    juce::Font font = getFontForRole (role, 1.0f);

    if (fit)
        font = fitFontToWidth (font, translated, area.getWidth() - 20.0f);

    g.setColour (colour);

    if (translated.isEmpty())
        return;

    const juce::StringArray lines = juce::StringArray::fromLines (translated);

    for (int i = 0; i < lines.size(); ++i)
    {
        // The base size sets the line pitch, also when fitting made the font smaller.
        const float baseline = area.getY() + size + (float) i * size * 1.2f;

        juce::GlyphArrangement glyphs;
        addLineOfRuns (glyphs, font, lines[i], 0.0f, baseline);

        const auto bounds = glyphs.getBoundingBox (0, -1, true);
        const float w = bounds.getWidth();

        float x = area.getX();

        if (justification.testFlags (juce::Justification::horizontallyCentred))
            x = area.getX() + area.getWidth() * 0.5f - w * 0.5f;
        else if (justification.testFlags (juce::Justification::right))
            x = area.getRight() - w;

        glyphs.moveRangeOfGlyphs (0, -1, x - bounds.getX(), 0.0f);

        if (marker && i == lines.size() - 1)
        {
            juce::GlyphArrangement star;
            star.addLineOfText (font, "*", x + w + 4.0f, baseline);
            glyphs.addGlyphArrangement (star);
        }

        // The area's height is no limit: a line's room reaches its descent below the baseline.
        reportPlacedLine (lines[i], area.withBottom (juce::jmax (area.getBottom(), baseline + font.getDescent())), glyphs,
                          false, font.getHorizontalScale());
        glyphs.draw (g);
    }
}

} // namespace pg::ui
