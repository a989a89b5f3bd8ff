// Drawing of the preset browser, all in the 1000 x 660 design space.

#include "ui/FittedText.h"
#include "ui/PlacedTextWatcher.h"
#include "ui/PresetBrowserComponent.h"
#include "ui/TextRuns.h"

#include <cmath>

namespace pg::ui
{

namespace
{

namespace colours
{
// The first byte of each hex value is alpha: 0x4c is 76 of 255, so the backdrop darkens what lies
// behind it by about 30 %, while 0xff is opaque.
const juce::Colour backdrop { 0x4c000000 };
const juce::Colour shadow { 0x61000000 };
const juce::Colour panelBody { 0xff181a1f };
const juce::Colour rule { 0xff383a40 };
const juce::Colour categoryColumn { 0xff17191e };
const juce::Colour focusedRow { 0x14ffffff };
const juce::Colour hoverBand { 0x09ffffff };
const juce::Colour accent { 0xff64d8df };
const juce::Colour quietText { 0xffa7a8ab };
const juce::Colour listBackground { 0xff1d1f24 };
const juce::Colour headerText { 0xff86a6b3 };
const juce::Colour brightText { 0xfff2f0ec };
const juce::Colour rowSeparator { 0xa6383a40 };
const juce::Colour infoPane { 0xff1b1d22 };
const juce::Colour icon { 0xc7a7a8ab };
// Derived from brightText, so it has to stay below it: constants of one source file are
// initialised in the order of their definitions.
const juce::Colour iconHover = brightText.withAlpha (0.05f);
const juce::Colour description { 0xe6f2f0ec };
const juce::Colour unavailableFill { 0x05a7a8ab };
const juce::Colour unavailableInk { 0x40a7a8ab };
const juce::Colour previewRing { 0x3364d8df };
const juce::Colour confirmText { 0xffffffff };
} // namespace colours

// In the pane this box spans x 558 to 872 and y 187 to 441, which keeps the description clear of
// the rule at y 477.
constexpr float descriptionWidth = 314.0f;
constexpr float descriptionHeight = 254.0f;
constexpr float paragraphGap = 5.0f;

juce::Path makeSaveIcon()
{
    juce::Path p;
    p.startNewSubPath (3, 2);
    p.lineTo (17, 2);
    p.lineTo (22, 7);
    p.lineTo (22, 21);
    p.quadraticTo (22, 22, 21, 22);
    p.lineTo (3, 22);
    p.quadraticTo (2, 22, 2, 21);
    p.lineTo (2, 3);
    p.quadraticTo (2, 2, 3, 2);
    p.closeSubPath();
    p.addRectangle (7, 3, 9, 6);
    p.addRoundedRectangle (6, 14, 12, 6, 1);
    // Even-odd filling turns the two inner rectangles into holes, because a point inside them lies
    // within two outlines. Non-zero winding could fill them in, depending on the direction each
    // outline runs.
    p.setUsingNonZeroWinding (false);
    return p;
}

juce::Path makeOpenIcon()
{
    juce::Path p;
    p.startNewSubPath (2, 5);
    p.lineTo (9, 5);
    p.lineTo (12, 8);
    p.lineTo (21, 8);
    p.lineTo (21, 10);
    p.lineTo (5, 10);
    p.lineTo (1, 20);
    p.lineTo (1, 6);
    p.quadraticTo (1, 5, 2, 5);
    p.closeSubPath();
    p.startNewSubPath (6, 12);
    p.lineTo (24, 12);
    p.lineTo (20, 21);
    p.lineTo (2, 21);
    p.closeSubPath();
    // The two outlines stay apart, the first ending at y 10 along its inner edge and the second
    // starting at y 12, so both are filled whole and the gap between them draws the fold.
    p.setUsingNonZeroWinding (true);
    return p;
}

} // namespace

// Paints from back to front. The backdrop is filled before the transform and so covers the real
// bounds; everything after it is in design units. The three painters then fill adjoining columns,
// x 105 to 265, 265 to 535 and 535 to 895, each over the panel body.
void PresetBrowserComponent::paint (juce::Graphics& g)
{
    g.fillAll (colours::backdrop);

    juce::Graphics::ScopedSaveState designSpace (g);
    // Width and height scale independently: a component of 1500 x 660 stretches the drawing by 1.5
    // across and not at all down. Hit testing has to undo the same two factors.
    g.addTransform (juce::AffineTransform::scale ((float) getWidth() / designWidth, (float) getHeight() / designHeight));

    g.setColour (colours::shadow);
    // Same size as the panel but 5 units lower. The opaque body drawn next hides all of it except
    // the strip along the bottom edge.
    g.fillRoundedRectangle (105.0f, 93.0f, 790.0f, 460.0f, 4.0f);
    g.setColour (colours::panelBody);
    g.fillRoundedRectangle (105.0f, 88.0f, 790.0f, 460.0f, 4.0f);
    g.setColour (colours::rule);
    g.drawRoundedRectangle (105.0f, 88.0f, 790.0f, 460.0f, 4.0f, 1.0f);

    g.setColour (colours::categoryColumn);
    g.fillRect (105.0f, 88.0f, 160.0f, 460.0f);

    paintCategoryList (g);
    paintPresetList (g);
    paintInfoPane (g);
}

void PresetBrowserComponent::paintCategoryList (juce::Graphics& g)
{
    const auto language = style.getLanguage();
    const auto font = style.getFont (regularFont, 15.0f);

    for (int i = 0; i < (int) categories.size(); ++i)
    {
        const auto& category = categories[(size_t) i];
        // Rows are 58 units high with a pitch of 62, so the third one (i = 2) starts at 98 + 124 =
        // 222.
        const float y = 98.0f + 62.0f * (float) i;
        // The highlight follows focusedCategory, not selectedCategory. It also takes precedence
        // over hovering, so a focused row never gets the hover band.
        const bool focused = i == focusedCategory;

        if (focused)
        {
            g.setColour (colours::focusedRow);
            g.fillRect (106.0f, y, 158.0f, 58.0f);
            g.setColour (colours::accent);
            g.fillRect (106.0f, y + 6.0f, 3.0f, 46.0f);
        }
        else if (hover.kind == HitKind::category && hover.index == i)
        {
            g.setColour (colours::hoverBand);
            g.fillRect (106.0f, y, 158.0f, 58.0f);
        }

        drawFittedText (g, textForLanguage (category.name, category.nameZh, category.nameJa, language),
                        { 123.0f, y + 6.0f, 124.0f, 46.0f }, font, focused ? colours::accent : colours::quietText,
                        juce::Justification::centredLeft);
    }
}

void PresetBrowserComponent::paintPresetList (juce::Graphics& g)
{
    g.setColour (colours::listBackground);
    g.fillRect (265.0f, 88.0f, 270.0f, 460.0f);

    juce::Graphics::ScopedSaveState clip (g);
    // The clip is exactly eight rows of 51 units high, 408 in all. It cuts off the parts of rows
    // that stand above or below the list during a scroll.
    g.reduceClipRegion (277, 99, 246, 408);

    const auto language = style.getLanguage();
    const auto headerFont = style.getFont (regularFont, 13.0f);
    const auto entryFont = style.getFont (regularFont, 14.0f);
    const auto* selected = getSelectedEntry();
    const int rowCount = (int) rows.size();

    // At most nine rows can show: eight, and one more partly while easing.
    for (int r = juce::jmax (0, (int) std::floor (scrollPosition)); r < rowCount && (float) r < scrollPosition + (float) visibleRowCount; ++r)
    {
        const auto& row = rows[(size_t) r];
        // scrollPosition counts rows, not units, and may be fractional. At 2.5 the loop starts
        // with row 2 at y = 99 - 25.5 = 73.5, half hidden by the clip, and ends with row 10.
        const float y = 99.0f + 51.0f * ((float) r - scrollPosition);

        // Indices in rows are checked against the catalogue before use; a row that points outside
        // it is left blank but keeps its place, since y depends on r alone.
        if (row.category < 0 || row.category >= (int) categories.size())
            continue;

        const auto& category = categories[(size_t) row.category];

        if (row.header)
        {
            g.setColour (colours::hoverBand);
            g.fillRect (277.0f, y + 7.0f, 246.0f, 34.0f);
            drawFittedText (g, textForLanguage (category.name, category.nameZh, category.nameJa, language),
                            { 286.0f, y + 7.0f, 228.0f, 34.0f }, headerFont, colours::headerText,
                            juce::Justification::centredLeft);
            continue;
        }

        if (row.entry < 0 || row.entry >= (int) category.entries.size())
            continue;

        const auto& entry = category.entries[(size_t) row.entry];
        // Compared by address, so the selection must point into categories itself; a copy of the
        // entry would never match. A null selection matches no row. The current sound is matched
        // by program number instead.
        const bool isSelected = &entry == selected;
        const bool isCurrent = entry.program == currentProgram;

        // For presets hover.index is the row number, headers included, whereas for categories it
        // is the category number.
        if (hover.kind == HitKind::preset && hover.index == r)
        {
            g.setColour (colours::hoverBand);
            g.fillRect (277.0f, y, 246.0f, 48.0f);
        }

        float textX = 286.0f;

        // The dot marks the loaded sound while another entry is selected. The name moves 8 units
        // right to make room; on the selected row the check mark takes the dot's place.
        if (isCurrent && ! isSelected)
        {
            g.setColour (colours::accent);
            g.fillEllipse (285.0f, y + 22.0f, 4.0f, 4.0f);
            textX = 294.0f;
        }

        // Whatever textX is, the name ends at x 495, 8 units before the check mark: 209 units wide
        // from 286, or 201 from 294.
        const float textWidth = 523.0f - textX - 28.0f;
        drawFittedText (g, textForLanguage (entry.name, entry.nameZh, entry.nameJa, language),
                        { textX, y, textWidth, 48.0f }, entryFont,
                        isSelected ? colours::accent : colours::brightText, juce::Justification::centredLeft);

        if (isSelected)
        {
            juce::Path check;
            check.startNewSubPath (503.0f, y + 24.0f);
            check.lineTo (508.0f, y + 29.0f);
            check.lineTo (516.0f, y + 18.0f);
            g.setColour (colours::accent);
            g.strokePath (check, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        if (r + 1 < rowCount)
        {
            g.setColour (colours::rowSeparator);
            // The line lies in the 3-unit gap between a 48-unit row and the next one. Rounding
            // down keeps it on a whole design unit while fractional scrolling moves the rows.
            g.fillRect (285.0f, std::floor (y + 49.0f), 230.0f, 1.0f);
        }
    }
}

void PresetBrowserComponent::paintInfoPane (juce::Graphics& g)
{
    g.setColour (colours::infoPane);
    g.fillRect (535.0f, 88.0f, 360.0f, 460.0f);
    g.setColour (colours::rule);
    g.fillRect (535.0f, 88.0f, 1.0f, 460.0f);

    drawFittedText (g, style.translate ("Preset info"), { 558.0f, 108.0f, 314.0f, 16.0f }, style.getFont (regularFont, 10.0f),
                    colours::quietText, juce::Justification::centredLeft);

    // Built at the first paint and kept for the life of the process, so the references held by
    // IconSpec stay valid.
    static const juce::Path saveIcon = makeSaveIcon();
    static const juce::Path openIcon = makeOpenIcon();

    struct IconSpec
    {
        float x;
        HitKind kind;
        const juce::Path& path;
    };

    for (const auto& icon : { IconSpec { 800.0f, HitKind::save, saveIcon }, IconSpec { 842.0f, HitKind::open, openIcon } })
    {
        const bool hovered = hover.kind == icon.kind;

        if (hovered)
        {
            g.setColour (colours::iconHover);
            g.fillRoundedRectangle (icon.x, 100.0f, 30.0f, 30.0f, 4.0f);
        }

        g.setColour (hovered ? colours::brightText : colours::icon);
        // The scale is applied first and the offset after it, unscaled. A 24-unit drawing becomes
        // about 17 units wide, which the offset of 6 roughly centres in the 30-unit hover square.
        g.fillPath (icon.path, juce::AffineTransform::scale (0.72f).translated (icon.x + 6.0f, 106.0f));
    }

    const auto language = style.getLanguage();
    const auto* entry = getSelectedEntry();

    // With no entry selected the pane names the sound that is playing, a custom one.
    if (entry == nullptr)
    {
        paintCurrentName (g, currentSoundName, modified);
    }
    else
    {
        // The edited mark belongs to the loaded program only: with program 12 loaded and modified,
        // selecting program 5 shows its name without the asterisk.
        paintCurrentName (g, textForLanguage (entry->name, entry->nameZh, entry->nameJa, language),
                          modified && entry->program == currentProgram);
        // Has to come before the drawing below, which reads the layout and the cached text this
        // call brings up to date.
        updateDescriptionLayout (*entry);

        juce::Graphics::ScopedSaveState clip (g);
        const juce::Rectangle<float> area { 558.0f, 187.0f, descriptionWidth, descriptionHeight };
        g.reduceClipRegion (area.toNearestInt());
        reportPlacedLayout (cachedDescriptionText, area,
                            area.withSize (descriptionLayout.getWidth(), descriptionLayout.getHeight()));
        // A text too tall even at the smallest size gets an area of its own height, say 300
        // instead of 254, so it still starts at the top; the clip cuts it off at y 441.
        descriptionLayout.draw (g, area.withHeight (juce::jmax (area.getHeight(), descriptionLayout.getHeight())));
    }

    g.setColour (colours::rule);
    g.fillRect (558.0f, 477.0f, 314.0f, 1.0f);

    // Preview button.
    const bool available = isPreviewAvailable();
    const juce::Rectangle<float> previewArea { 558.0f, 498.0f, 34.0f, 34.0f };
    // Frame and triangle share this ink. An unavailable preview also ignores hovering and keeps
    // one faint fill.
    const auto previewInk = available ? colours::accent : colours::unavailableInk;

    if (available)
        g.setColour (colours::accent.withAlpha (hover.kind == HitKind::preview ? 0.16f : 0.02f));
    else
        g.setColour (colours::unavailableFill);

    g.fillRect (previewArea);
    g.setColour (previewInk);
    g.drawRect (previewArea, 1.0f);

    // Progress shows only while the preview is available as well as playing; otherwise the
    // triangle is drawn, in the dim ink if unavailable.
    if (available && previewPlaying)
    {
        g.setColour (colours::previewRing);
        g.drawEllipse (563.0f, 503.0f, 24.0f, 24.0f, 1.5f);

        juce::Path arc;
        // Angles run clockwise from twelve o'clock, so a progress of 0.25 ends the arc at three
        // o'clock and 1 closes the circle. The radius of 12 matches the faint ring beneath.
        arc.addCentredArc (575.0f, 515.0f, 12.0f, 12.0f, 0.0f, 0.0f,
                           previewProgress * juce::MathConstants<float>::twoPi, true);
        g.setColour (colours::accent);
        g.strokePath (arc, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        // A square centred on the ring at 575, 515 replaces the triangle as the stop sign.
        g.fillRect (571.5f, 511.5f, 7.0f, 7.0f);
    }
    else
    {
        juce::Path play;
        play.addTriangle (572.0f, 510.0f, 572.0f, 520.0f, 580.0f, 515.0f);
        g.setColour (previewInk);
        g.fillPath (play);
    }

    const auto buttonFont = style.getFont (regularFont, 11.5f);

    // Cancel button.
    const bool cancelHovered = hover.kind == HitKind::cancel;
    const juce::Rectangle<float> cancelArea { 602.0f, 498.0f, 98.0f, 34.0f };
    g.setColour (colours::accent.withAlpha (cancelHovered ? 0.16f : 0.02f));
    g.fillRect (cancelArea);
    g.setColour (colours::accent.withAlpha (cancelHovered ? 1.0f : 0.72f));
    g.drawRect (cancelArea, 1.0f);
    drawFittedText (g, style.translate ("CANCEL"), cancelArea, buttonFont,
                    colours::accent.withAlpha (cancelHovered ? 1.0f : 0.88f), juce::Justification::centred);

    // Confirm button.
    const juce::Rectangle<float> confirmArea { 714.0f, 498.0f, 158.0f, 34.0f };
    g.setColour (hover.kind == HitKind::confirm ? colours::accent.brighter (0.1f) : colours::accent);
    g.fillRect (confirmArea);
    drawFittedText (g, style.translate ("CONFIRM"), confirmArea, buttonFont, colours::confirmText,
                    juce::Justification::centred);
}

void PresetBrowserComponent::paintCurrentName (juce::Graphics& g, const juce::String& name, bool edited)
{
    // The name shrinks to fit 294 units. The same fitted font has to measure it below, or the
    // asterisk would drift away from its end.
    const auto nameFont = fitFontToWidth (style.getFont (regularFont, 20.0f), name, 294.0f);
    drawFittedText (g, name, { 558.0f, 139.0f, 294.0f, 27.0f }, nameFont, colours::brightText,
                    juce::Justification::centredLeft);

    if (edited)
    {
        // The marker stands 4 units after the name, however the name was shrunk.
        const float nameWidth = measureLineWidth (nameFont, name);
        // The name starts at 558, so a width of 120 puts the asterisk at 682. The limit of 298
        // keeps its 12-unit box from passing x 872, the right edge of the pane's contents.
        drawFittedText (g, "*", { 562.0f + juce::jmin (298.0f, nameWidth), 139.0f, 12.0f, 27.0f },
                        nameFont, colours::brightText, juce::Justification::centredLeft);
    }
}

// Called on each paint with a selected entry, so it lays the text out again only when the text,
// the entry or the language has changed. The width and the font sizes are constants and need no
// place in that key.
void PresetBrowserComponent::updateDescriptionLayout (const FactoryPresetEntry& entry)
{
    const auto language = style.getLanguage();
    const auto text = textForLanguage (entry.description, entry.descriptionZh, entry.descriptionJa, language);

    if (text == cachedDescriptionText && entry.id == cachedDescriptionId && language == cachedDescriptionLanguage)
        return;

    cachedDescriptionText = text;
    cachedDescriptionId = entry.id;
    cachedDescriptionLanguage = language;

    const auto paragraphs = juce::StringArray::fromLines (text);

    // Tries 13, 12.5 and so on down to 10, and stops at the first size whose layout is at most 254
    // high. At 10 it stops regardless, since 9.5 would be below the limit. Each try replaces
    // descriptionLayout, so the last one remains.
    for (float size = 13.0f;; size -= 0.5f)
    {
        const auto font = style.getFont (regularFont, size);

        // A blank line takes one line of space between paragraphs.
        layOutParagraphs (descriptionLayout, paragraphs, descriptionWidth, font.getHeight(), paragraphGap,
                          [&font] (const juce::String& paragraph, int)
        {
            juce::AttributedString attributed;
            attributed.setJustification (juce::Justification::topLeft);
            // Wrapping by word breaks at spaces. The extra break places that Chinese and Japanese
            // text needs come from the attribute boundaries appendTextRuns makes.
            attributed.setWordWrap (juce::AttributedString::byWord);
            appendTextRuns (attributed, paragraph, font, colours::description);
            return attributed;
        });

        if (descriptionLayout.getHeight() <= descriptionHeight || size - 0.5f < 10.0f)
            break;
    }
}

} // namespace pg::ui
