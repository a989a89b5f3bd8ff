/*
 * Keeps the panel in step with the processor and turns clicks into processor calls, layout and
 * repaints. The timer tick polls parameters and processor state, compares them with cached values
 * and lays out or repaints on a difference; several click handlers call the same refresh methods
 * directly, so their change shows without waiting for a tick. Opening the preset browser stores
 * the processor's state in stateSnapshot: a confirmed load drops it, while closing the browser
 * writes it back. The language refresh rebuilds choices and tooltips from their English source
 * texts.
 */
#include "editor/PvmsPanel.h"

#include "editor/PanelTables.h"

namespace pg::ui
{

namespace
{

// Component property holding the English tooltip, so that each language switch translates from the
// source text and not from an earlier translation.
const juce::Identifier tooltipProperty ("pgTooltipEnglish");
constexpr int modelCount = 6;

} // namespace

// Asks the components themselves; aboutShown is the separate flag that layout and painting go by.
bool PvmsPanel::isOverlayShown() const { return presetBrowser.isVisible() || aboutPanel.isVisible(); }

// Everything down to the overlay check goes on while the browser or the About panel is up; what
// follows it concerns the page underneath.
void PvmsPanel::timerCallback()
{
    refreshAudioOutputState();
    refreshStateRefusalNotice();
    presetBrowser.setModified (processor.isPresetModified());
    presetBrowser.setPreviewState (processor.isAuditionPlaying(), processor.getAuditionProgress());

    forEachKnob ([] (DornKnob& knob)
    {
        // Hidden knobs are skipped on the tick; refreshLanguage() refreshes them all, hidden or
        // not.
        if (knob.isVisible())
            knob.refreshText();
    });

    refreshKeySwitchTexts (false);
    refreshFromParameters();
    refreshWoundCaptions();

    const int allocation = (int) parameter (param::allocationMode);

    if (allocation != lastAllocationMode)
    {
        // Stored here because resized() does not record this mode; without it each later tick
        // would lay out again.
        lastAllocationMode = allocation;
        layOut();
    }

    // No value is stored here or for the strum mode below: resized() records both while it lays
    // out the pages.
    if ((int) parameter (param::articulationMode) != lastArticulationMode)
        layOut();

    if (strumOn() != lastStrumMode)
        layOut();

    // Switch parameters are floats and count as on from 0.5 up, as with the wound strings below.
    performancePage->refreshReadouts (parameter (param::articulationEnabled) >= 0.5f);

    fretboard.cancelGestureIfReleased();
    coveringWindows.refresh();

    // A full-size overlay covers the page: repainting the page would repaint
    // the overlay over it too. The browser repaints its own changes.
    if (isOverlayShown())
        return;

    // The fretboard and the plot repaint what changed in them; the rest of
    // the page is repainted when something it paints has changed; controls
    // repaint themselves.
    fretboard.refresh();
    stringPage->getEnvelopePlot().refresh();
    const auto painted = readPaintedValues();

    // While an overlay is up lastPainted is left alone, so a change made in that time is still
    // found, and painted, on the first tick after it closes.
    if (! (painted == lastPainted))
    {
        lastPainted = painted;
        repaint();
    }
}

void PvmsPanel::refreshAudioOutputState()
{
    const bool stopped = ! processor.isPreparedToPlay();
    // Inside a host the notice stays hidden even when playback is not prepared.
    audioOutputNotice.setVisible (stopped && processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone);

    // Only processed blocks move a preview on: without them it would show as playing for ever.
    if (stopped && processor.isAuditionPlaying())
        processor.stopAudition();
}

// A refusal is known by its serial, and 0 stands for none, so a refusal needs a nonzero serial to
// be shown. If box 3 is open when refusal 4 arrives, box 3 is deleted, the shown serial drops to
// 0, and 4 is stored once its own box is open.
void PvmsPanel::refreshStateRefusalNotice()
{
    const auto refusal = processor.getStateRefusal();
    const int serial = refusal.has_value() ? refusal->serial : 0;

    if (serial == shownRefusalSerial)
        return;

    // The box told of a refusal that no longer stands.
    delete refusalAlert.getComponent();
    // Left at 0 if the method returns just below, so that a refusal arriving before the panel is
    // on the screen is tried again on the next tick.
    shownRefusalSerial = 0;

    // A box opened before the panel is on the screen would be placed nowhere near it.
    if (! refusal.has_value() || ! isShowing())
        return;

    const bool standalone = processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    auto message = lookAndFeel.translate (standalone ? savedStateRefused : hostStateRefused) + "\n"
                   + lookAndFeel.translate (refusal->reason);
    // A default-constructed File means that no copy was kept, and the message then ends with the
    // reason.
    if (refusal->keptCopy != juce::File())
        message << "\n\n" << lookAndFeel.translate (refusedCopyKept) << "\n" << refusal->keptCopy.getFullPathName();

    // However the user closes the box, the refusal has been seen; a box that
    // goes with the panel (the window was closed) is shown again by the next.
    juce::Component::SafePointer<PvmsPanel> safe (this);
    refusalAlert = openAlert (lookAndFeel.translate (standalone ? savedStateTitle : hostStateTitle), message,
                              [safe, serial] (int)
                              {
                                  // Passes on the serial this box was opened for, not that of
                                  // whichever refusal stands when the box closes.
                                  if (safe != nullptr)
                                      safe->processor.dismissStateRefusal (serial);
                              });
    shownRefusalSerial = serial;
}

// Gathers the values whose change makes a tick repaint the page. A value that is painted but
// missing here would stay stale until something else caused a repaint.
PvmsPanel::PaintedValues PvmsPanel::readPaintedValues() const
{
    PaintedValues v;
    v.presetIndex = processor.currentPresetIndex.load();
    v.modified = processor.isPresetModified();
    v.presetName = processor.getCurrentPresetName();
    v.cabinetName = processor.getCabinetName();
    v.blend = parameter (param::pickupBlend);
    v.split = parameter (param::articulationSplit);
    v.strum = strumOn();
    v.keySwitchWord = processor.keySwitches.getWord();
    v.allocation = (int) parameter (param::allocationMode);
    v.range = (int) parameter (param::guitarRange);
    v.articulation = (int) parameter (param::articulationMode);
    v.polyphony = (int) parameter (param::polyphony);
    v.language = lookAndFeel.getLanguage();

    // The meters are painted on the Output section only.
    if (currentTab == fxCabTab && fxSection == outputSection)
    {
        // Kept as the printed text, so a change too small to show causes no repaint: peaks of
        // 0.500 and 0.501 both read -6.0 dB.
        v.peak = peakText (processor.peakLevel.load());
        v.voices = processor.liveVoiceCount.load();
    }

    return v;
}

// Compares the guitar's parameters with those last seen. If one differs, it stores them all,
// refreshes what depends on them and repaints; otherwise it returns early, which makes it cheap
// enough for each tick and for the click handlers.
void PvmsPanel::refreshFromParameters()
{
    const int n = stringCount();
    const int range = (int) parameter (param::guitarRange);
    const int fretless = (int) parameter (param::fretless);
    const float gaugeLow = parameter (param::gaugeLow), gaugeHigh = parameter (param::gaugeHigh);
    const float scaleLength = parameter (param::scaleLength);
    const int model = (int) parameter (param::guitarModel);

    // Ahead of the comparison, so the page gets the profile on each call, changed or not.
    basicPage->showProfile (range, model);

    // One bit per string, so a single comparison covers them all: strings 0 and 2 wound give 1 + 4
    // = 5. The loop relies on the wound parameters standing in a row from wound0.
    int woundMask = 0;
    for (int i = 0; i < maxStrings; ++i)
        if (parameter ((param::Index) (param::wound0 + i)) >= 0.5f)
            woundMask |= 1 << i;

    // Exact float comparison is right here: the question is whether a parameter has moved since it
    // was stored, not whether two computed results agree.
    if (n == lastStringCount && range == lastGuitarRange && fretless == lastFretless && woundMask == lastWoundMask
        && model == lastGuitarModel && gaugeLow == lastGaugeLow && gaugeHigh == lastGaugeHigh
        && scaleLength == lastScaleLength)
        return;

    // Must be taken before lastStringCount is overwritten, or it would always be false.
    const bool countChanged = n != lastStringCount;
    lastStringCount = n;
    lastGuitarRange = range;
    lastFretless = fretless;
    lastWoundMask = woundMask;
    lastGuitarModel = model;
    lastGaugeLow = gaugeLow;
    lastGaugeHigh = gaugeHigh;
    lastScaleLength = scaleLength;

    // A gesture in progress began on the old strings, so it ends before they change.
    fretboard.cancelGesture();
    refreshWoundCaptions();

    if (countChanged)
        layOut();

    repaint();
}

void PvmsPanel::refreshWoundCaptions() { stringPage->refreshWoundCaptions (stringCount()); }

void PvmsPanel::refreshKeySwitchTexts (bool includeFocused) { performancePage->refreshKeySwitchTexts (includeFocused); }

void PvmsPanel::refreshLanguage()
{
    for (auto& [box, items] : registeredChoices)
    {
        // Clearing the box loses its selection, so the id is kept and set again below. Both steps
        // send no notification; otherwise a language switch would look like a choice by the user.
        // Ids start at 1 because JUCE takes 0 as nothing selected.
        const int selected = box->getSelectedId();
        box->clear (juce::dontSendNotification);

        // Every item is added, translated or not: the attachment maps item index to value.
        for (int k = 0; k < items.size(); ++k)
            box->addItem (lookAndFeel.translate (items[k]), k + 1);

        box->setSelectedId (selected, juce::dontSendNotification);
        // Makes the combo box build its label anew, which is why the tooltips are translated after
        // this loop.
        box->lookAndFeelChanged();
    }

    forEachKnob ([] (DornKnob& knob) { knob.refreshText(); });

    retranslateTooltips (*this);
    refreshWoundCaptions();
    stringPage->getEnvelopePlot().refreshCaption();
    performancePage->refreshAllReadouts();

    aboutPanel.refreshTexts();
    repaint();
}

// Walks the component tree and sets each tooltip from its stored English text. The first text
// captured is the one that counts: code that later sets another English tooltip must also update
// the property, or the next language switch brings the old one back.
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
        // A tooltip with the marker is its own text plus a shared ending. The part before the
        // marker is translated alone, then the ending is added from doubleClickText and, where the
        // units marker occurs, unitsText. Any other wording after the marker is dropped.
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
    // The fretboard has other bounds on the basic tab, so a gesture must end before layOut() moves
    // it.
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
    // Needed when refreshFromParameters() finds nothing changed and returns before it reaches the
    // captions.
    refreshWoundCaptions();
}

