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
constexpr int seedMaxLength = 6, keySwitchMaxLength = 3;
constexpr float editorFontHeight = 18.0f;

juce::String text (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); }

} // namespace

juce::String getBuildTimeText()
{
    // __DATE__ already pads a one-digit day with a space ("Nov  8 2026").
    return juce::String (__DATE__) + "  " + juce::String (__TIME__);
}

PvmsPanel::PvmsPanel (PvmsProcessor& p)
    : processor (p),
      fretboard (p),
      envelopePlot (p, lookAndFeel),
      wordmark (loadWordmark()),
      presetBrowser (lookAndFeel),
      aboutPanel (lookAndFeel, getWrapperName (p.wrapperType))
{
    setLookAndFeel (&lookAndFeel);
    setOpaque (true);

    addAndMakeVisible (fretboard);
    addChildComponent (envelopePlot);

    for (const auto& k : knobTable)
        addKnob (k.parameterId, text (k.caption), k.unit, juce::Colour (k.accent), text (k.tooltip));

    addAndMakeVisible (factoryPresetButton);
    factoryPresetButton.onClick = [this] { onFactoryPresetClicked(); };
    factoryPresetButton.setTooltip (factoryPresetTooltip);

    // The two profile boxes show the processor's values without loading a profile.
    addRegisteredChoice (guitarModelChoice, guitarModelBox);
    guitarModelChoice.setSelectedId ((int) parameter ("guitarModel") + 1, juce::dontSendNotification);
    guitarModelChoice.onChange = [this] { onGuitarModelChanged(); };

    for (auto* arrow : { &previousModelButton, &nextModelButton })
        addAndMakeVisible (*arrow);
    previousModelButton.setName ("Previous guitar model");
    nextModelButton.setName ("Next guitar model");
    previousModelButton.onClick = [this] { onPreviousModelClicked(); };
    nextModelButton.onClick = [this] { onNextModelClicked(); };

    addRegisteredChoice (guitarTypeChoice, guitarTypeBox);
    guitarTypeChoice.setSelectedId ((int) parameter ("guitarRange") + 1, juce::dontSendNotification);

    addRegisteredChoice (stringCountChoice, stringCountBox);
    stringCountAttachment = attachChoice (stringCountChoice, stringCountBox);
    guitarTypeChoice.onChange = [this] { onGuitarTypeChanged(); };
    stringCountChoice.onChange = [this] { onStringLayoutChanged(); };

    addRegisteredChoice (allocationChoice, allocationBox);
    allocationModeAttachment = attachChoice (allocationChoice, allocationBox);
    allocationChoice.onChange = [this] { onPlayingModeChanged(); };

    addRegisteredChoice (polyphonyChoice, polyphonyBox);
    polyphonyAttachment = attachChoice (polyphonyChoice, polyphonyBox);

    for (int i = 0; i < (int) performanceTabs.size(); ++i)
    {
        performanceTabs[(size_t) i] = makeSectionTab (performanceTabTexts[(size_t) i]);
        performanceTabs[(size_t) i]->setComponentID ("pg-performance-section-" + juce::String (i));
        performanceTabs[(size_t) i]->onClick = [this, i] { onPerformanceSubTabClicked (i); };
        addChildComponent (*performanceTabs[(size_t) i]);
    }

    addToggle (legatoToggle, legatoToggleIndex, legatoAttachment, false);
    addToggle (strumToggle, strumToggleIndex, strumModeAttachment, false);
    strumToggle.onClick = [this] { onPlayingModeChanged(); };

    strumTimeReadout = makeStrumTimeReadout (false);
    strumDynamicsReadout = makeStrumDynamicsReadout (false);
    addChildComponent (*strumTimeReadout);
    addChildComponent (*strumDynamicsReadout);

    addToggle (fretlessToggle, fretlessToggleIndex, fretlessAttachment, false);
    fretlessToggle.onClick = [this] { onStringLayoutChanged(); };

    for (int i = 0; i < 8; ++i)
    {
        auto& wound = woundToggles[(size_t) i];
        addChildComponent (wound);
        wound.setName ("String slot " + juce::String (i + 1) + " construction");
        wound.setComponentID ("pg-wound" + juce::String (i) + "-control");
        wound.setClickingTogglesState (true);
        wound.setTooltip (woundTooltip);
        woundAttachments[(size_t) i] = std::make_unique<ButtonAttachment> (processor.parameters,
                                                                           "wound" + juce::String (i), wound);
        wound.onClick = [this] { onWoundToggled(); };

        auto& keys = keySwitchEditors[(size_t) i];
        addChildComponent (keys);
        setUpTextEditor (keys, "String slot " + juce::String (i + 1) + " keyswitch", keySwitchMaxLength,
                         keySwitchTooltip);
        keys.setComponentID ("pg-keyswitch-" + juce::String (i));
        keys.setText (juce::String (processor.getKeySwitch (i)), juce::dontSendNotification);
        keys.onReturnKey = [this, i] { onKeySwitchCommitted (i); };
        keys.onFocusLost = [this, i] { onKeySwitchCommitted (i); };
        keys.onEscapeKey = [this] { onKeySwitchEscape(); };
    }

    addAndMakeVisible (pickupBlendSlider);
    pickupBlendSlider.setName ("Pickup blend");
    pickupBlendSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    pickupBlendSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    pickupBlendSlider.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    pickupBlendSlider.setTooltip (pickupBlendTooltip);
    pickupBlendAttachment = std::make_unique<SliderAttachment> (processor.parameters, "pickupBlend", pickupBlendSlider);

    if (auto* blend = processor.parameters.getParameter ("pickupBlend"))
        pickupBlendSlider.setDoubleClickReturnValue (true, blend->convertFrom0to1 (blend->getDefaultValue()));

    addRegisteredChoice (bridgePickupChoice, bridgePickupBox);
    addRegisteredChoice (neckPickupChoice, neckPickupBox);
    pickupTypeBridgeAttachment = attachChoice (bridgePickupChoice, bridgePickupBox);
    pickupTypeNeckAttachment = attachChoice (neckPickupChoice, neckPickupBox);
    bridgePickupChoice.onChange = [this] { onPickupTypeChanged(); };
    neckPickupChoice.onChange = [this] { onPickupTypeChanged(); };

    addToggle (seedLockToggle, seedLockToggleIndex, seedLockAttachment, true);

    addChildComponent (seedEditor);
    setUpTextEditor (seedEditor, "Random seed", seedMaxLength, seedTooltip);

    if (auto* seed = processor.parameters.getParameter ("seed"))
    {
        seedAttachment = std::make_unique<juce::ParameterAttachment> (
            *seed, [this] (float value) { onSeedParameterChanged (value); }, nullptr);
        seedAttachment->sendInitialUpdate();
    }

    seedEditor.onReturnKey = [this] { onSeedCommitted(); };
    seedEditor.onFocusLost = [this] { onSeedCommitted(); };
    seedEditor.onEscapeKey = [this] { onSeedEscape(); };

    addChildComponent (newSeedButton);
    newSeedButton.setName ("New seed");
    newSeedButton.setButtonText ("New seed");
    newSeedButton.onClick = [this] { onNewSeedClicked(); };

    addToggle (articulationToggle, articulationToggleIndex, articulationEnabledAttachment, false);

    addRegisteredChoice (stringCharacterChoice, stringCharacterBox);
    stringCharacterAttachment = attachChoice (stringCharacterChoice, stringCharacterBox);

    addRegisteredChoice (articulationModeChoice, articulationModeBox);
    articulationModeAttachment = attachChoice (articulationModeChoice, articulationModeBox);
    articulationModeChoice.onChange = [this] { onArticulationModeChanged(); };

    slapVelocityReadout = makeReadout (slapVelocityIndex, readoutTable[slapVelocityIndex].allowOff);
    popVelocityReadout = makeReadout (popVelocityIndex, readoutTable[popVelocityIndex].allowOff);
    articulationSplitReadout = makeReadout (splitIndex, readoutTable[splitIndex].allowOff);

    for (auto* readout : { slapVelocityReadout.get(), popVelocityReadout.get(), articulationSplitReadout.get() })
        addChildComponent (*readout);

    addToggle (techniquesToggle, techniquesToggleIndex, techniqueEnabledAttachment, false);

    for (int j = 0; j < (int) fxSectionTabs.size(); ++j)
    {
        fxSectionTabs[(size_t) j] = makeSectionTab (fxSectionTexts[(size_t) j]);
        addChildComponent (*fxSectionTabs[(size_t) j]);
        fxSectionTabs[(size_t) j]->setComponentID ("pg-fx-section-" + juce::String (j));
        fxSectionTabs[(size_t) j]->onClick = [this, j] { onFxSectionClicked (j); };

        if (j < (int) fxEnableToggles.size())
        {
            auto& toggle = fxEnableToggles[(size_t) j];
            const juce::String id (fxEnableParameterIds[(size_t) j]);
            const juce::String name = juce::String (fxSectionTexts[(size_t) j]) + " enabled";
            addChildComponent (toggle);
            toggle.setName (name);
            toggle.setComponentID ("pg-" + id + "-control");
            toggle.setTooltip (name);
            fxEnableAttachments[(size_t) j] = std::make_unique<ButtonAttachment> (processor.parameters, id, toggle);
        }
    }

    addRegisteredChoice (driveTypeChoice, driveTypeBox);
    driveTypeAttachment = attachChoice (driveTypeChoice, driveTypeBox);
    addRegisteredChoice (modTypeChoice, modTypeBox);
    modTypeAttachment = attachChoice (modTypeChoice, modTypeBox);

    for (auto [button, name] : { std::pair { &loadIrButton, "Load IR" }, std::pair { &resetIrButton, "Reset IR" } })
    {
        addChildComponent (*button);
        button->setName (name);
        button->setButtonText (name);
    }
    loadIrButton.onClick = [this] { onLoadIrClicked(); };
    resetIrButton.onClick = [this] { onResetIrClicked(); };

    for (int k = 0; k < (int) navigationTabs.size(); ++k)
    {
        auto tab = std::make_unique<NavigationButton> (navigationTabTexts[(size_t) k], &lookAndFeel);
        tab->setName (navigationTabTexts[(size_t) k]);
        tab->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (*tab);
        tab->onClick = [this, k] { onMainTabClicked (k); };
        navigationTabs[(size_t) k] = std::move (tab);
    }

    addAndMakeVisible (aboutButton);
    aboutButton.setTooltip (aboutTooltip);
    aboutButton.onClick = [this] { onAboutClicked(); };

    addChildComponent (audioOutputNotice);
    audioOutputNotice.setBounds (636, 8, 348, 42);

    addChildComponent (presetBrowser);
    presetBrowser.setName ("Preset browser");
    presetBrowser.setCategories (makeFactoryPresetCatalogue());
    presetBrowser.onSelect = [this] (int program) { onBrowserSelect (program); };
    presetBrowser.onLoad = [this] (int program) { onBrowserLoad (program); };
    presetBrowser.onClose = [this] { onBrowserClosed(); };
    presetBrowser.canPreview = [this] (int program) { return canPreviewPreset (program); };
    presetBrowser.onPreview = [this] (int program) { onBrowserPreview (program); };
    presetBrowser.onSave = [this] { onBrowserSaveClicked(); };
    presetBrowser.onOpen = [this] { onBrowserOpenClicked(); };

    addChildComponent (aboutPanel);
    aboutPanel.setName ("About panel");
    aboutPanel.setBuildInfo (version, getBuildTimeText(),
                             makePlatformText (juce::SystemStats::getOperatingSystemType(),
                                               getWrapperName (processor.wrapperType)));
    aboutPanel.onClose = [this] { onAboutClosed(); };
    aboutPanel.onLanguageChanged = [this] (UiLanguage language) { onAboutLanguageChanged (language); };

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

    // An open dialog goes first, so its result is never delivered; then the
    // attachments before the controls they attach to.
    irChooser.reset();
    presetChooser.reset();
    seedAttachment.reset();
    for (auto& a : woundAttachments) a.reset();
    for (auto* a : { &seedLockAttachment, &legatoAttachment, &fretlessAttachment, &strumModeAttachment,
                     &articulationEnabledAttachment, &techniqueEnabledAttachment })
        a->reset();
    pickupBlendAttachment.reset();
    for (auto* a : { &stringCountAttachment, &allocationModeAttachment, &polyphonyAttachment,
                     &stringCharacterAttachment, &articulationModeAttachment, &driveTypeAttachment,
                     &modTypeAttachment, &pickupTypeBridgeAttachment, &pickupTypeNeckAttachment })
        a->reset();
    for (auto& a : fxEnableAttachments) a.reset();
}

