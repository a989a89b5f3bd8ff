/*
 * Checks what factory presets and guitar profiles write into the processor's parameters and what
 * the host hears meanwhile. Most tests call the processor directly and then compare values, index
 * and name, while GestureWatcher records the listener calls made in between. The last tests use
 * the host's program interface, where the write is deferred: setCurrentProgram notes the program,
 * and its values arrive when the message loop turns or the state is saved. Those tests turn the
 * loop or save before they compare values.
 */
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace pg;

namespace
{
// Counts gestures and checks that every parameter change the host hears comes inside one.
struct GestureWatcher : juce::AudioProcessorListener
{
    // Depth of open gestures by parameter index. Looking up a missing index creates it at 0, so a
    // parameter without a gesture counts as closed.
    std::map<int, int> open;
    int begun = 0, ended = 0, changes = 0, outsideGesture = 0, programChanges = 0, nonParameterChanges = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        ++changes;
        // The depth is looked up for this parameter alone, so a change made inside another
        // parameter's gesture still counts as outside.
        if (open[index] <= 0)
            ++outsideGesture;
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++open[index]; ++begun; }
    // An end without a begin takes the depth to -1, which the check above still treats as closed.
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { --open[index]; ++ended; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override
    {
        // One report can carry several flags, so each is counted on its own.
        programChanges += d.programChanged ? 1 : 0;
        nonParameterChanges += d.nonParameterStateChanged ? 1 : 0;
    }
};

// Keyed by id, so two processors can be compared over the whole parameter set with one exact ==.
std::map<juce::String, float> valuesOf (const PvmsProcessor& p)
{
    std::map<juce::String, float> v;
    for (const auto* id : ParameterIds)
        v[id] = p.getParameterValue (id);
    return v;
}

float value (const PvmsProcessor& p, const char* id) { return p.getParameterValue (id); }
} // namespace

TEST (FactoryPresets, NamesAreThePrograms)
{
    PvmsProcessor p;
    const auto names = PvmsProcessor::getFactoryPresetNames();
    // Fatal, because the indices and the loop below presume 19 names.
    ASSERT_EQ (names.size(), 19);
    EXPECT_EQ (names[0], "S / Clean Steel");
    EXPECT_EQ (names[8], "MM / Slap & Pop");
    EXPECT_EQ (names[18], "Baritone / Wide Strums");
    EXPECT_EQ (p.getNumPrograms(), 19);
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ (p.getProgramName (i), names[i]);
    // Out-of-range programs go to the nearer end: -2 to 0 and 40 to 18.
    EXPECT_EQ (p.getProgramName (-2), names[0]);
    EXPECT_EQ (p.getProgramName (40), names[18]);
}

TEST (FactoryPresets, EveryPresetIsCleanKeepsKeySwitchesAndTellsTheHost)
{
    PvmsProcessor p;
    GestureWatcher watcher;
    p.addListener (&watcher);
    p.keySwitches.setKeySwitch (1, 30);
    // Read once after the change; none of the 19 presets may alter it.
    const auto word = p.keySwitches.getWord();

    for (int i = 0; i < 19; ++i)
    {
        // modDepth is moved off its default and the reset flag cleared in every round, so the
        // checks below cannot pass on what the previous preset left behind.
        p.setParameterValue ("modDepth", 0.9f);
        p.resetRequested.store (false);
        // Cleared after setParameterValue, so only calls made by the preset are counted. Assigning
        // keeps the object's address, so it stays registered as the listener.
        watcher = GestureWatcher();
        p.applyFactoryPreset (i);
        EXPECT_FALSE (p.isPresetModified()) << i;
        EXPECT_EQ (p.keySwitches.getWord(), word) << i;
        EXPECT_EQ (p.currentPresetIndex.load(), i);
        EXPECT_EQ (p.getCurrentProgram(), i);
        EXPECT_EQ (p.getCurrentPresetName(), PvmsProcessor::getFactoryPresetNames()[i]);
        EXPECT_TRUE (p.resetRequested.load());
        EXPECT_FLOAT_EQ (value (p, "modDepth"), 0.5f) << i; // every preset starts from the defaults
        // A lower bound, so a preset may open more than one gesture for a parameter. What must
        // match exactly is the number begun and ended.
        EXPECT_GE (watcher.begun, numParameters) << i;
        EXPECT_EQ (watcher.begun, watcher.ended) << i;
        EXPECT_EQ (watcher.outsideGesture, 0) << i;
        EXPECT_GE (watcher.programChanges, 1) << i;
    }
    p.removeListener (&watcher);
}