// The pickup type is not among the values refreshFromParameters() compares, so the fretboard is
// refreshed directly.
void PvmsPanel::onPickupTypeChanged()
{
    fretboard.cancelGesture();
    fretboard.refresh();
}

void PvmsPanel::onGuitarModelChanged()
{
    // A negative answer means no model was chosen, and the processor keeps the one it has.
    if (const int model = basicPage->chosenGuitarModel(); model >= 0)
        processor.selectGuitarModel (model);

    refreshFromParameters();
}

void PvmsPanel::onGuitarTypeChanged()
{
    if (const int range = basicPage->chosenGuitarRange(); range >= 0)
        processor.selectGuitarRange (range);

    refreshFromParameters();
}

void PvmsPanel::onNextModelClicked()
{
    const int model = (int) parameter (param::guitarModel);
    // Wraps at the end: from model 5, (5 + 1) % 6 gives 0.
    processor.selectGuitarModel ((model + 1) % modelCount);
    refreshFromParameters();
}

void PvmsPanel::onPreviousModelClicked()
{
    const int model = (int) parameter (param::guitarModel);
    // Adding modelCount keeps the left side from going negative, as C++ would give -1 % 6 = -1.
    // From model 0, (0 + 6 - 1) % 6 gives 5.
    processor.selectGuitarModel ((model + modelCount - 1) % modelCount);
    refreshFromParameters();
}

