#include "editor/PvmsPanel.h"

#include "editor/PanelTables.h"

namespace pg::ui
{

namespace
{

const juce::Identifier tooltipProperty ("pgTooltipEnglish");
constexpr int modelCount = 6;
constexpr int maxSeed = 999999;
constexpr float dimmedAlpha = 0.45f;

// The leading decimal integer of a text, 0 when it has none.
int leadingInteger (const juce::String& text)
{
    const auto digits = text.trimStart().initialSectionContainingOnly ("0123456789");
    return digits.isEmpty() ? 0 : (int) juce::jmin ((juce::int64) 1000000000, digits.getLargeIntValue());
}

} // namespace

float PvmsPanel::parameter (const char* id) const
{
    auto* p = processor.parameters.getParameter (id);
    return p != nullptr ? p->convertFrom0to1 (p->getValue()) : 0.0f;
}

bool PvmsPanel::isOverlayShown() const { return presetBrowser.isVisible() || aboutPanel.isVisible(); }

void PvmsPanel::timerCallback()
{
    refreshAudioOutputState();
    presetBrowser.setModified (processor.isPresetModified());
    presetBrowser.setPreviewState (processor.auditionActive.load(), processor.auditionProgress.load());

    for (auto& knob : knobs)
        if (knob->isVisible())
            knob->refreshText();

    refreshKeySwitchTexts (false);
    refreshFromParameters();
    refreshWoundCaptions();

    const int allocation = (int) parameter ("allocationMode");

    if (allocation != lastAllocationMode)
    {
        lastAllocationMode = allocation;
        layOut();
    }

    if ((int) parameter ("articulationMode") != lastArticulationMode)
        layOut();

    if (strumOn() != lastStrumMode)
        layOut();

    if (strumTimeReadout->isVisible())
        strumTimeReadout->refreshValueText();
    strumDynamicsReadout->refreshValueText();

    const float alpha = parameter ("articulationEnabled") >= 0.5f ? 1.0f : dimmedAlpha;

    for (auto* c : std::initializer_list<juce::Component*> { &articulationModeChoice, slapVelocityReadout.get(),
                                                             popVelocityReadout.get(), articulationSplitReadout.get() })
        c->setAlpha (alpha);

    for (auto* readout : { slapVelocityReadout.get(), popVelocityReadout.get(), articulationSplitReadout.get() })
        readout->refreshValueText();

    fretboard.cancelGestureIfReleased();
    envelopePlot.refreshCaption();
    repaintUncoveredAreas();

    // A full-size overlay covers the page: repainting the page would repaint
    // the overlay over it too. The browser repaints its own changes.
    if (isOverlayShown())
        return;

    fretboard.repaint();
    envelopePlot.repaint();

    // The rest of the page is repainted when something it paints has changed;
    // controls repaint themselves.
    const auto painted = readPaintedValues();

    if (! (painted == lastPainted))
    {
        lastPainted = painted;
        repaint();
    }
}

void PvmsPanel::refreshAudioOutputState()
{
    const bool stopped = ! processor.isPreparedToPlay();
    audioOutputNotice.setVisible (stopped && processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone);

    // Only processed blocks move a preview on: without them it would show as playing for ever.
    if (stopped && processor.auditionActive.load())
        processor.stopAudition();
}

juce::RectangleList<int> PvmsPanel::findAreasCoveredByWindows() const
{
    juce::RectangleList<int> covered;
    const auto* ownWindow = getTopLevelComponent();
    const auto screenArea = getScreenBounds();
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        const auto* window = desktop.getComponent (i);

        if (window == ownWindow || ! window->isVisible())
            continue;

        const auto overlap = window->getScreenBounds().getIntersection (screenArea);

        if (! overlap.isEmpty())
            covered.add (getLocalArea (nullptr, overlap).expanded (1).getIntersection (getLocalBounds()));
    }

    return covered;
}

void PvmsPanel::repaintUncoveredAreas()
{
    auto covered = findAreasCoveredByWindows();
    auto uncovered = coveredByWindows;
    uncovered.subtract (covered);

    for (const auto& area : uncovered)
        repaint (area);

    coveredByWindows.swapWith (covered);
}

PvmsPanel::PaintedValues PvmsPanel::readPaintedValues() const
{
    PaintedValues v;
    v.presetIndex = processor.currentPresetIndex.load();
    v.modified = processor.isPresetModified();
    v.presetName = processor.getCurrentPresetName();
    v.cabinetName = processor.getCabinetName();
    v.blend = parameter ("pickupBlend");
    v.split = parameter ("articulationSplit");
    v.strum = strumOn();
    v.keySwitchWord = processor.keySwitches.getWord();
    v.allocation = (int) parameter ("allocationMode");
    v.range = (int) parameter ("guitarRange");
    v.articulation = (int) parameter ("articulationMode");
    v.polyphony = (int) parameter ("polyphony");
    v.language = lookAndFeel.getLanguage();

    // The meters are painted on the Output section only.
    if (currentTab == 3 && fxSection == 5)
    {
        v.peak = peakText (processor.peakLevel.load());
        v.voices = processor.liveVoiceCount.load();
    }

    return v;
}