void PvmsPanel::disconnectHandlers()
{
    for (auto& [box, items] : registeredChoices)
        box->onChange = nullptr;

    for (auto* button : std::initializer_list<juce::Button*> { &strumToggle, &fretlessToggle, &previousModelButton,
                                                               &nextModelButton, &newSeedButton, &loadIrButton,
                                                               &resetIrButton, &aboutButton, &factoryPresetButton })
        button->onClick = nullptr;

    for (auto& wound : woundToggles)
        wound.onClick = nullptr;

    for (auto& keys : keySwitchEditors)
        keys.onFocusLost = keys.onReturnKey = keys.onEscapeKey = nullptr;

    seedEditor.onFocusLost = seedEditor.onReturnKey = seedEditor.onEscapeKey = nullptr;

    presetBrowser.onSelect = presetBrowser.onLoad = presetBrowser.onPreview = nullptr;
    presetBrowser.onClose = presetBrowser.onSave = presetBrowser.onOpen = nullptr;
    aboutPanel.onClose = nullptr;
    aboutPanel.onLanguageChanged = nullptr;
}

void PvmsPanel::addKnob (const juce::String& parameterId, const juce::String& caption, const juce::String& unit,
                         juce::Colour accent, const juce::String& tooltip)
{
    auto knob = std::make_unique<DornKnob> (processor, &lookAndFeel, parameterId, caption, unit, accent, tooltip);
    addChildComponent (*knob);
    knobs.push_back (std::move (knob));
}