//==============================================================================
void PvmsPanel::onNewSeedClicked() { performancePage->drawNewSeed(); }

void PvmsPanel::onSeedCommitted() { performancePage->commitSeed(); }

// Drops what was typed by showing the parameter's current value again.
void PvmsPanel::onSeedEscape() { performancePage->showSeed ((int) parameter (param::seed), true); }

void PvmsPanel::onSeedParameterChanged (float value) { performancePage->showSeed ((int) value, false); }

void PvmsPanel::onKeySwitchCommitted (int slot) { performancePage->commitKeySwitch (slot); }

void PvmsPanel::onKeySwitchEscape() { refreshKeySwitchTexts (true); }

//==============================================================================
void PvmsPanel::onFactoryPresetClicked()
{
    fretboard.cancelGesture();
    processor.stopAudition();

    // The button is a toggle. With the browser up it goes through onClose and returns before a new
    // snapshot is taken, which would replace the state from before the browser was opened.
    if (presetBrowser.isVisible())
    {
        if (presetBrowser.onClose)
            presetBrowser.onClose();
        return;
    }

    // Taken before the browser shows, because selecting a preset in it changes the sound at once.
    processor.getStateInformation (stateSnapshot);
    presetBrowser.show (processor.currentPresetIndex.load(), processor.getCurrentPresetName());
    presetBrowser.toFront (true);
    repaint();
}

// Applies the preset at once but keeps the snapshot, so closing the browser can still undo it.
void PvmsPanel::onBrowserSelect (int program)
{
    processor.stopAudition();
    processor.applyFactoryPreset (program);
    repaint();
}

void PvmsPanel::onBrowserPreview (int program)
{
    if (processor.isAuditionPlaying())
    {
        processor.stopAudition();
        return;
    }

    // The program already loaded is not applied again, so the preview plays the current sound with
    // any edits made to it.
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

    // Program -1 is a confirm without a selection: the current sound stays.
    if (program >= 0 && program != processor.currentPresetIndex.load())
        processor.applyFactoryPreset (program);

    // The choice is now final, so the state from before the browser was opened is given up.
    stateSnapshot.reset();
    presetBrowser.hide();
    layOut();
    repaint();
}

void PvmsPanel::onBrowserClosed()
{
    processor.stopAudition();

    // An empty snapshot means there is nothing to go back to, and the current state stays.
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
    // Set before layOut(), since resized() reads it to hide the pages and tabs.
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

// The argument is unused: texts are translated through lookAndFeel, which must already hold the
// new language when this runs.
void PvmsPanel::onAboutLanguageChanged (UiLanguage) { refreshLanguage(); }

} // namespace pg::ui
