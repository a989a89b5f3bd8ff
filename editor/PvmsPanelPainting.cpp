/*
 * Paints everything on the panel that is not a child component: header, preset name, page
 * background, captions and live values. paint() works from back to front and maps the tab state to
 * one page, which selects fixed captions from a table and live values from a switch. Coordinates
 * are design units that line up with the bounds set in resized(). Repaints come from the handlers
 * and from the timer, which compares the painted values.
 */
#include "editor/PvmsPanel.h"

#include "editor/EditorPalette.h"
#include "editor/EditorText.h"
#include "editor/PanelTables.h"
#include "engine/common/StringTuning.h"
#include "ui/FactoryPresetCatalogue.h"
#include "ui/Wordmark.h"

#include <cmath>

namespace pg::ui
{

// Counts octaves so that note 60 is C4: 60 % 12 = 0 gives "C" and 60 / 12 - 1 = 4. Note 0 is
// therefore C-1, and numbers outside 0 to 127 give an empty text.
juce::String noteName (int note)
{
    static const char* const names[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    if (note < 0 || note > 127)
        return {};

    return juce::String (names[note % 12]) + juce::String (note / 12 - 1);
}

juce::String peakText (float peak)
{
    // Peak is a linear level: 0.5 gives about -6.02, shown as "-6.0 dB". Zero, negative and NaN
    // values fail the test and take the -60 floor, so the logarithm never sees them.
    const float level = peak > 0.0f ? juce::jmax (-60.0f, 20.0f * std::log10 (peak)) : -60.0f;
    // Testing against -59.9 avoids an exact comparison with the floor; anything at or below it
    // reads as silence.
    return level <= -59.9f ? juce::String ("-inf dB") : juce::String (level, 1) + " dB";
}

namespace
{

const juce::Colour backgroundColour { 0xff242831u }, headerColour { 0xff1f1f23u }, presetStripColour { 0xff18181bu },
    pageBandColour { 0xff202429u }, knobBandColour { 0xff1b1f25u }, cardRuleColour { 0xff2b3037u },
    presetsCaptionColour { 0xccf7f6f3u }, presetNameColour { 0xfff7f6f3u };
constexpr float smallText = 12.0f, largeText = 18.0f;
// 0x66 is 102 of 255, or 40 % opacity.
constexpr juce::uint8 takenAlpha = 0x66;

// The sub-tab matters only on tab 2 and the section only past the first three tabs. Sections 0 and
// 1 share a page, and those not singled out, such as 2 and 3, fall to otherFx.
PaintedPage pageOf (int tab, int subTab, int section)
{
    switch (tab)
    {
        case 0: return PaintedPage::basic;
        case 1: return PaintedPage::string;
        case 2: return subTab == 0 ? PaintedPage::performance : PaintedPage::keys;
        default: break;
    }

    if (section <= 1)
        return PaintedPage::driveOrMod;

    if (section == 4)
        return PaintedPage::cab;

    return section == 5 ? PaintedPage::output : PaintedPage::otherFx;
}

// Looks the factory program up in the catalogue for its name in the given language. A negative
// index, or one the catalogue lacks, falls back to the processor's own name.
juce::String presetName (PvmsProcessor& processor, UiLanguage language)
{
    const int index = processor.currentPresetIndex.load();

    if (index >= 0)
        for (const auto& category : makeFactoryPresetCatalogue())
            for (const auto& entry : category.entries)
                if (entry.program == index)
                    return textForLanguage (entry.name, entry.nameZh, entry.nameJa, language);

    return processor.getCurrentPresetName();
}

} // namespace

void PvmsPanel::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    g.setColour (headerColour);
    g.fillRect (0, 0, designWidth, 58);

    // With the About panel shown only the plain background and header are needed.
    if (aboutShown)
        return;

    // The wordmark has no component of its own: the About button lies over it and supplies the
    // hover state.
    drawWordmark (wordmark.get(), g, aboutButton.isHovered());
    g.setColour (presetStripColour);
    g.fillRect (juce::Rectangle<float> (382.5f, 0.0f, 235.0f, 58.0f));
    lookAndFeel.drawText (g, "Presets", { 469.73355f, 9.3f, 62.164856f, 14.0f }, 0, presetsCaptionColour,
                          juce::Justification::centred, false, false);
    // The name is already in the interface language; an unknown key comes back as it is.
    lookAndFeel.drawText (g, presetName (processor, lookAndFeel.getLanguage()), { 380.0f, 27.1f, 240.0f, 19.8f }, 1,
                          presetNameColour, juce::Justification::centred, processor.isPresetModified(), true);

    if (currentTab != 0)
    {
        g.setColour (pageBandColour);
        g.fillRect (0, 280, designWidth, 350);
    }

    const auto page = pageOf (currentTab, perfSubTab, fxSection);
    const auto ui = [&g, this] (const juce::String& text, juce::Rectangle<float> area, float height, juce::Colour colour,
                                juce::Justification justification)
    { drawUiText (g, lookAndFeel, text, area, height, colour, justification); };

    if (page == PaintedPage::basic)
    {
        g.setColour (knobBandColour);
        g.fillRect (0, 430, designWidth, 200);

        for (int i = 0; i < 3; ++i)
        {
            // Cards start at 16, 344 and 672. The last is 2 wider, so it ends at 984.
            const float x = 16.0f + 328.0f * (float) i, w = i < 2 ? 310.0f : 312.0f;
            g.setColour (cardColour.brighter (0.025f));
            g.fillRoundedRectangle (x, 440.0f, w, 180.0f, 4.0f);
            g.setColour (lineColour);
            // The half-unit inset centres the one-unit outline inside the card's edge, so it does
            // not spill over the filled shape.
            g.drawRoundedRectangle (x + 0.5f, 440.5f, juce::jmax (0.0f, w - 1.0f), 179.0f, 4.0f, 1.0f);
            g.setColour (cardRuleColour);
            g.fillRect (juce::Rectangle<float> (x + 13.0f, 474.0f, w - 26.0f, 1.0f));
            ui (cardTitles[(size_t) i], { x + 14.0f, 447.0f, w - 28.0f, 20.0f }, 16.0f, textColour,
                juce::Justification::centredLeft);
        }
    }

    for (const auto& caption : paintedCaptions)
        if (caption.page == page)
            ui (caption.text, { caption.x, caption.y, caption.w, caption.h }, caption.fontHeight,
                juce::Colour (caption.colour), juce::Justification (caption.justification));

    const bool strum = strumOn();

    switch (page)
    {
        case PaintedPage::basic:
        {
            lookAndFeel.drawText (g, "Bridge", { 355.0f, 367.6f, 80.0f, 17.0f }, 3, brightColour,
                                  juce::Justification::centredLeft, false, false);
            lookAndFeel.drawText (g, "Pickup blend", { 420.0f, 367.6f, 160.0f, 20.0f }, 3, brightColour,
                                  juce::Justification::centred, false, false);
            lookAndFeel.drawText (g, "Neck", { 580.0f, 367.6f, 60.0f, 17.0f }, 3, brightColour,
                                  juce::Justification::centredRight, false, false);
            // The blend is a fraction, so 0.5 reads "50.0 %".
            lookAndFeel.drawText (g, juce::String (parameter ("pickupBlend") * 100.0f, 1) + " %",
                                  { 460.0f, 388.0f, 80.0f, 16.0f }, 4, brightColour, juce::Justification::centred,
                                  false, false);

            if (strum)
                ui ("F6 Up / G6 Down", { 185.0f, 383.0f, 140.0f, 22.0f }, smallText, mutedColour,
                    juce::Justification::centredLeft);
            break;
        }

        case PaintedPage::string:
        {
            g.setColour (lineColour);
            g.fillRect (659, 343, 1, 132);
            const int n = stringCount();
            // Same column width as the wound toggles in resized(), so each gauge stays under its
            // own toggle.
            const float d = 940.0f / (float) juce::jmax (4, n);

            for (int i = 0; i < n; ++i)
                ui (juce::String (processor.getStringGauge (i), 4) + " in", { 30.0f + (float) i * d, 575.0f, d - 16.0f, 15.0f },
                    10.0f, mutedColour, juce::Justification::centred);
            break;
        }

        case PaintedPage::performance:
        {
            g.setColour (lineColour);
            g.fillRect (622, 343, 1, 260);
            g.fillRect (656, 432, 284, 1);

            // The note name stands to the right of the split readout, which ends at x = 808.
            if ((int) parameter ("articulationMode") == 1)
                ui (noteName (juce::roundToInt (parameter ("articulationSplit"))), { 824.0f, 540.0f, 116.0f, 20.0f },
                    smallText, brightColour, juce::Justification::centredRight);

            // Uses the space of the strum readouts, which resized() hides while strumming is off.
            if (! strum)
                ui ("Slap / Pop", { 668.0f, 586.0f, 272.0f, 20.0f }, smallText, mutedColour,
                    juce::Justification::centredLeft);
            break;
        }

        case PaintedPage::keys:
        {
            const int n = stringCount();
            // Must match the column width of the key switch fields in resized(), as the string
            // label and note name frame each field from above and below.
            const float r = 940.0f / (float) n;
            const int range = (int) parameter ("guitarRange");
            const bool keyswitchMode = (int) parameter ("allocationMode") == 1;
            std::array<bool, 10> taken {};

            for (int i = 0; i < n; ++i)
            {
                const float x = 30.0f + (float) i * r;
                const int keyNote = processor.getKeySwitch (i);
                // Slot 0 has the highest string number, as in the wound captions.
                ui (juce::String (n - i) + " / " + noteName (openStringNote (range, n, i)), { x, 373.0f, r - 10.0f, 20.0f },
                    smallText, mutedColour, juce::Justification::centred);
                ui (noteName (keyNote), { x, 438.0f, r - 10.0f, 20.0f }, smallText, brightColour,
                    juce::Justification::centred);

                // The ten techniques listed below belong to notes 8 to 17. In allocation mode 1 a
                // string's key switch on one of these marks it as taken, so note 10 greys entry 2.
                // The range test also keeps the array index valid, and two strings on one note
                // simply set the same flag.
                if (keyswitchMode && keyNote >= 8 && keyNote <= 17)
                    taken[(size_t) (keyNote - 8)] = true;
            }

            const auto grey = mutedColour.withAlpha (takenAlpha);

            for (int l = 0; l < 10; ++l)
            {
                // Two rows of five: entry 7 is column 2 of row 1, at x = 30 + 376 = 406 and y =
                // 515 + 45 = 560.
                const float o = 30.0f + 188.0f * (float) (l % 5), t = 515.0f + 45.0f * (float) (l / 5);
                const bool isTaken = taken[(size_t) l];
                ui (juce::String (l + 8), { o, t, 26.0f, 30.0f }, largeText, isTaken ? grey : cyanColour,
                    juce::Justification::centredLeft);
                ui (techniqueNames[(size_t) l], { o + 31.0f, t, 151.0f, 30.0f }, smallText,
                    isTaken ? grey : brightColour, juce::Justification::centredLeft);
                g.setColour (lineColour);
                g.fillRect (juce::Rectangle<float> (o, (float) juce::roundToInt (t + 36.0f), 177.0f, 1.0f));
            }
            break;
        }

        case PaintedPage::cab:
            ui (processor.getCabinetName(), { 350.0f, 366.0f, 620.0f, 31.0f }, 13.0f, textColour,
                juce::Justification::centredLeft);
            break;

        case PaintedPage::output:
        {
            ui (peakText (processor.peakLevel.load()), { 240.0f, 417.0f, 220.0f, 24.0f }, largeText, textColour,
                juce::Justification::centredLeft);
            // The polyphony parameter is an exponent: 3 means 1 << 3 = 8 voices. The clamp to 0 to
            // 7 keeps the shift valid and the limit between 1 and 128.
            const int limit = 1 << juce::jlimit (0, 7, (int) parameter ("polyphony"));
            ui (juce::String (processor.liveVoiceCount.load()) + " / " + juce::String (limit),
                { 240.0f, 511.0f, 220.0f, 24.0f }, largeText, textColour, juce::Justification::centredLeft);
            break;
        }

        // These pages have no live values of their own to paint; their captions were drawn from
        // the table above.
        case PaintedPage::driveOrMod:
        case PaintedPage::otherFx:
            break;
    }
}

} // namespace pg::ui