TEST (FactoryPresets, IndicesAreClamped)
{
    PvmsProcessor fresh, p, q;
    // Gives preset 0 something to put back. -3 is clamped to 0, and that preset equals a new
    // processor in every parameter and in its cabinet name.
    p.setParameterValue ("decay", 13.0f);
    p.applyFactoryPreset (-3);
    EXPECT_EQ (valuesOf (p), valuesOf (fresh));
    EXPECT_EQ (p.currentPresetIndex.load(), 0);
    EXPECT_EQ (p.getCurrentPresetName(), "S / Clean Steel");
    EXPECT_EQ (p.getCabinetName(), fresh.getCabinetName());
    EXPECT_FALSE (p.isPresetModified());

    // 25 is past the last index, so it has to give the same values as 18 applied directly.
    p.applyFactoryPreset (25);
    q.applyFactoryPreset (18);
    EXPECT_EQ (valuesOf (p), valuesOf (q));
    EXPECT_EQ (p.currentPresetIndex.load(), 18);
}

TEST (FactoryPresets, ValuesFollowTypeValuesCalibrationAndTail)
{
    PvmsProcessor p;

    // The presets are applied in turn to one processor. That works because each starts from the
    // defaults, so nothing of preset 7 is left when 9 is checked.
    p.applyFactoryPreset (7);
    EXPECT_FLOAT_EQ (value (p, "decay"), 20.0f); // 22 is clamped
    EXPECT_EQ (value (p, "guitarModel"), 4.0f);
    EXPECT_EQ (value (p, "guitarRange"), 2.0f);
    EXPECT_EQ (value (p, "stringCount"), 4.0f);
    EXPECT_NEAR (value (p, "pluckMin"), 0.35f, 1e-6);
    EXPECT_NEAR (value (p, "pluckMax"), 0.39f, 1e-6);
    EXPECT_EQ (value (p, "pickupTypeBridge"), 4.0f);
    EXPECT_EQ (value (p, "pickupTypeNeck"), 4.0f);
    // The tolerance is wider for large values: floats near 294 are about 0.00003 apart, so 1e-6
    // would be finer than the type can hold.
    EXPECT_NEAR (value (p, "terminationHz1"), 294.0f, 1e-3);
    EXPECT_NEAR (value (p, "directLossSquare"), 0.55f, 1e-6);

    p.applyFactoryPreset (9);
    EXPECT_EQ (value (p, "stringCount"), 5.0f);
    // All eight switches are on although the preset has five strings, so those beyond the string
    // count have a defined value too.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (p.getParameterValue ("wound" + juce::String (i)), 1.0f) << i;
    EXPECT_EQ (value (p, "guitarModel"), 5.0f);
    EXPECT_NEAR (value (p, "gaugeLow"), 0.13f, 1e-6);
    EXPECT_NEAR (value (p, "gaugeHigh"), 0.045f, 1e-6);
    EXPECT_FLOAT_EQ (value (p, "scaleLength"), 34.0f);
    EXPECT_EQ (value (p, "pickupTypeBridge"), 5.0f);
    EXPECT_EQ (value (p, "pickupTypeNeck"), 5.0f); // no profile selection, so the neck stays on

    p.applyFactoryPreset (3);
    // The same loss anchor that selectGuitarModel (2) sets in the profile tests.
    EXPECT_FLOAT_EQ (value (p, "materialLossAnchor"), 9.0f);
    EXPECT_NEAR (value (p, "terminationMobility1"), 0.024f, 1e-6);
    EXPECT_EQ (value (p, "ordinaryPassiveContact"), 0.0f);
    EXPECT_FLOAT_EQ (value (p, "ordinaryContactStiffness"), 12000.0f);
    EXPECT_NEAR (value (p, "ordinaryContactResistance"), 0.16f, 1e-6);
    EXPECT_FLOAT_EQ (value (p, "ordinaryContactCycles"), 1000.0f);
    EXPECT_NEAR (value (p, "ordinaryContactSeconds"), 0.35f, 1e-6);
    EXPECT_EQ (value (p, "pickupTypeBridge"), 2.0f);
    EXPECT_EQ (value (p, "pickupTypeNeck"), 2.0f);
    EXPECT_NEAR (value (p, "scaleLength"), 24.75f, 1e-5);
    EXPECT_NEAR (value (p, "gaugeHigh"), 0.012f, 1e-6);
    EXPECT_FLOAT_EQ (value (p, "decay"), 18.0f);
    EXPECT_EQ (value (p, "guitarRange"), 0.0f);

    p.applyFactoryPreset (6);
    // This is also the loss anchor that selectGuitarRange (2) gives, so preset and profile agree
    // on it.
    EXPECT_FLOAT_EQ (value (p, "materialLossAnchor"), 17.0f);
    EXPECT_NEAR (value (p, "terminationHz1"), 124.0f, 1e-3);
    EXPECT_NEAR (value (p, "terminationQ1"), 6.0f, 1e-5);
    EXPECT_NEAR (value (p, "terminationMobility1"), 0.0032f, 1e-6);
    EXPECT_NEAR (value (p, "terminationMobility2"), 0.0024f, 1e-6);
    EXPECT_FLOAT_EQ (value (p, "terminationNutOnly"), 1.0f);
    EXPECT_NEAR (value (p, "bendingLossPlain"), 0.004f, 1e-6);
    EXPECT_NEAR (value (p, "bendingLossWound"), 0.004f, 1e-6);
    EXPECT_EQ (value (p, "bendingGaugeScale"), 0.0f);
    EXPECT_NEAR (value (p, "ordinaryContactSeconds"), 0.18f, 1e-6);
    EXPECT_EQ (value (p, "pickupTypeBridge"), 3.0f);
    EXPECT_EQ (value (p, "pickupTypeNeck"), 3.0f);

    p.applyFactoryPreset (11);
    EXPECT_EQ (value (p, "guitarRange"), 1.0f);
    EXPECT_FLOAT_EQ (value (p, "scaleLength"), 27.0f);
    // Below the limit of 20 that preset 7 runs into, so the value is not clamped.
    EXPECT_NEAR (value (p, "decay"), 5.5f, 1e-5);
}