void PvmsPanel::refreshFromParameters()
{
    const int n = stringCount();
    const int range = (int) parameter ("guitarRange");
    const int fretless = (int) parameter ("fretless");
    const float gaugeLow = parameter ("gaugeLow"), gaugeHigh = parameter ("gaugeHigh");
    const float scaleLength = parameter ("scaleLength");
    const int model = (int) parameter ("guitarModel");

    guitarTypeChoice.setSelectedId (range + 1, juce::dontSendNotification);
    guitarModelChoice.setSelectedId (model + 1, juce::dontSendNotification);

    int woundMask = 0;
    for (int i = 0; i < 8; ++i)
        if (parameter (("wound" + juce::String (i)).toRawUTF8()) >= 0.5f)
            woundMask |= 1 << i;

    if (n == lastStringCount && range == lastGuitarRange && fretless == lastFretless && woundMask == lastWoundMask
        && model == lastGuitarModel && gaugeLow == lastGaugeLow && gaugeHigh == lastGaugeHigh
        && scaleLength == lastScaleLength)
        return;

    const bool countChanged = n != lastStringCount;
    lastStringCount = n;
    lastGuitarRange = range;
    lastFretless = fretless;
    lastWoundMask = woundMask;
    lastGuitarModel = model;
    lastGaugeLow = gaugeLow;
    lastGaugeHigh = gaugeHigh;
    lastScaleLength = scaleLength;

    fretboard.cancelGesture();
    refreshWoundCaptions();

    if (countChanged)
        layOut();

    repaint();
}

void PvmsPanel::refreshWoundCaptions()
{
    const int n = stringCount();

    for (int i = 0; i < 8; ++i)
    {
        auto& wound = woundToggles[(size_t) i];
        wound.setButtonText (juce::String (n - i) + " / "
                             + lookAndFeel.translate (wound.getToggleState() ? "Wound" : "Plain"));
    }
}

void PvmsPanel::refreshKeySwitchTexts (bool includeFocused)
{
    for (int i = 0; i < 8; ++i)
    {
        auto& editor = keySwitchEditors[(size_t) i];

        if (! includeFocused && editor.hasKeyboardFocus (true))
            continue;

        editor.setText (juce::String (processor.getKeySwitch (i)), juce::dontSendNotification);
    }
}

void PvmsPanel::refreshLanguage()
{
    for (auto& [box, items] : registeredChoices)
    {
        const int selected = box->getSelectedId();
        box->clear (juce::dontSendNotification);

        // Every item is added, translated or not: the attachment maps item index to value.
        for (int k = 0; k < items.size(); ++k)
            box->addItem (lookAndFeel.translate (items[k]), k + 1);

        box->setSelectedId (selected, juce::dontSendNotification);
        box->lookAndFeelChanged();
    }

    for (auto& knob : knobs)
        knob->refreshText();

    retranslateTooltips (*this);
    refreshWoundCaptions();
    envelopePlot.refreshCaption();

    for (auto* readout : { slapVelocityReadout.get(), popVelocityReadout.get(), articulationSplitReadout.get(),
                           strumTimeReadout.get(), strumDynamicsReadout.get() })
        readout->refreshValueText();

    aboutPanel.refreshTexts();
    repaint();
}

void PvmsPanel::retranslateTooltips (juce::Component& component)
{
    // The About panel translates its own texts, tooltips included.
    if (&component == &aboutPanel)
        return;

    auto* client = dynamic_cast<juce::SettableTooltipClient*> (&component);
    auto& properties = component.getProperties();

    // Captured once, while still English; a component without a tooltip yet is left alone.
    if (client != nullptr && ! properties.contains (tooltipProperty) && client->getTooltip().isNotEmpty())
        properties.set (tooltipProperty, client->getTooltip());

    if (client != nullptr && properties.contains (tooltipProperty))
    {
        const juce::String english = properties[tooltipProperty].toString();
        const int marker = english.indexOf (doubleClickMarker);

        if (marker < 0)
        {
            client->setTooltip (lookAndFeel.translate (english));
        }
        else
        {
            auto tooltip = lookAndFeel.translate (english.substring (0, marker)) + " "
                           + lookAndFeel.translate (doubleClickText);

            if (english.contains (unitsMarker))
                tooltip += " " + lookAndFeel.translate (unitsText);

            client->setTooltip (tooltip);
        }
    }

    // Parent before children: a combo box sets its label's tooltip itself.
    for (auto* child : component.getChildren())
        retranslateTooltips (*child);
}

//==============================================================================
void PvmsPanel::onMainTabClicked (int tab)
{
    fretboard.cancelGesture();
    currentTab = tab;
    layOut();
    repaint();
}

void PvmsPanel::onPerformanceSubTabClicked (int subTab)
{
    perfSubTab = subTab;
    layOut();
    repaint();
}

void PvmsPanel::onFxSectionClicked (int section)
{
    fxSection = section;
    layOut();
    repaint();
}

void PvmsPanel::onArticulationModeChanged()
{
    layOut();
    repaint();
}

void PvmsPanel::onPlayingModeChanged()
{
    fretboard.cancelGesture();
    layOut();
    repaint();
}

