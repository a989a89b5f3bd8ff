#pragma once

#include "editor/PageBuilder.h"

#include <array>
#include <vector>

namespace pg::ui
{

class PvmsPanel;

// The PERFORMANCE tab: its two sub-tabs, the playing sub-page (noise and pluck
// knobs, the seed, slap and pop, the strum readouts) and the keys sub-page
// (each string slot's key-switch note and the held techniques).
class PerformancePage : public PageKnobs
{
public:
    PerformancePage (PageBuilder& builder, PvmsPanel& panel);

    // Shows the page with the given sub-tab, or hides it.
    void layOut (bool shown, int subTab, int stringCount, int articulationMode, bool strum);
    void paint (juce::Graphics& g, int subTab, int stringCount, bool strum) const;
    // The seed attachment's first call, which reaches the panel's handler: once the page is in place.
    void sendInitialSeed();
    void detach();
    void disconnectHandlers();

    // The timer's refresh of the readouts; the slap and pop controls are dimmed while slap and pop is off.
    void refreshReadouts (bool articulationEnabled);
    void refreshAllReadouts();

    void refreshKeySwitchTexts (bool includeFocused);
    void commitKeySwitch (int slot);
    void commitSeed();
    void drawNewSeed();
    // The seed editor shows a seed; while it has the keyboard focus only when overwriteTyped is set.
    void showSeed (int seed, bool overwriteTyped);

private:
    void setSeed (int seed);
    void paintPlaying (juce::Graphics& g, bool strum) const;
    void paintKeys (juce::Graphics& g, int stringCount) const;

    PvmsProcessor& processor;
    const Style& style;
    std::array<std::unique_ptr<SectionTab>, numPerformanceSubTabs> performanceTabs;
    std::unique_ptr<DornReadout> strumTimeReadout, strumDynamicsReadout;
    std::array<juce::TextEditor, maxStrings> keySwitchEditors;
    juce::ToggleButton seedLockToggle;
    juce::TextEditor seedEditor;
    juce::TextButton newSeedButton;
    juce::ToggleButton articulationToggle, techniquesToggle;
    DornChoice articulationModeChoice;
    std::unique_ptr<DornReadout> slapVelocityReadout, popVelocityReadout, articulationSplitReadout;
    std::unique_ptr<ButtonAttachment> seedLockAttachment, articulationEnabledAttachment, techniqueEnabledAttachment;
    std::unique_ptr<ComboAttachment> articulationModeAttachment;
    std::unique_ptr<juce::ParameterAttachment> seedAttachment;
};

} // namespace pg::ui