void PvmsPanel::addChoice (DornChoice& box, const juce::String& name, const juce::StringArray& items)
{
    addChildComponent (box);
    box.setName (name);
    box.setColour (juce::ComboBox::textColourId, textColour);

    for (int k = 0; k < items.size(); ++k)
        box.addItem (items[k], k + 1);

    registeredChoices.emplace_back (&box, items);
}

void PvmsPanel::addRegisteredChoice (DornChoice& box, int tableIndex)
{
    const auto& row = choiceTable[(size_t) tableIndex];
    juce::StringArray items;

    for (const auto* item : row.items)
        items.add (text (item));

    addChoice (box, text (row.name), items);

    if (row.componentId != nullptr)
        box.setComponentID (row.componentId);

    if (row.tooltip != nullptr)
        box.setTooltip (text (row.tooltip));
}

std::unique_ptr<PvmsPanel::ComboAttachment> PvmsPanel::attachChoice (DornChoice& box, int tableIndex)
{
    return std::make_unique<ComboAttachment> (processor.parameters, choiceTable[(size_t) tableIndex].parameterId, box);
}

void PvmsPanel::addToggle (juce::ToggleButton& toggle, int tableIndex, std::unique_ptr<ButtonAttachment>& attachment,
                           bool visible)
{
    const auto& row = toggleTable[(size_t) tableIndex];
    toggle.setVisible (visible);
    addChildComponent (toggle);
    toggle.setName (text (row.name));
    toggle.setButtonText (text (row.name));

    if (row.componentId != nullptr)
        toggle.setComponentID (row.componentId);

    toggle.setTooltip (text (row.tooltip));
    attachment = std::make_unique<ButtonAttachment> (processor.parameters, row.parameterId, toggle);
}

