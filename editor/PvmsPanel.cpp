#include "editor/PvmsPanel.h"

#include "editor/EditorPalette.h"
#include "editor/PanelTables.h"
#include "ui/FactoryPresetCatalogue.h"
#include "ui/Wordmark.h"

namespace pg::ui
{

namespace
{

// The version the build gives the plug-in (the project version).
const char* const version = JucePlugin_VersionString;
} // namespace

// Both macros are fixed when this source file is compiled, so the text dates this file's
// compilation and not the link of the plug-in. Two spaces part the pieces, as in "Nov  8 2026
// 14:05:09".
juce::String getBuildTimeText()
{
    // __DATE__ already pads a one-digit day with a space ("Nov  8 2026").
    return juce::String (__DATE__) + "  " + juce::String (__TIME__);
}

PvmsPanel::PvmsPanel (PvmsProcessor& p)
    : processor (p),
      fretboard (p),
      wordmark (loadWordmark()),
      presetBrowser (lookAndFeel),
      aboutPanel (lookAndFeel, getWrapperName (p.wrapperType))
{
    setLookAndFeel (&lookAndFeel);
    setOpaque (true);

    // Each page builds its controls and wires them to the panel's handlers;
    // every child joins the panel at the end, in stacking order.
    PageBuilder builder (*this, processor, lookAndFeel, registeredChoices);
    builder.addVisibleChild (fretboard, Stacking::fretboard);
    basicPage = std::make_unique<BasicPage> (builder, *this);
    stringPage = std::make_unique<StringPage> (builder, *this);
    performancePage = std::make_unique<PerformancePage> (builder, *this);
    performancePage->sendInitialSeed();
    fxPage = std::make_unique<FxPage> (builder, *this);

    builder.addVisibleChild (factoryPresetButton, Stacking::factoryPresetButton);
    factoryPresetButton.onClick = [this] { onFactoryPresetClicked(); };
    factoryPresetButton.setTooltip (factoryPresetTooltip);

    for (int k = 0; k < numMainTabs; ++k)
    {
        auto tab = std::make_unique<NavigationButton> (navigationTabTexts[(size_t) k], &lookAndFeel);
        tab->setName (navigationTabTexts[(size_t) k]);
        tab->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        builder.addVisibleChild (*tab, Stacking::navigationTabs);
        tab->onClick = [this, k] { onMainTabClicked (k); };
        navigationTabs[(size_t) k] = std::move (tab);
    }

    builder.addVisibleChild (aboutButton, Stacking::aboutButton);
    aboutButton.setTooltip (aboutTooltip);
    aboutButton.onClick = [this] { onAboutClicked(); };

    builder.addChild (audioOutputNotice, Stacking::audioOutputNotice);
    audioOutputNotice.setBounds (636, 8, 348, 42);

    builder.addChild (presetBrowser, Stacking::presetBrowser);
    presetBrowser.setName ("Preset browser");
    presetBrowser.setCategories (makeFactoryPresetCatalogue());
    presetBrowser.onSelect = [this] (int program) { onBrowserSelect (program); };
    presetBrowser.onLoad = [this] (int program) { onBrowserLoad (program); };
    presetBrowser.onClose = [this] { onBrowserClosed(); };
    presetBrowser.canPreview = [this] (int program) { return canPreviewPreset (program); };
    presetBrowser.onPreview = [this] (int program) { onBrowserPreview (program); };
    presetBrowser.onSave = [this] { onBrowserSaveClicked(); };
    presetBrowser.onOpen = [this] { onBrowserOpenClicked(); };

    builder.addChild (aboutPanel, Stacking::aboutPanel);
    aboutPanel.setName ("About panel");
    aboutPanel.setBuildInfo (version, getBuildTimeText(),
                             makePlatformText (juce::SystemStats::getOperatingSystemType(),
                                               getWrapperName (processor.wrapperType)));
    aboutPanel.onClose = [this] { onAboutClosed(); };
    aboutPanel.onLanguageChanged = [this] (UiLanguage language) { onAboutLanguageChanged (language); };

    builder.addChildrenToPanel();
    refreshLanguage();
    refreshFromParameters();
    refreshAudioOutputState();
    startTimer (timerIntervalMs);
}

PvmsPanel::~PvmsPanel()
{
    stopTimer();
    // The state restore below sets off attachment callbacks; they reach no handler now.
    disconnectHandlers();
    fretboard.cancelGesture();
    processor.stopAudition();

    // Closing the window while browsing reverts like the browser's cancel.
    if (! stateSnapshot.isEmpty())
        processor.setStateInformation (stateSnapshot.getData(), (int) stateSnapshot.getSize());

    setLookAndFeel (nullptr);

    // An open warning box goes with the panel: it is drawn in the panel's
    // look, which ends here.
    for (auto& alert : openAlerts)
        delete alert.getComponent();

    // An open dialog goes first, so its result is never delivered; then every
    // page's attachments, before any control they attach to.
    irChooser.reset();
    presetChooser.reset();
    fxPage->detach();
    performancePage->detach();
    stringPage->detach();
    basicPage->detach();
}

void PvmsPanel::disconnectHandlers()
{
    basicPage->disconnectHandlers();
    stringPage->disconnectHandlers();
    performancePage->disconnectHandlers();
    fxPage->disconnectHandlers();

    for (auto* button : std::initializer_list<juce::Button*> { &aboutButton, &factoryPresetButton })
        button->onClick = nullptr;

    presetBrowser.onSelect = presetBrowser.onLoad = presetBrowser.onPreview = nullptr;
    presetBrowser.onClose = presetBrowser.onSave = presetBrowser.onOpen = nullptr;
    aboutPanel.onClose = nullptr;
    aboutPanel.onLanguageChanged = nullptr;
}

DornKnob* PvmsPanel::findKnob (const juce::String& parameterId) const
{
    for (auto* knob : { basicPage->findKnob (parameterId), stringPage->findKnob (parameterId),
                        performancePage->findKnob (parameterId), fxPage->findKnob (parameterId) })
        if (knob != nullptr)
            return knob;

    return nullptr;
}

} // namespace pg::ui
