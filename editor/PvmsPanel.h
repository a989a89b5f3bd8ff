#pragma once

#include "editor/AudioOutputNotice.h"
#include "editor/BasicPage.h"
#include "editor/CoveringWindows.h"
#include "editor/DornChoice.h"
#include "editor/DornKnob.h"
#include "editor/DornLookAndFeel.h"
#include "editor/DornReadout.h"
#include "editor/DrawnButtons.h"
#include "editor/FxPage.h"
#include "editor/PageBuilder.h"
#include "editor/PanelTables.h"
#include "editor/PerformancePage.h"
#include "editor/ResponsePlot.h"
#include "editor/ScopedDefaultLookAndFeel.h"
#include "editor/StringArtwork.h"
#include "editor/StringPage.h"
#include "processor/PvmsProcessor.h"
#include "ui/AboutPanel.h"
#include "ui/PresetBrowserComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pg::ui
{

// The sharp name of a MIDI note with its octave (60 is "C4"); empty outside 0 .. 127.
juce::String noteName (int note);

// The peak meter's text: the level in dB with one decimal, "-inf dB" at -59.9 dB and below.
juce::String peakText (float peak);

// The build information line of the About panel: "Mmm dd yyyy  hh:mm:ss".
juce::String getBuildTimeText();

// The editor's 1000 x 660 main component: the header, the main tabs, the
// fretboard and the overlays, and one page per tab, which owns its controls,
// lays them out and paints its part of the panel. Every control is a direct
// child of the panel. A 33 ms timer keeps the panel in step with the
// processor. The window scales it as one transform, so all coordinates are
// design units. Message thread only.
class PvmsPanel : public juce::Component,
                  private juce::Timer
{
public:
    static constexpr int designWidth = 1000, designHeight = 660;
    static constexpr int timerIntervalMs = 33;
    static constexpr int tooltipDelayMs = 650;

    explicit PvmsPanel (PvmsProcessor& processor);
    ~PvmsPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Behaviour (PvmsPanelBehaviour.cpp).
    void timerCallback() override;
    void refreshFromParameters();
    void refreshWoundCaptions();
    void refreshKeySwitchTexts (bool includeFocused);
    void refreshLanguage();
    void retranslateTooltips (juce::Component& component);
    // Shows the standalone program's notice while no audio output is open, and
    // ends a preset preview that cannot play then.
    void refreshAudioOutputState();
    // Tells, in a warning box, that a state given to the processor could not be
    // restored and why (and, in the standalone program, where its copy is),
    // while the processor still reports the refusal: until the box is
    // dismissed, a state is applied or the sound changes. Shown once the panel
    // is on the screen; a panel opened later shows a refusal not yet dismissed.
    void refreshStateRefusalNotice();
    static constexpr const char* hostStateTitle = "Host state";
    static constexpr const char* hostStateRefused = "The state the host gave could not be restored.";
    static constexpr const char* savedStateTitle = "Saved state";
    static constexpr const char* savedStateRefused = "The saved state could not be restored.";
    static constexpr const char* refusedCopyKept = "A copy of it is kept at:";

    void onMainTabClicked (int tab);
    void onPerformanceSubTabClicked (int subTab);
    void onFxSectionClicked (int section);
    void onArticulationModeChanged();
    void onPlayingModeChanged();
    void onStringLayoutChanged();
    void onWoundToggled();
    void onPickupTypeChanged();
    void onGuitarModelChanged();
    void onGuitarTypeChanged();
    void onNextModelClicked();
    void onPreviousModelClicked();
    void onNewSeedClicked();
    void onSeedCommitted();
    void onSeedEscape();
    void onSeedParameterChanged (float value);
    void onKeySwitchCommitted (int slot);
    void onKeySwitchEscape();
    void onLoadIrClicked();
    void onResetIrClicked();
    void onFactoryPresetClicked();
    void onBrowserSelect (int program);
    void onBrowserLoad (int program);
    void onBrowserClosed();
    void onBrowserPreview (int program);
    void onBrowserSaveClicked();
    void onBrowserOpenClicked();
    bool canPreviewPreset (int program) const;
    void onAboutClicked();
    void onAboutClosed();
    void onAboutLanguageChanged (UiLanguage language);

    // File choosers (PvmsPanelFiles.cpp).
    void launchPresetChooser (bool save);
    void onPresetChooserResult (const juce::FileChooser& chooser, bool save);
    void onIrChooserResult (const juce::FileChooser& chooser);
    void releasePresetChooserLater();
    void releaseIrChooserLater();
    // A failure shown in a warning box over the editor, in the editor's look.
    void showFailure (const juce::String& englishTitle, const juce::String& englishMessage);
    // The same box with texts already translated; onClosed (optional) is called
    // with the box's result when it closes, however it closes.
    juce::AlertWindow* openAlert (const juce::String& title, const juce::String& message,
                                  std::function<void (int)> onClosed);

    // Whether a full-size overlay (the preset browser or the About panel) covers the panel.
    bool isOverlayShown() const;

    // For the window and for inspection.
    DornLookAndFeel& getEditorLook() noexcept { return lookAndFeel; }
    StringArtwork& getFretboard() noexcept { return fretboard; }
    PresetBrowserComponent& getPresetBrowser() noexcept { return presetBrowser; }
    AboutPanel& getAboutPanel() noexcept { return aboutPanel; }
    AudioOutputNotice& getAudioOutputNotice() noexcept { return audioOutputNotice; }
    const juce::TooltipWindow& getTooltipWindow() const noexcept { return tooltipWindow; }
    const RegisteredChoices& getRegisteredChoices() const noexcept { return registeredChoices; }
    // The processor state taken when the preset browser opened; empty when none is pending.
    const juce::MemoryBlock& getStateSnapshot() const noexcept { return stateSnapshot; }
    const juce::FileChooser* getPresetChooser() const noexcept { return presetChooser.get(); }
    const juce::FileChooser* getIrChooser() const noexcept { return irChooser.get(); }
    int getCurrentTab() const noexcept { return currentTab; }

    // The knob of a parameter on any page, or nullptr.
    DornKnob* findKnob (const juce::String& parameterId) const;

    // Visits the knobs of every page.
    template <typename Visit>
    void forEachKnob (Visit&& visit)
    {
        basicPage->forEachKnob (visit);
        stringPage->forEachKnob (visit);
        performancePage->forEachKnob (visit);
        fxPage->forEachKnob (visit);
    }

private:
    // Everything the panel's own paint shows that can change without a layout
    // or a handler's repaint: the timer repaints the page when it changes.
    struct PaintedValues
    {
        int presetIndex = -1;
        bool modified = false;
        juce::String presetName, cabinetName, peak;
        float blend = 0.0f, split = 0.0f;
        bool strum = false;
        std::uint64_t keySwitchWord = 0;
        int allocation = 0, range = 0, articulation = 0, voices = 0, polyphony = 0;
        UiLanguage language = UiLanguage::english;

        bool operator== (const PaintedValues& o) const
        {
            return presetIndex == o.presetIndex && modified == o.modified && presetName == o.presetName
                   && cabinetName == o.cabinetName && peak == o.peak && blend == o.blend && split == o.split
                   && strum == o.strum && keySwitchWord == o.keySwitchWord && allocation == o.allocation
                   && range == o.range && articulation == o.articulation && voices == o.voices
                   && polyphony == o.polyphony && language == o.language;
        }
    };

    PaintedValues readPaintedValues() const;

    void disconnectHandlers();

    float parameter (param::Index index) const { return currentValue (processor, index); }
    int stringCount() const { return juce::jlimit (1, maxStrings, (int) parameter (param::stringCount)); }
    void layOut() { resized(); }
    bool strumOn() const { return parameter (param::strumMode) >= 0.5f; }

    PvmsProcessor& processor;
    DornLookAndFeel lookAndFeel;
    // While the editor is open, windows that belong to no component (the
    // framework's own file chooser) draw in the editor's look.
    ScopedDefaultLookAndFeel defaultLook { lookAndFeel };
    StringArtwork fretboard;
    RegisteredChoices registeredChoices;
    // Built in the constructor, in this order, after the fretboard.
    std::unique_ptr<BasicPage> basicPage;
    std::unique_ptr<StringPage> stringPage;
    std::unique_ptr<PerformancePage> performancePage;
    std::unique_ptr<FxPage> fxPage;
    std::array<std::unique_ptr<NavigationButton>, numMainTabs> navigationTabs;
    juce::TooltipWindow tooltipWindow { this, tooltipDelayMs };
    int currentTab = basicTab;
    int perfSubTab = playingSubTab;
    int fxSection = driveSection;
    int lastAllocationMode = -1;
    int lastArticulationMode = -1;
    int lastStringCount = -1, lastGuitarRange = -1, lastFretless = -1, lastWoundMask = -1, lastGuitarModel = -1;
    float lastGaugeLow = -1.0f, lastGaugeHigh = -1.0f, lastScaleLength = -1.0f;
    bool aboutShown = false;
    bool lastStrumMode = false;
    AboutButton aboutButton { "About" };
    AboutButton factoryPresetButton { "Factory preset" };
    std::unique_ptr<juce::Drawable> wordmark;
    AudioOutputNotice audioOutputNotice { lookAndFeel };
    PresetBrowserComponent presetBrowser;
    AboutPanel aboutPanel;
    juce::MemoryBlock stateSnapshot;
    std::unique_ptr<juce::FileChooser> presetChooser, irChooser;
    // The warning boxes the panel opened and that are still open; they close with the panel.
    std::vector<juce::Component::SafePointer<juce::AlertWindow>> openAlerts;
    // The box telling of a state refusal, and the refusal it tells of (0: none).
    juce::Component::SafePointer<juce::AlertWindow> refusalAlert;
    int shownRefusalSerial = 0;
    // What the warning boxes, dialogs and menus over the panel cover.
    CoveringWindows coveringWindows { *this };
    PaintedValues lastPainted;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PvmsPanel)
};

} // namespace pg::ui