std::unique_ptr<DornReadout> PvmsPanel::makeReadout (int tableIndex, bool allowOff)
{
    const auto& row = readoutTable[(size_t) tableIndex];
    return std::make_unique<DornReadout> (processor, &lookAndFeel, row.parameterId, text (row.caption), allowOff,
                                          row.unit, text (row.tooltip));
}

std::unique_ptr<DornReadout> PvmsPanel::makeStrumTimeReadout (bool allowOff)
{
    return makeReadout (strumTimeIndex, allowOff);
}

std::unique_ptr<DornReadout> PvmsPanel::makeStrumDynamicsReadout (bool allowOff)
{
    return makeReadout (strumDynamicsIndex, allowOff);
}

std::unique_ptr<SectionTab> PvmsPanel::makeSectionTab (const juce::String& tabText)
{
    auto tab = std::make_unique<SectionTab> (tabText, &lookAndFeel);
    tab->setName (tabText);
    tab->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    return tab;
}

void PvmsPanel::setUpTextEditor (juce::TextEditor& editor, const juce::String& name, int maxLength,
                                 const juce::String& tooltip)
{
    editor.setName (name);
    // The font applies only to text inserted later, so it comes before any text.
    editor.setFont (lookAndFeel.getRegularFont (editorFontHeight));
    editor.setJustification (juce::Justification::centred);
    editor.setInputRestrictions (maxLength, "0123456789");
    editor.setSelectAllWhenFocused (true);
    editor.setTooltip (tooltip);
}

} // namespace pg::ui