TEST (FactoryPresets, SlapPresetsDifferOnlyInTheirTail)
{
    // Two processors keep both presets readable at once, which the comparison of all parameters
    // below needs.
    PvmsProcessor a, b;
    a.applyFactoryPreset (14);
    b.applyFactoryPreset (15);

    EXPECT_EQ (value (a, "pickupTypeBridge"), 0.0f);
    EXPECT_EQ (value (a, "pickupTypeNeck"), 0.0f);
    EXPECT_EQ (value (a, "guitarModel"), 4.0f);
    EXPECT_FLOAT_EQ (value (a, "decay"), 20.0f);
    EXPECT_EQ (value (a, "variation"), 0.0f);
    EXPECT_NEAR (value (a, "pluckMin"), 0.139f, 1e-6);
    EXPECT_NEAR (value (a, "pluckMax"), 0.139f, 1e-6);
    EXPECT_NEAR (value (a, "pickup"), 0.081f, 1e-6);
    EXPECT_NEAR (value (a, "pickupNeck"), 0.174f, 1e-6);
    EXPECT_FLOAT_EQ (value (a, "outputDb"), -6.0f);
    EXPECT_EQ (value (a, "slapVelocity"), 90.0f);

    EXPECT_EQ (value (b, "stringCharacter"), 1.0f);
    EXPECT_FLOAT_EQ (value (b, "decay"), 12.0f);
    EXPECT_NEAR (value (b, "release"), 0.07f, 1e-6);
    EXPECT_EQ (value (b, "seed"), 1.0f);
    EXPECT_NEAR (value (b, "variation"), 0.13f, 1e-6);
    // The range is spread evenly around the single point of the other preset: 0.139 - 0.002 =
    // 0.137 and 0.139 + 0.002 = 0.141.
    EXPECT_NEAR (value (b, "pluckMin"), 0.137f, 1e-6);
    EXPECT_NEAR (value (b, "pluckMax"), 0.141f, 1e-6);

    // Comparing whole sets works both ways: an unexpected difference fails, and so does an
    // expected one that has disappeared. The values are compared without tolerance.
    std::set<juce::String> differing;
    for (const auto* id : ParameterIds)
        if (a.getParameterValue (id) != b.getParameterValue (id))
            differing.insert (id);
    EXPECT_EQ (differing, (std::set<juce::String> { "stringCharacter", "decay", "release", "seed", "variation", "pluckMin",
                                                    "pluckMax" }));
}

