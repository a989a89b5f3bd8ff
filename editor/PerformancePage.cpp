/*
 * Builds, places and paints the controls of a two-part editor tab, and turns typed seeds and
 * key-switch notes into values in the range the processor is given. The constructor makes the
 * controls through the PageBuilder and points their handlers at the panel, so the panel decides
 * when the commit and refresh methods here run. layOut() picks what is visible, and paint() draws
 * the captions and note names around those controls, so both need the same sub-tab, string count
 * and strum state. On closing, the panel calls disconnectHandlers() first and detach() later.
 */
#include "editor/PerformancePage.h"

#include "editor/EditorPalette.h"
#include "editor/EditorText.h"
#include "editor/PvmsPanel.h"
#include "engine/common/Articulation.h"
#include "engine/common/StringLayout.h"
#include "engine/common/StringTuning.h"

namespace pg::ui
{

namespace
{

// Six characters are just enough for maxSeed. Three characters still admit numbers such as 999, so
// commitKeySwitch() has to clamp.
constexpr int seedMaxLength = 6, keySwitchMaxLength = 3;
constexpr int maxSeed = 999999;
constexpr float dimmedAlpha = 0.45f;
constexpr float smallText = 12.0f, largeText = 18.0f;
// The juce::uint8 type matters: it selects the withAlpha() overload that counts 0 .. 255, so 0x66
// is 102 / 255, or 40 % opacity. The float overload expects 0 .. 1.
constexpr juce::uint8 takenAlpha = 0x66;
// The technique keys, whose grid entries are greyed when a string slot's key switch takes them.
constexpr int firstTechniqueNote = 8, lastTechniqueNote = 17, numTechniques = 10;

// The playing sub-page's knobs: the knob table index, the centre x and the top y.
struct KnobPlace
{
    int index, centre, top;
};

// Two rows share the same three centres, all left of the dividing line that paintPlaying() draws
// at x = 622.
const KnobPlace playingKnobs[] { { 8, 110, 343 }, { 10, 300, 343 }, { 11, 490, 343 },
                                 { 4, 110, 486 }, { 5, 300, 486 },  { 6, 490, 486 } };

// The leading decimal integer of a text, 0 when it has none.
int leadingInteger (const juce::String& text)
{
    // Only leading blanks are skipped, so " 12ab" gives 12, while "-5" and "ab" have no leading
    // digit and give 0. The cap is applied before the cast, so a ten-digit number such as
    // 9999999999 becomes 1000000000 instead of overflowing an int.
    const auto digits = text.trimStart().initialSectionContainingOnly ("0123456789");
    return digits.isEmpty() ? 0 : (int) juce::jmin ((juce::int64) 1000000000, digits.getLargeIntValue());
}

} // namespace

// The builder is used only during construction, but the handlers keep a reference to the panel,
// which must therefore outlive the page. The panel's own pointer to this page is still null until
// the constructor returns, so nothing here may set off a handler that reaches back through it.
PerformancePage::PerformancePage (PageBuilder& builder, PvmsPanel& panel)
    : processor (builder.getProcessor()), style (builder.getLook())
{
    for (const auto& k : playingKnobs)
        knobs.push_back (builder.addKnob (k.index, k.centre, k.top));

    for (int i = 0; i < numPerformanceSubTabs; ++i)
    {
        auto& tab = performanceTabs[(size_t) i];
        tab = builder.makeSectionTab (performanceTabTexts[(size_t) i]);
        tab->setComponentID ("pg-performance-section-" + juce::String (i));
        tab->onClick = [&panel, i] { panel.onPerformanceSubTabClicked (i); };
        builder.addChild (*tab, Stacking::performanceTabs);
    }

    strumTimeReadout = builder.makeStrumTimeReadout (false);
    strumDynamicsReadout = builder.makeStrumDynamicsReadout (false);

    for (int i = 0; i < (int) keySwitchEditors.size(); ++i)
    {
        auto& keys = keySwitchEditors[(size_t) i];
        // The slots take the odd positions 1, 3, 5 and so on within their stacking level, which
        // leaves the even positions between them free.
        builder.addChild (keys, Stacking::stringSlots, 2 * i + 1);
        builder.setUpTextEditor (keys, "String slot " + juce::String (i + 1) + " keyswitch", keySwitchMaxLength,
                                 keySwitchTooltip);
        keys.setComponentID ("pg-keyswitch-" + juce::String (i));
        keys.setText (juce::String (processor.getKeySwitch (i)), juce::dontSendNotification);
        // Return and loss of focus lead to the same handler, so one edit may be committed twice.
        // That does no harm, as commitKeySwitch() leaves the stored note as the editor's text.
        keys.onReturnKey = [&panel, i] { panel.onKeySwitchCommitted (i); };
        keys.onFocusLost = [&panel, i] { panel.onKeySwitchCommitted (i); };
        keys.onEscapeKey = [&panel] { panel.onKeySwitchEscape(); };
    }

    builder.addToggle (seedLockToggle, seedLockToggleIndex, seedLockAttachment, true);

    builder.addChild (seedEditor, Stacking::seedEditor);
    builder.setUpTextEditor (seedEditor, "Random seed", seedMaxLength, seedTooltip);

    // Without the parameter the attachment stays null, which is why sendInitialSeed() and
    // setSeed() test it.
    if (auto* seed = processor.parameters.getParameter (parameterId (param::seed)))
    {
        // Creating the attachment does not call the callback. The first call comes from
        // sendInitialSeed() or from a later change of the parameter.
        seedAttachment = std::make_unique<juce::ParameterAttachment> (
            *seed, [&panel] (float value) { panel.onSeedParameterChanged (value); }, nullptr);
    }

    seedEditor.onReturnKey = [&panel] { panel.onSeedCommitted(); };
    seedEditor.onFocusLost = [&panel] { panel.onSeedCommitted(); };
    seedEditor.onEscapeKey = [&panel] { panel.onSeedEscape(); };

    builder.addChild (newSeedButton, Stacking::newSeed);
    newSeedButton.setName ("New seed");
    newSeedButton.setButtonText ("New seed");
    newSeedButton.onClick = [&panel] { panel.onNewSeedClicked(); };

    builder.addToggle (articulationToggle, articulationToggleIndex, articulationEnabledAttachment, false);

    builder.addChoice (articulationModeChoice, articulationModeBox);
    articulationModeAttachment = builder.attachChoice (articulationModeChoice, articulationModeBox);
    // Assigned after the attachment is made, so a selection set synchronously while attaching does
    // not reach the panel.
    articulationModeChoice.onChange = [&panel] { panel.onArticulationModeChanged(); };

    slapVelocityReadout = builder.addReadout (slapVelocityIndex);
    popVelocityReadout = builder.addReadout (popVelocityIndex);
    articulationSplitReadout = builder.addReadout (splitIndex);

    builder.addToggle (techniquesToggle, techniquesToggleIndex, techniqueEnabledAttachment, false);
}

// stringCount must lie in 1 .. maxStrings: it divides the content width and bounds the index into
// the editors. Visibility is settled for both sub-pages on each call, while bounds are set only
// for the sub-page being shown.
void PerformancePage::layOut (bool shown, int subTab, int stringCount, int articulationMode, bool strum)
{
    const bool playing = shown && subTab == playingSubTab;
    const bool keys = shown && subTab == keysSubTab;
    const bool keySplit = articulationMode == ArticulationMode::byKeySplit;

    for (auto* c : std::initializer_list<juce::Component*> { &seedEditor, &newSeedButton, &seedLockToggle,
                                                             &articulationToggle, &articulationModeChoice })
        c->setVisible (playing);

    techniquesToggle.setVisible (keys);
    // The split readout takes the place of the slap and pop pair at the same x and y, so the two
    // conditions must stay exact opposites.
    slapVelocityReadout->setVisible (playing && ! keySplit);
    popVelocityReadout->setVisible (playing && ! keySplit);
    articulationSplitReadout->setVisible (playing && keySplit);
    strumTimeReadout->setVisible (playing && strum);
    strumDynamicsReadout->setVisible (playing && strum);

    for (int i = 0; i < (int) keySwitchEditors.size(); ++i)
        keySwitchEditors[(size_t) i].setVisible (keys && i < stringCount);

    // The knobs belong to the playing sub-page alone. They are hidden first and placed again below
    // only when that sub-page shows.
    hideKnobs (knobs);

    // The sub-tabs have their places whatever the page.
    for (int i = 0; i < numPerformanceSubTabs; ++i)
    {
        performanceTabs[(size_t) i]->setVisible (shown);
        performanceTabs[(size_t) i]->setBounds (30 + 470 * i, 289, 470, 37);
        // The state is set without notification because this only mirrors subTab; it must not act
        // as a click.
        performanceTabs[(size_t) i]->setToggleState (i == subTab, juce::dontSendNotification);
    }

    if (playing)
    {
        placeKnobs (knobs, true);
        seedEditor.setBounds (668, 359, 272, 31);
        seedLockToggle.setBounds (668, 399, 155, 22);
        newSeedButton.setBounds (827, 395, 113, 31);
        articulationToggle.setBounds (668, 445, 272, 24);
        articulationModeChoice.setBounds (668, 477, 272, 31);
        slapVelocityReadout->setBounds (668, 525, 122, 51);
        popVelocityReadout->setBounds (818, 525, 122, 51);
        articulationSplitReadout->setBounds (668, 525, 140, 51);
        strumTimeReadout->setBounds (668, 577, 122, 47);
        strumDynamicsReadout->setBounds (818, 577, 122, 47);
    }
    else if (keys)
    {
        // The same column width is worked out in paintKeys(), so a change here needs one there to
        // keep the editors under their captions. Taking off 10 leaves the gap between neighbours.
        const float u = contentWidth / (float) stringCount;

        for (int i = 0; i < stringCount; ++i)
            keySwitchEditors[(size_t) i].setBounds (columnX (i, u), 399, juce::roundToInt (u - 10.0f), 32);

        techniquesToggle.setBounds (30, 475, 600, 24);
    }
}

void PerformancePage::paint (juce::Graphics& g, int subTab, int n, bool strum) const
{
    if (subTab == playingSubTab)
        paintPlaying (g, strum);
    else
        paintKeys (g, n);
}

void PerformancePage::paintPlaying (juce::Graphics& g, bool strum) const
{
    paintCaptions (g, style, PaintedPage::performance);
    g.setColour (lineColour);
    g.fillRect (622, 343, 1, 260);
    g.fillRect (656, 432, 284, 1);

    // The note name stands to the right of the split readout, which ends at x = 808, and is drawn
    // only in the mode where layOut() shows that readout.
    if ((int) currentValue (processor, param::articulationMode) == ArticulationMode::byKeySplit)
        drawUiText (g, style, noteName (juce::roundToInt (currentValue (processor, param::articulationSplit))),
                    { 824.0f, 540.0f, 116.0f, 20.0f }, smallText, brightColour, juce::Justification::centredRight);

    // This caption fills the strip that the two strum readouts occupy while strum is on, so the
    // strum flag must agree with the one given to layOut().
    if (! strum)
        drawUiText (g, style, "Slap / Pop", { 668.0f, 586.0f, 272.0f, 20.0f }, smallText, mutedColour,
                    juce::Justification::centredLeft);
}

void PerformancePage::paintKeys (juce::Graphics& g, int n) const
{
    const auto ui = [&g, this] (const juce::String& text, juce::Rectangle<float> area, float height, juce::Colour colour)
    { drawUiText (g, style, text, area, height, colour, juce::Justification::centredLeft); };

    paintCaptions (g, style, PaintedPage::keys);
    const float r = contentWidth / (float) n;
    const int range = (int) currentValue (processor, param::guitarRange);
    // A key switch takes a note from the techniques only in manual allocation. In the other modes
    // nothing is greyed, whatever the slots hold.
    const bool keyswitchMode = (int) currentValue (processor, param::allocationMode) == AllocationMode::manual;
    std::array<bool, numTechniques> taken {};

    for (int i = 0; i < n; ++i)
    {
        const float x = contentLeft + (float) i * r;
        const int keyNote = processor.getKeySwitch (i);
        // Strings are numbered downwards from the left: with n = 6, slot 0 is labelled 6 and slot
        // 5 is labelled 1.
        drawUiText (g, style, juce::String (n - i) + " / " + noteName (openStringNote (range, n, i)),
                    { x, 373.0f, r - 10.0f, 20.0f }, smallText, mutedColour, juce::Justification::centred);
        drawUiText (g, style, noteName (keyNote), { x, 438.0f, r - 10.0f, 20.0f }, smallText, brightColour,
                    juce::Justification::centred);

        // The range test keeps the index inside the array: note 10 marks entry 2, and note 20
        // marks none. Two slots with the same note simply mark the same entry.
        if (keyswitchMode && keyNote >= firstTechniqueNote && keyNote <= lastTechniqueNote)
            taken[(size_t) (keyNote - firstTechniqueNote)] = true;
    }

    const auto grey = mutedColour.withAlpha (takenAlpha);

    for (int l = 0; l < numTechniques; ++l)
    {
        // Five entries make a row. Entry 7, which is note 15, falls in column 2 of row 1, at
        // contentLeft + 376 and y = 560.
        const float o = contentLeft + 188.0f * (float) (l % 5), t = 515.0f + 45.0f * (float) (l / 5);
        const bool isTaken = taken[(size_t) l];
        ui (juce::String (l + firstTechniqueNote), { o, t, 26.0f, 30.0f }, largeText, isTaken ? grey : cyanColour);
        ui (techniqueNames[(size_t) l], { o + 31.0f, t, 151.0f, 30.0f }, smallText, isTaken ? grey : brightColour);
        g.setColour (lineColour);
        g.fillRect (juce::Rectangle<float> (o, (float) juce::roundToInt (t + 36.0f), 177.0f, 1.0f));
    }
}

// Calls the panel's seed handler at once with the parameter's current value.
void PerformancePage::sendInitialSeed()
{
    if (seedAttachment != nullptr)
        seedAttachment->sendInitialUpdate();
}

// Attachments refer to their controls and parameters, so they have to go while both still exist.
// Afterwards setSeed() changes only the editor's text.
void PerformancePage::detach()
{
    seedAttachment.reset();
    for (auto* a : { &seedLockAttachment, &articulationEnabledAttachment, &techniqueEnabledAttachment })
        a->reset();
    articulationModeAttachment.reset();
}

// Runs before the panel's destructor restores a saved state, so that the resulting change of the
// mode box, or an editor losing focus, no longer starts a commit or a layout.
void PerformancePage::disconnectHandlers()
{
    articulationModeChoice.onChange = nullptr;
    newSeedButton.onClick = nullptr;

    for (auto& keys : keySwitchEditors)
        keys.onFocusLost = keys.onReturnKey = keys.onEscapeKey = nullptr;

    seedEditor.onFocusLost = seedEditor.onReturnKey = seedEditor.onEscapeKey = nullptr;
}

void PerformancePage::refreshReadouts (bool articulationEnabled)
{
    if (strumTimeReadout->isVisible())
        strumTimeReadout->refreshValueText();
    strumDynamicsReadout->refreshValueText();

    // Only the opacity changes here; the dimmed controls are not disabled.
    const float alpha = articulationEnabled ? 1.0f : dimmedAlpha;

    for (auto* c : std::initializer_list<juce::Component*> { &articulationModeChoice, slapVelocityReadout.get(),
                                                             popVelocityReadout.get(), articulationSplitReadout.get() })
        c->setAlpha (alpha);

    for (auto* readout : { slapVelocityReadout.get(), popVelocityReadout.get(), articulationSplitReadout.get() })
        readout->refreshValueText();
}

// Unlike refreshReadouts(), this updates hidden readouts too and leaves the dimming alone.
void PerformancePage::refreshAllReadouts()
{
    for (auto* readout : { slapVelocityReadout.get(), popVelocityReadout.get(), articulationSplitReadout.get(),
                           strumTimeReadout.get(), strumDynamicsReadout.get() })
        readout->refreshValueText();
}

void PerformancePage::refreshKeySwitchTexts (bool includeFocused)
{
    for (int i = 0; i < (int) keySwitchEditors.size(); ++i)
    {
        auto& editor = keySwitchEditors[(size_t) i];

        // An editor with the focus may hold a half-typed number, which a refresh would wipe out.
        if (! includeFocused && editor.hasKeyboardFocus (true))
            continue;

        editor.setText (juce::String (processor.getKeySwitch (i)), juce::dontSendNotification);
    }
}

// An empty text commits note 0. The text is read back from the processor, so the editor shows what
// was stored and not what was typed. It is written here directly because after Return the editor
// may still have the focus, and the refresh below then skips it.
void PerformancePage::commitKeySwitch (int slot)
{
    auto& editor = keySwitchEditors[(size_t) slot];
    processor.setKeySwitch (slot, juce::jlimit (0, KeySwitchSet::maxNote, leadingInteger (editor.getText())));
    editor.setText (juce::String (processor.getKeySwitch (slot)), juce::dontSendNotification);
    refreshKeySwitchTexts (false);
}

// The complete gesture lets the host record the change as a single edit. The text is set
// separately because an unchanged value sends no callback: "007" typed over seed 7 must still turn
// into "7".
void PerformancePage::setSeed (int seed)
{
    if (seedAttachment != nullptr)
        seedAttachment->setValueAsCompleteGesture ((float) seed);

    seedEditor.setText (juce::String (seed), juce::dontSendNotification);
}

// Seeds start at 1, so an empty text, "0" or "abc" all commit 1.
void PerformancePage::commitSeed() { setSeed (juce::jlimit (1, maxSeed, leadingInteger (seedEditor.getText()))); }

// nextInt (maxSeed) yields 0 .. 999998, and adding 1 gives the same 1 .. 999999 range as a typed
// seed.
void PerformancePage::drawNewSeed() { setSeed (juce::Random::getSystemRandom().nextInt (maxSeed) + 1); }

// Writes only the text and never the parameter, so it can answer a parameter change without
// causing another.
void PerformancePage::showSeed (int seed, bool overwriteTyped)
{
    if (overwriteTyped || ! seedEditor.hasKeyboardFocus (true))
        seedEditor.setText (juce::String (seed), juce::dontSendNotification);
}

} // namespace pg::ui