void PvmsPanel::onStringLayoutChanged() { refreshFromParameters(); }

void PvmsPanel::onWoundToggled()
{
    refreshFromParameters();
    refreshWoundCaptions();
}

void PvmsPanel::onPickupTypeChanged()
{
    fretboard.cancelGesture();
    fretboard.repaint();
}

void PvmsPanel::onGuitarModelChanged()
{
    if (guitarModelChoice.getSelectedId() > 0)
        processor.selectGuitarModel (guitarModelChoice.getSelectedId() - 1);

    refreshFromParameters();
}

void PvmsPanel::onGuitarTypeChanged()
{
    if (guitarTypeChoice.getSelectedId() > 0)
        processor.selectGuitarRange (guitarTypeChoice.getSelectedId() - 1);

    refreshFromParameters();
}

void PvmsPanel::onNextModelClicked()
{
    const int model = (int) parameter ("guitarModel");
    processor.selectGuitarModel ((model + 1) % modelCount);
    refreshFromParameters();
}

void PvmsPanel::onPreviousModelClicked()
{
    const int model = (int) parameter ("guitarModel");
    processor.selectGuitarModel ((model + modelCount - 1) % modelCount);
    refreshFromParameters();
}

//==============================================================================
void PvmsPanel::onNewSeedClicked()
{
    const int seed = juce::Random::getSystemRandom().nextInt (maxSeed) + 1;

    if (seedAttachment != nullptr)
        seedAttachment->setValueAsCompleteGesture ((float) seed);

    seedEditor.setText (juce::String (seed), juce::dontSendNotification);
}

void PvmsPanel::onSeedCommitted()
{
    const int seed = juce::jlimit (1, maxSeed, leadingInteger (seedEditor.getText()));

    if (seedAttachment != nullptr)
        seedAttachment->setValueAsCompleteGesture ((float) seed);

    seedEditor.setText (juce::String (seed), juce::dontSendNotification);
}

void PvmsPanel::onSeedEscape()
{
    seedEditor.setText (juce::String ((int) parameter ("seed")), juce::dontSendNotification);
}

void PvmsPanel::onSeedParameterChanged (float value)
{
    if (! seedEditor.hasKeyboardFocus (true))
        seedEditor.setText (juce::String ((int) value), juce::dontSendNotification);
}

void PvmsPanel::onKeySwitchCommitted (int slot)
{
    const int note = juce::jlimit (0, KeySwitchSet::maxNote, leadingInteger (keySwitchEditors[(size_t) slot].getText()));
    processor.setKeySwitch (slot, note);
    keySwitchEditors[(size_t) slot].setText (juce::String (processor.getKeySwitch (slot)), juce::dontSendNotification);
    refreshKeySwitchTexts (false);
}

void PvmsPanel::onKeySwitchEscape() { refreshKeySwitchTexts (true); }

//==============================================================================
void PvmsPanel::onFactoryPresetClicked()
{
    fretboard.cancelGesture();
    processor.stopAudition();

    if (presetBrowser.isVisible())
    {
        if (presetBrowser.onClose)
            presetBrowser.onClose();
        return;
    }

    processor.getStateInformation (stateSnapshot);
    presetBrowser.show (processor.currentPresetIndex.load());
    presetBrowser.toFront (true);
    repaint();
}

void PvmsPanel::onBrowserSelect (int program)
{
    processor.stopAudition();
    processor.applyFactoryPreset (program);
    repaint();
}

void PvmsPanel::onBrowserPreview (int program)
{
    if (processor.auditionActive.load())
    {
        processor.stopAudition();
        return;
    }

    if (program != processor.currentPresetIndex.load())
        processor.applyFactoryPreset (program);

    processor.startAudition();
}

bool PvmsPanel::canPreviewPreset (int program) const
{
    return program >= 0 && program < PvmsProcessor::getFactoryPresetNames().size();
}

void PvmsPanel::onBrowserLoad (int program)
{
    processor.stopAudition();

    if (program != processor.currentPresetIndex.load())
        processor.applyFactoryPreset (program);

    stateSnapshot.reset();
    presetBrowser.hide();
    layOut();
    repaint();
}

void PvmsPanel::onBrowserClosed()
{
    processor.stopAudition();

    if (! stateSnapshot.isEmpty())
        processor.setStateInformation (stateSnapshot.getData(), (int) stateSnapshot.getSize());

    stateSnapshot.reset();
    presetBrowser.hide();
    layOut();
    repaint();
}

void PvmsPanel::onBrowserSaveClicked() { launchPresetChooser (true); }

void PvmsPanel::onBrowserOpenClicked() { launchPresetChooser (false); }

//==============================================================================
void PvmsPanel::onAboutClicked()
{
    fretboard.cancelGesture();
    processor.stopAudition();
    aboutShown = true;
    aboutPanel.show();
    layOut();
    repaint();
}

void PvmsPanel::onAboutClosed()
{
    aboutShown = false;
    layOut();
    repaint();
}

void PvmsPanel::onAboutLanguageChanged (UiLanguage) { refreshLanguage(); }

} // namespace pg::ui