TEST (InstrumentProfiles, ModelsKeepBaritoneAndSetTheirPickups)
{
    PvmsProcessor p;
    p.applyFactoryPreset (6); // bass
    GestureWatcher watcher;
    // Added after the preset was applied, so the preset's own reports are not counted.
    p.addListener (&watcher);
    // Gives the model change a running audition to stop.
    p.startAudition();
    p.selectGuitarModel (1);
    p.removeListener (&watcher);
    EXPECT_FALSE (p.isAuditionPlaying());
    EXPECT_EQ (watcher.outsideGesture, 0);
    // To the host a profile choice is a single edit of non-parameter state. It is no program
    // change, because the program stays 6.
    EXPECT_EQ (watcher.nonParameterChanges, 1);
    EXPECT_EQ (watcher.programChanges, 0);

    EXPECT_EQ (value (p, "guitarModel"), 1.0f);
    // Model 1 cannot keep the bass range that preset 6 set, so the range goes to 0 and the
    // six-string values come with it.
    EXPECT_EQ (value (p, "guitarRange"), 0.0f);
    EXPECT_EQ (value (p, "stringCount"), 6.0f);
    EXPECT_FLOAT_EQ (value (p, "scaleLength"), 25.5f);
    EXPECT_NEAR (value (p, "gaugeLow"), 0.046f, 1e-6);
    EXPECT_NEAR (value (p, "gaugeHigh"), 0.01f, 1e-6);
    // Strings count from the thickest, so the lowest three of six are wound and the rest are
    // plain.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (p.getParameterValue ("wound" + juce::String (i)), i < 3 ? 1.0f : 0.0f) << i;
    EXPECT_NEAR (value (p, "stiffness"), 0.13f, 1e-6);
    EXPECT_NEAR (value (p, "pickup"), 0.08f, 1e-6);
    EXPECT_NEAR (value (p, "pickupBlend"), 0.35f, 1e-6);
    EXPECT_EQ (value (p, "pickupTypeBridge"), 1.0f);
    EXPECT_EQ (value (p, "pickupTypeNeck"), 1.0f);
    // The profile change does not move the baseline, index or name.
    EXPECT_TRUE (p.isPresetModified());
    EXPECT_EQ (p.currentPresetIndex.load(), 6);
    EXPECT_EQ (p.getCurrentPresetName(), "P / Fingered Bass");

    // Unlike the bass range, range 1 survives the choice of another guitar model: the scale stays
    // at 27 and does not return to 25.5.
    p.selectGuitarRange (1);
    p.selectGuitarModel (2);
    EXPECT_EQ (value (p, "guitarRange"), 1.0f);
    EXPECT_FLOAT_EQ (value (p, "scaleLength"), 27.0f);
    EXPECT_NEAR (value (p, "gaugeLow"), 0.068f, 1e-6);
    EXPECT_NEAR (value (p, "gaugeHigh"), 0.014f, 1e-6);
    EXPECT_FLOAT_EQ (value (p, "materialLossAnchor"), 9.0f);

    // 9 is clamped to the last model, 5, which brings the bass range and four strings with it.
    // Only those four strings are marked wound here, whereas selectGuitarRange (2) marks all
    // eight.
    p.selectGuitarModel (9);
    EXPECT_EQ (value (p, "guitarModel"), 5.0f);
    EXPECT_EQ (value (p, "guitarRange"), 2.0f);
    EXPECT_EQ (value (p, "stringCount"), 4.0f);
    EXPECT_EQ (value (p, "pickupTypeBridge"), 5.0f);
    // Choosing the model as a profile gives the neck type 6, while preset 9, with the same model,
    // leaves it at 5.
    EXPECT_EQ (value (p, "pickupTypeNeck"), 6.0f);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (p.getParameterValue ("wound" + juce::String (i)), i < 4 ? 1.0f : 0.0f) << i;

    // Here too the way in matters: chosen directly, model 3 gives neck type 6, but reached through
    // the bass range it gives 3.
    p.selectGuitarModel (3);
    EXPECT_EQ (value (p, "pickupTypeNeck"), 6.0f);
    EXPECT_NEAR (value (p, "pickup"), 0.17f, 1e-6);
    // -4 is clamped to model 0, which again takes the range from 2 back to 0.
    p.selectGuitarModel (-4);
    EXPECT_EQ (value (p, "guitarModel"), 0.0f);
    EXPECT_EQ (value (p, "guitarRange"), 0.0f);
}

