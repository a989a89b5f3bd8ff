/*
 * Paints the panel's background, header and preset name, then leaves the rest to the page of the
 * current tab. The free functions turn notes, peak levels and preset programs into display text;
 * peakText() also serves the timer's check for changed values.
 */
#include "editor/PvmsPanel.h"

#include "editor/EditorPalette.h"
#include "editor/EditorText.h"
#include "editor/PanelTables.h"
#include "ui/FactoryPresetCatalogue.h"
#include "ui/Wordmark.h"

#include <cmath>

namespace pg::ui
{

// Note 60 gives "C4" (60 % 12 = 0, 60 / 12 - 1 = 4), and the range runs from "C-1" to "G9".
// Numbers outside 0 to 127 give an empty string.
juce::String noteName (int note)
{
    static const char* const names[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    if (note < 0 || note > 127)
        return {};

    return juce::String (names[note % 12]) + juce::String (note / 12 - 1);
}

juce::String peakText (float peak)
{
    // Zero or a negative peak skips the logarithm, which has no finite value there. A peak of 0.5
    // reads "-6.0 dB"; 0.001 lands on the -60 floor and reads "-inf dB".
    const float level = peak > 0.0f ? juce::jmax (-60.0f, 20.0f * std::log10 (peak)) : -60.0f;
    return level <= -59.9f ? juce::String ("-inf dB") : juce::String (level, 1) + " dB";
}

namespace
{

const juce::Colour backgroundColour { 0xff242831u }, headerColour { 0xff1f1f23u }, presetStripColour { 0xff18181bu },
    pageBandColour { 0xff202429u }, presetsCaptionColour { 0xccf7f6f3u }, presetNameColour { 0xfff7f6f3u };
constexpr int headerHeight = 58;
constexpr int captionRole = 0, presetNameRole = 1; // Style::drawText roles

// Looks the program up in the catalogue for its name in the given language. A negative index, or a
// program the catalogue lacks, falls back to the processor's own name.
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
    g.fillRect (0, 0, designWidth, headerHeight);

    // The About panel covers the page, so the background and the header strip are enough.
    if (aboutShown)
        return;

    drawWordmark (wordmark.get(), g, aboutButton.isHovered());
    g.setColour (presetStripColour);
    g.fillRect (juce::Rectangle<float> (382.5f, 0.0f, 235.0f, (float) headerHeight));
    lookAndFeel.drawText (g, "Presets", { 469.73355f, 9.3f, 62.164856f, 14.0f }, captionRole, presetsCaptionColour,
                          juce::Justification::centred, false, false);
    // The name is already in the interface language; an unknown key comes back as it is.
    lookAndFeel.drawText (g, presetName (processor, lookAndFeel.getLanguage()), { 380.0f, 27.1f, 240.0f, 19.8f },
                          presetNameRole, presetNameColour, juce::Justification::centred,
                          processor.isPresetModified(), true);

    if (currentTab == basicTab)
    {
        // Returns before the band is drawn, as the basic page is laid out without it.
        basicPage->paint (g, strumOn());
        return;
    }

    // The band behind the other pages' sections.
    g.setColour (pageBandColour);
    g.fillRect (0, 280, designWidth, 350);

    if (currentTab == stringTab)
        stringPage->paint (g, stringCount());
    else if (currentTab == performanceTab)
        performancePage->paint (g, perfSubTab, stringCount(), strumOn());
    else
        fxPage->paint (g, fxSection);
}

} // namespace pg::ui