TEST (InstrumentProfiles, GuitarTypesSetStringsAndCalibration)
{
    PvmsProcessor p;
    // Set by hand to show that choosing a range does not write it, whereas choosing a model does.
    p.setParameterValue ("pickup", 0.2f);
    // Cleared so that a true value below can only come from the range selection.
    p.resetRequested.store (false);
    p.selectGuitarRange (2);
    EXPECT_TRUE (p.resetRequested.load());
    EXPECT_EQ (value (p, "stringCount"), 4.0f);
    EXPECT_FLOAT_EQ (value (p, "scaleLength"), 34.0f);
    EXPECT_NEAR (value (p, "gaugeLow"), 0.105f, 1e-6);
    EXPECT_NEAR (value (p, "gaugeHigh"), 0.045f, 1e-6);
    // A new processor does not start on a bass model, so range 2 has to move it to one as well.
    EXPECT_EQ (value (p, "guitarModel"), 3.0f);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (p.getParameterValue ("wound" + juce::String (i)), 1.0f) << i;
    EXPECT_EQ (value (p, "pickupTypeBridge"), 3.0f);
    EXPECT_EQ (value (p, "pickupTypeNeck"), 3.0f);
    EXPECT_FLOAT_EQ (value (p, "materialLossAnchor"), 17.0f);
    EXPECT_NEAR (value (p, "pickup"), 0.2f, 1e-6); // positions are left alone

    // 7 is clamped to 2. Leaving the bass range for 1 then takes the model from 3 back to 0 and
    // the loss anchor from 17 to 4.8.
    p.selectGuitarRange (7);
    EXPECT_EQ (value (p, "guitarRange"), 2.0f);
    p.selectGuitarRange (1);
    EXPECT_EQ (value (p, "guitarModel"), 0.0f);
    EXPECT_FLOAT_EQ (value (p, "scaleLength"), 27.0f);
    EXPECT_FLOAT_EQ (value (p, "materialLossAnchor"), 4.8f);
    EXPECT_EQ (value (p, "ordinaryPassiveContact"), 1.0f);
}

TEST (InstrumentProfiles, StringQueries)
{
    PvmsProcessor p;
    // MIDI notes of standard guitar tuning, from low E (40) to high E (64). Index 6 is past the
    // last string and gives -1, as a negative index does.
    const int expected[] = { 40, 45, 50, 55, 59, 64, -1 };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (p.getOpenStringNote (i), expected[i]) << i;
    EXPECT_EQ (p.getOpenStringNote (-1), -1);
    EXPECT_EQ (p.getStringCount(), 6);
    EXPECT_NEAR (p.getStringGauge (0), 0.046f, 1e-6);
    EXPECT_NEAR (p.getStringGauge (5), 0.01f, 1e-6);
    // Gauges clamp the index where notes answer -1, so 99 gives the thinnest string.
    EXPECT_NEAR (p.getStringGauge (99), 0.01f, 1e-6);
    // Gauges are spaced geometrically: string i of 6 has low * (high / low)^(i / 5). For string 1
    // the exponent is 1 / 5 = 0.2, which gives about 0.0339.
    EXPECT_NEAR (p.getStringGauge (1), 0.046f * std::pow (0.01f / 0.046f, 0.2f), 1e-6);

    p.setParameterValue ("gaugeLow", 0.012f); // swapped: still thick to thin
    p.setParameterValue ("gaugeHigh", 0.05f);
    EXPECT_NEAR (p.getStringGauge (0), 0.05f, 1e-6);
    EXPECT_NEAR (p.getStringGauge (5), 0.012f, 1e-6);

    // With one string, i / (count - 1) would be 0 / 0, so this case needs its own answer: the
    // thicker end.
    p.setParameterValue ("stringCount", 1.0f);
    EXPECT_EQ (p.getStringCount(), 1);
    EXPECT_NEAR (p.getStringGauge (0), 0.05f, 1e-6);

    p.selectGuitarRange (2);
    // Bass tuning, from low E (28) to G (43) on the fourth string.
    EXPECT_EQ (p.getOpenStringNote (0), 28);
    EXPECT_EQ (p.getOpenStringNote (3), 43);
}

namespace juce
{
// Declared by hand to reach a function inside JUCE's event module; the signature has to match the
// definition there, or the program will not link.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
// One turn of the message loop: everything already posted is delivered.
void turnMessageLoop()
{
    // With true the call returns false on an empty queue instead of waiting, and that ends the
    // loop. The cap of 1000 keeps messages that post further messages from holding the test for
    // ever.
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
}

juce::MemoryBlock stateOf (PvmsProcessor& p)
{
    juce::MemoryBlock block;
    // A program that is still waiting to be written is part of what this saves; the last test
    // depends on that.
    p.getStateInformation (block);
    return block;
}
} // namespace

// The host's program call writes nothing while it runs and tells the host
// nothing; the program is written once the message loop turns, without the
// program-changed report (the host made the change), and edits the host makes
// straight after it are kept over it.
TEST (FactoryPresets, HostProgramIsWrittenAfterTheCallAndKeepsLaterEdits)
{
    PvmsProcessor p;
    GestureWatcher watcher;
    p.addListener (&watcher);

    p.setCurrentProgram (6);
    EXPECT_EQ (watcher.changes, 0);
    // The number answers at once, although no value has been written and the name below is still
    // the old one.
    EXPECT_EQ (p.getCurrentProgram(), 6);
    // The deferred write has to put the rest of program 6 around this edit, so brightness stays at
    // 0.85 and the preset counts as modified.
    p.setParameterValue ("brightness", 0.85f); // the host's edit, before the loop has turned
    // Cleared after the edit, so only what the deferred write reports is counted.
    watcher = GestureWatcher();

    EXPECT_NE (p.getCurrentPresetName(), "P / Fingered Bass");
    turnMessageLoop();
    EXPECT_EQ (p.getCurrentPresetName(), "P / Fingered Bass");
    EXPECT_EQ (value (p, "guitarRange"), 2.0f);
    EXPECT_FLOAT_EQ (value (p, "decay"), 17.0f);
    EXPECT_FLOAT_EQ (value (p, "brightness"), 0.85f);
    EXPECT_TRUE (p.isPresetModified());
    EXPECT_EQ (watcher.programChanges, 0);
    EXPECT_EQ (watcher.nonParameterChanges, 0);
    EXPECT_EQ (watcher.outsideGesture, 0);

    // Asked again for the program that is current: nothing is written.
    watcher = GestureWatcher();
    // Program 6 is still current although it has been edited, so writing it again would undo the
    // edit.
    p.setCurrentProgram (6);
    turnMessageLoop();
    EXPECT_EQ (watcher.changes, 0);
    EXPECT_FLOAT_EQ (value (p, "brightness"), 0.85f);
    p.removeListener (&watcher);
}

// Whatever order the host uses within one turn of the message loop, the state
// restored or saved last is what the instrument holds.
TEST (FactoryPresets, HostProgramAndStateInOneTurn)
{
    PvmsProcessor saved;
    saved.applyFactoryPreset (13);
    // One edit on top of preset 13, so that restoring the state can be told apart from just
    // selecting that program.
    saved.setParameterValue ("brightness", 0.3f);
    const auto state = stateOf (saved);

    {
        // Program then state: the state wins, and the program never arrives.
        PvmsProcessor p;
        p.setCurrentProgram (6);
        p.setStateInformation (state.getData(), (int) state.getSize());
        // Gives the earlier request its chance to arrive; the values must still be the restored
        // ones.
        turnMessageLoop();
        EXPECT_EQ (valuesOf (p), valuesOf (saved));
        EXPECT_EQ (p.getCurrentProgram(), 13);
    }
    {
        // Program then a save: the saved state holds the program.
        PvmsProcessor p, reference;
        // applyFactoryPreset writes at once, so the reference needs no turn of the loop.
        reference.applyFactoryPreset (6);
        p.setCurrentProgram (6);
        PvmsProcessor reopened;
        // Saved without turning the loop first. If the save did not take in the waiting program,
        // the block would hold the defaults and the comparison below would fail.
        const auto block = stateOf (p);
        reopened.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (valuesOf (reopened), valuesOf (reference));
        EXPECT_EQ (reopened.getCurrentPresetName(), "P / Fingered Bass");
    }
}
