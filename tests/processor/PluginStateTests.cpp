/*
 * Checks that the whole instrument survives saving and restoring, and that a state which cannot be
 * used changes nothing. State travels as a host block through setStateInformation or as a tree
 * through applyStateTree, and comparing saved blocks byte for byte shows whether anything moved.
 * The preset baseline travels with it and is what isPresetModified compares against, so it matters
 * whether an edit comes before or after a preset is applied. Trees for older versions are built by
 * hand from a full tree with properties changed or taken out.
 */
#include "StateTestSupport.h"

#include <gtest/gtest.h>

using namespace pg;
using pg::test::fullTree;
using pg::test::makeImpulseWav;
using pg::test::setStored;
using pg::test::stateOf;
using pg::test::stateTreeOf;

namespace
{
// Applies the preset first, because that sets the baseline, and then edits parameters, key
// switches and cabinet so that each differs from it. It returns void because ASSERT_TRUE needs
// that; a failed assertion leaves only this helper, not the calling test.
void editInstrument (PvmsProcessor& p)
{
    p.applyFactoryPreset (8);
    p.setParameterValue ("brightness", 0.31f);
    p.setParameterValue ("delayMs", 777.0f);
    p.setParameterValue ("seed", 123.0f);
    p.keySwitches.setKeySwitch (0, 33);
    p.keySwitches.setKeySwitch (7, 12);
    ASSERT_TRUE (p.loadCabinetData (makeImpulseWav(), "Small Room").wasOk());
}

bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b) { return a == b; }
} // namespace

TEST (PluginState, BlockLayoutAndTree)
{
    PvmsProcessor p;
    editInstrument (p);
    const auto block = stateOf (p);
    // The frame takes nine bytes: four of magic number, four of length and a closing zero.
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    // These four bytes are 0x21324356 with the low byte first, the mark JUCE puts before XML in a
    // binary state.
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto tree = stateTreeOf (p);
    EXPECT_EQ (tree.getType().toString(), "PVMS_STATE");
    EXPECT_EQ ((int) tree.getProperty ("version"), 11);
    EXPECT_EQ (tree.getProperty ("cabinetName").toString(), "Small Room");
    EXPECT_EQ (tree.getProperty ("cabinetData").toString(), p.getCabinetData().toBase64Encoding());
    EXPECT_EQ ((int) tree.getProperty ("presetIndex"), 8);
    EXPECT_EQ (tree.getProperty ("presetName").toString(), "MM / Slap & Pop");
    EXPECT_EQ ((int) tree.getProperty ("keySwitch0"), 33);
    EXPECT_EQ ((int) tree.getProperty ("keySwitch7"), 12);

    // One child per parameter, then the baseline as the last child.
    ASSERT_EQ (tree.getNumChildren(), numParameters + 1);
    const auto baseline = tree.getChild (numParameters);
    EXPECT_EQ (baseline.getType().toString(), "PRESET_BASELINE");
    // The baseline holds the parameters, eight key switches and the cabinet hash as properties, in
    // that order.
    EXPECT_EQ (baseline.getNumProperties(), numParameters + 8 + 1);
    EXPECT_EQ (baseline.getPropertyName (0).toString(), "decay");
    EXPECT_EQ (baseline.getPropertyName (numParameters).toString(), "keySwitch0");
    // The baseline is the preset as applied, before the edits.
    EXPECT_FLOAT_EQ ((float) (double) baseline.getProperty ("brightness"), 0.76f);
    // Slot 0 was set to 33 after the preset, so the baseline still has the preset's 0.
    EXPECT_EQ ((int) baseline.getProperty ("keySwitch0"), 0);
}

TEST (PluginState, FreshProcessorHoldsTheFirstPresetUnmodified)
{
    PvmsProcessor p;
    // A new processor stands as if preset 0 had just been applied, baseline included, so a single
    // edit is enough to make it modified.
    EXPECT_EQ (p.currentPresetIndex.load(), 0);
    EXPECT_EQ (p.getCurrentPresetName(), "S / Clean Steel");
    EXPECT_FALSE (p.isPresetModified());
    p.setParameterValue ("decay", 5.0f);
    EXPECT_TRUE (p.isPresetModified());
}

TEST (PluginState, SaveAndRestoreGiveTheSameInstrument)
{
    PvmsProcessor p;
    editInstrument (p);
    ASSERT_TRUE (p.isPresetModified());
    const auto saved = stateOf (p);

    PvmsProcessor q;
    // Cleared first so that the flag checked further down can only come from the restore.
    q.resetRequested.store (false);
    q.startAudition();
    q.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FALSE (q.isAuditionPlaying()); // a restore stops the audition

    for (const auto* id : ParameterIds)
        EXPECT_EQ (q.getParameterValue (id), p.getParameterValue (id)) << id;
    EXPECT_EQ (q.keySwitches.getWord(), p.keySwitches.getWord());
    EXPECT_TRUE (q.getCabinetData() == p.getCabinetData());
    EXPECT_EQ (q.getCabinetName(), "Small Room");
    EXPECT_EQ (q.currentPresetIndex.load(), 8);
    EXPECT_EQ (q.getCurrentPresetName(), "MM / Slap & Pop");
    // The saved baseline came along. Had the restore taken a fresh one from the restored values,
    // the edits would no longer show.
    EXPECT_TRUE (q.isPresetModified());
    EXPECT_TRUE (q.resetRequested.load());

    // Saving again gives the very same block, baseline included.
    EXPECT_TRUE (sameBytes (stateOf (q), saved));

    // An unmodified preset stays unmodified.
    PvmsProcessor r;
    r.applyFactoryPreset (3);
    const auto clean = stateOf (r);
    PvmsProcessor s;
    s.setStateInformation (clean.getData(), (int) clean.getSize());
    EXPECT_FALSE (s.isPresetModified());
    EXPECT_EQ (s.currentPresetIndex.load(), 3);
}

TEST (PluginState, RefusedTreesChangeNothing)
{
    PvmsProcessor source;
    editInstrument (source);
    const auto good = stateTreeOf (source);

    // Copies of a ValueTree share their data, so each helper works on createCopy; otherwise one
    // case would spoil the good tree for the next.
    auto without = [&good] (const juce::String& id) {
        auto t = good.createCopy();
        t.removeChild (t.getChildWithProperty ("id", id), nullptr);
        return t;
    };
    auto withProperty = [&good] (const char* name, const juce::var& v) {
        auto t = good.createCopy();
        t.setProperty (name, v, nullptr);
        return t;
    };
    auto withValue = [&good] (const char* id, const juce::var& v) {
        auto t = good.createCopy();
        setStored (t, id, v);
        return t;
    };
    auto minusProperty = [&good] (const char* name) {
        auto t = good.createCopy();
        t.removeProperty (name, nullptr);
        return t;
    };

    const char* unsupported = "Unsupported state version.";
    const char* invalid = "Missing, unknown or invalid parameter data.";
    // JUCE's text form of a memory block is its byte count, a dot and then six bits per character.
    // The cabinet cases below play on that: three bytes need four characters, so "3.gI" is too
    // short for its count.
    const char* badCabinet = "Invalid embedded cabinet IR.";

    // A tree's type is fixed when it is made, so the contents are copied into a new one. The type
    // is matched with case, and the lower-case name is refused.
    juce::ValueTree lowerType ("pvms_state");
    lowerType.copyPropertiesAndChildrenFrom (good, nullptr);
    auto duplicated = good.createCopy();
    // The added child is a copy because a tree can have only one parent. The parameter then
    // appears twice, which is refused even though both values agree.
    duplicated.appendChild (good.getChild (0).createCopy(), nullptr);
    // A version 7 state must bring its cabinet, whereas version 6 is given the default one.
    auto v7NoCabinet = withProperty ("version", 7);
    v7NoCabinet.removeProperty ("cabinetData", nullptr);

    // Each tree departs from the good one in a single respect, and the message tells which check
    // refused it. Note 33 fails for keySwitch1 because editInstrument gave it to keySwitch0. The
    // count 8388609 is one byte over 8 MiB, and its 11184812 characters match that count exactly,
    // so only the size can be at fault.
    const std::pair<juce::ValueTree, const char*> cases[] = {
        { withProperty ("version", 12), unsupported },
        { withProperty ("version", -1), unsupported },
        { withProperty ("version", "99"), unsupported },
        { without ("decay"), invalid },
        { minusProperty ("keySwitch3"), invalid },
        { withValue ("bogus", 1), invalid },
        { duplicated, invalid },
        { lowerType, invalid },
        { withValue ("decay", "nan"), invalid },
        { withValue ("guitarModel", "2.5"), invalid },
        { withProperty ("keySwitch1", 33), invalid },
        { withProperty ("keySwitch1", 40), invalid },
        { v7NoCabinet, badCabinet },
        { minusProperty ("cabinetData"), badCabinet },
        { minusProperty ("cabinetName"), badCabinet },
        { withProperty ("cabinetName", 5), badCabinet },
        { withProperty ("cabinetData", "-1."), badCabinet },
        { withProperty ("cabinetData", "99999999999."), badCabinet },
        { withProperty ("cabinetData", "2000000000."), badCabinet },
        { withProperty ("cabinetData", "8388609." + juce::String::repeatedString ("A", 11184812)), badCabinet },
        { withProperty ("cabinetData", "3.gI"), badCabinet },            // shorter than its count
        { withProperty ("cabinetData", "3.gI1X!"), badCabinet },         // longer, and not of the alphabet
        { withProperty ("cabinetData", "+3.gI1X"), badCabinet },
        { withProperty ("cabinetData", "abc"), badCabinet },
        // Bytes that decode but are no impulse response: the cabinet's own message.
        { withProperty ("cabinetData", juce::MemoryBlock ("not a wave file", 15).toBase64Encoding()),
          "Cannot decode the WAV or AIFF impulse response." },
        { withProperty ("cabinetData", "0."), "IR must be a WAV or AIFF file of at most 8 MiB." },
    };

    // The target differs from the source in preset and decay, so a partly applied tree would show
    // in its saved block.
    PvmsProcessor target;
    editInstrument (target);
    target.applyFactoryPreset (12);
    target.setParameterValue ("decay", 9.0f);
    const auto before = stateOf (target);

    for (const auto& [tree, message] : cases)
    {
        const auto result = target.applyStateTree (tree);
        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), message);
        // Checked after each case, since a later comparison could not tell which tree left a
        // trace.
        EXPECT_TRUE (sameBytes (stateOf (target), before)) << message;
    }
    EXPECT_TRUE (target.isPresetModified());
    // The unaltered tree is accepted by the same target, so the refusals above came from the
    // alterations and not from the target's condition.
    EXPECT_TRUE (target.applyStateTree (good).wasOk());
}

TEST (PluginState, HostBlocksThatCannotBeReadChangeNothing)
{
    PvmsProcessor p;
    p.applyFactoryPreset (4);
    const auto before = stateOf (p);

    // Builds the same frame as a real state block, with the length counting the XML without its
    // closing zero, so that only the XML itself can be the reason for a refusal.
    auto blockFor = [] (const juce::String& xml) {
        juce::MemoryBlock b;
        juce::MemoryOutputStream out (b, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) xml.getNumBytesAsUTF8());
        out << xml;
        out.writeByte (0);
        return b;
    };

    PvmsProcessor source;
    source.applyFactoryPreset (9);
    // A complete, usable state except for the case of its root name.
    auto lowerRoot = stateTreeOf (source).createXml();
    lowerRoot->setTagName ("pvms_state");

    // With 200000 open elements, code that recursed once per level could run out of stack, so such
    // depth has to be turned away and not followed.
    const auto deep = "<PVMS_STATE version=\"11\">" + juce::String::repeatedString ("<a>", 200000);
    // A "<" inside an attribute: the parser gives up on the attribute and then reads
    // the rest as ever deeper elements.
    const auto nestedInAttribute = "<PVMS_STATE version=\"11\"><PARAM id=\"decay\" value=\"1.0"
                                 + juce::String::repeatedString ("<a b=\"1\">", 200000) + "\"/></PVMS_STATE>";
    const juce::String blocks[] = {
        nestedInAttribute,
        "<OTHER version=\"11\"/>",
        lowerRoot->toString(),
        "<!DOCTYPE PVMS_STATE [<!ENTITY a \"aaaaaaaaaa\">]><PVMS_STATE version=\"&a;\"/>",
        deep,
        "<PVMS_STATE version=\"11\"",
        "not xml at all",
    };
    for (const auto& xml : blocks)
    {
        const auto b = blockFor (xml);
        p.setStateInformation (b.getData(), (int) b.getSize());
        EXPECT_TRUE (sameBytes (stateOf (p), before)) << xml.substring (0, 60);
    }

    // This block would move the processor from preset 4 to 9, so a call that wrongly took it would
    // be seen.
    const auto good = stateOf (source);
    p.setStateInformation (nullptr, (int) good.getSize());
    p.setStateInformation (good.getData(), 0);
    p.setStateInformation (good.getData(), -5);
    juce::MemoryBlock wrongMagic (good);
    // The first byte should be 0x56; everything behind it stays valid.
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    p.setStateInformation (wrongMagic.getData(), (int) wrongMagic.getSize());
    juce::MemoryBlock oversized (good);
    // One byte over 16 MiB. The added bytes are zeros behind the XML, whose stored length is
    // unchanged, so only the total size speaks against the block.
    oversized.setSize (16 * 1024 * 1024 + 1, true);
    p.setStateInformation (oversized.getData(), (int) oversized.getSize());
    EXPECT_TRUE (sameBytes (stateOf (p), before));

    // The same block within the size limit is applied.
    oversized.setSize (16 * 1024 * 1024, true);
    p.setStateInformation (oversized.getData(), (int) oversized.getSize());
    EXPECT_EQ (p.currentPresetIndex.load(), 9);
}

TEST (PluginState, PresetIndexAndNameFromTheStoredTree)
{
    PvmsProcessor source;
    const auto good = stateTreeOf (source);
    PvmsProcessor p;

    struct Case { juce::var index; juce::var name; int expectedIndex; juce::String expectedName; };
    // Index 40 is brought down to 18 and -7 up to -1, which also stands for a missing index. An
    // empty or missing name becomes "Custom / Restored", and one of 300 characters is cut to 256.
    const Case cases[] = {
        { 40, "Lead", 18, "Lead" },
        { -7, "", -1, "Custom / Restored" },
        { juce::var(), juce::var(), -1, "Custom / Restored" },
        { 5, juce::String::repeatedString ("x", 300), 5, juce::String::repeatedString ("x", 256) },
    };
    for (const auto& c : cases)
    {
        auto t = good.createCopy();
        // Both are removed first, so a void value in a case means that the property is absent and
        // not that it is empty.
        t.removeProperty ("presetIndex", nullptr);
        t.removeProperty ("presetName", nullptr);
        if (! c.index.isVoid())
            t.setProperty ("presetIndex", c.index, nullptr);
        if (! c.name.isVoid())
            t.setProperty ("presetName", c.name, nullptr);
        ASSERT_TRUE (p.applyStateTree (t).wasOk());
        EXPECT_EQ (p.currentPresetIndex.load(), c.expectedIndex);
        EXPECT_EQ (p.getCurrentPresetName(), c.expectedName);
        // The host is never told -1; it gets program 0 instead.
        EXPECT_EQ (p.getCurrentProgram(), std::max (0, c.expectedIndex));
    }
}

TEST (PluginState, OldStatesTakeTheDefaultCabinet)
{
    PvmsProcessor fresh;
    PvmsProcessor p;
    // Loaded first so that going back to the default cabinet is a visible change.
    ASSERT_TRUE (p.loadCabinetData (makeImpulseWav(), "Custom").wasOk());

    auto v6 = fullTree (fresh, 6);
    v6.setProperty ("cabinetName", "Ignored", nullptr);
    // From version 7 on this text would make the state fail. Version 6 does not look at it, so the
    // tree is accepted.
    v6.setProperty ("cabinetData", "-1.", nullptr);
    ASSERT_TRUE (p.applyStateTree (v6).wasOk());
    EXPECT_EQ (p.getCabinetName(), fresh.getCabinetName());
    EXPECT_TRUE (p.getCabinetData() == fresh.getCabinetData());
    EXPECT_EQ (p.currentPresetIndex.load(), -1);
    EXPECT_FALSE (p.isPresetModified());
}

TEST (PluginState, StateWithoutVersionIsReadAsTheOldestVersion)
{
    PvmsProcessor p;
    ASSERT_TRUE (p.loadCabinetData (makeImpulseWav(), "Custom").wasOk());
    // Holds two parameters and no version. Such a state may be incomplete, and the rest is filled
    // in.
    juce::ValueTree t ("PVMS_STATE");
    setStored (t, "decay", "3");
    setStored (t, "guitarRange", "2");
    t.setProperty ("presetName", "Old song", nullptr);
    ASSERT_TRUE (p.applyStateTree (t).wasOk());
    EXPECT_FLOAT_EQ (p.getParameterValue ("decay"), 3.0f);
    EXPECT_EQ (p.getParameterValue ("guitarRange"), 2.0f);
    // None of these were stored: the scale length comes out as 34, and the key switches as 24 to
    // 29 in the first six slots with 6 and 7 after them.
    EXPECT_FLOAT_EQ (p.getParameterValue ("scaleLength"), 34.0f);
    EXPECT_EQ (p.keySwitches.getKeySwitches(), (KeySwitchSet::Notes { 24, 25, 26, 27, 28, 29, 6, 7 }));
    EXPECT_EQ (p.getCabinetName(), "Test Cabinet 1x12");
    EXPECT_EQ (p.getCurrentPresetName(), "Old song");
    EXPECT_FALSE (p.isPresetModified());
}

TEST (PresetBaseline, ToleranceIsRelativeAndAbsolute)
{
    // Near zero the allowance lies between 0.000009 and 0.00002, but at 1000 it covers 0.0002 and
    // not 0.001, so it grows with the value. A fixed allowance alone would take float rounding of
    // large values for edits, and a relative one alone would do so close to zero.
    EXPECT_FALSE (PresetBaseline::valueDiffers (1000.0002f, 1000.0f));
    EXPECT_TRUE (PresetBaseline::valueDiffers (1000.001f, 1000.0f));
    EXPECT_TRUE (PresetBaseline::valueDiffers (0.00002f, 0.0f));
    EXPECT_FALSE (PresetBaseline::valueDiffers (0.000009f, 0.0f));
    EXPECT_FALSE (PresetBaseline::valueDiffers (-4.8f, -4.8f));
}

TEST (PresetBaseline, ParameterKeySwitchAndCabinetChangesCountAsModified)
{
    PvmsProcessor p;
    p.applyFactoryPreset (0);
    EXPECT_FALSE (p.isPresetModified());

    p.setParameterValue ("brightness", 0.71f);
    EXPECT_TRUE (p.isPresetModified());
    // Modified is worked out by comparison and is no flag that sticks: going back to the preset's
    // 0.7 ends it. The same holds for key switch 2, whose preset note is 2.
    p.setParameterValue ("brightness", 0.7f);
    EXPECT_FALSE (p.isPresetModified());

    p.keySwitches.setKeySwitch (2, 20);
    EXPECT_TRUE (p.isPresetModified());
    p.keySwitches.setKeySwitch (2, 2);
    EXPECT_FALSE (p.isPresetModified());

    ASSERT_TRUE (p.loadCabinetData (makeImpulseWav(), "Other").wasOk());
    EXPECT_TRUE (p.isPresetModified());
    // Makes the present state, new cabinet included, the one to compare against, so the instrument
    // counts as unmodified without a value having changed.
    p.capturePresetBaseline();
    EXPECT_FALSE (p.isPresetModified());
}

TEST (PresetBaseline, StoredBaselineThatCannotBeReadEqualsTheRestoredState)
{
    PvmsProcessor source;
    source.applyFactoryPreset (2);
    source.setParameterValue ("decay", 11.0f);
    auto tree = stateTreeOf (source);
    // This handle shares its data with the tree, so the changes made through it below are changes
    // to the tree that gets applied.
    auto baseline = tree.getChildWithName ("PRESET_BASELINE");
    baseline.setProperty ("brightness", 1.5, nullptr); // outside its range

    PvmsProcessor p;
    ASSERT_TRUE (p.applyStateTree (tree).wasOk());
    // One value out of range discards the stored baseline values as a whole. The restored state,
    // with decay at 11, takes their place, so the edit made in the source no longer counts.
    EXPECT_FALSE (p.isPresetModified());

    // Its cabinet hash still applies.
    baseline.setProperty ("cabinetHash", "0:elsewhere", nullptr);
    ASSERT_TRUE (p.applyStateTree (tree).wasOk());
    EXPECT_TRUE (p.isPresetModified());
}

TEST (PresetBaseline, StoredBaselineOfOlderVersionsIsCompleted)
{
    PvmsProcessor fresh;
    ParameterBounds bounds;
    {
        // The bounds as the processor reads them, through a round trip of its own tree.
        const auto t = fresh.normaliseParameterTree (fullTree (fresh, 11), true);
        ASSERT_TRUE (t.isValid());
    }

    // Builds a stored baseline by hand from the fresh processor's values, leaving out the
    // parameters named. Key switches run from 10 to 17 and the hash is a marker, so the checks
    // below can tell what was read from the baseline and what was filled in.
    auto storedFor = [&] (std::initializer_list<const char*> without) {
        auto t = fresh.normaliseParameterTree (fullTree (fresh, 11), true);
        juce::ValueTree b ("PRESET_BASELINE");
        for (const auto* id : ParameterIds)
        {
            bool skip = false;
            // Compared through juce::String, since two equal C strings need not have the same
            // address.
            for (const auto* w : without)
                skip = skip || juce::String (w) == id;
            if (! skip)
                b.setProperty (id, juce::String (fresh.getParameterValue (id)), nullptr);
        }
        for (int k = 0; k < 8; ++k)
            b.setProperty ("keySwitch" + juce::String (k), k + 10, nullptr);
        b.setProperty ("cabinetHash", "1:stored", nullptr);
        return b;
    };

    // Makes a full state of the given version with the fresh processor's cabinet and appends the
    // baseline to it. A tree can have only one parent, so each call needs a baseline of its own.
    auto stateWith = [&] (int version, const juce::ValueTree& stored, std::initializer_list<std::pair<const char*, double>> values) {
        auto t = fullTree (fresh, version);
        for (const auto& [id, v] : values)
            setStored (t, id, v);
        t.setProperty ("cabinetName", fresh.getCabinetName(), nullptr);
        t.setProperty ("cabinetData", fresh.getCabinetData().toBase64Encoding(), nullptr);
        t.appendChild (stored, nullptr);
        return t;
    };

    // Version 8 without the pickup types and calibration: they follow the stored profile.
    {
        // Relies on the order of ParameterIds: the IDs from pickupTypeBridge to the end are the
        // ones taken out of the version 8 baseline.
        std::vector<const char*> later (ParameterIds.begin() + param::pickupTypeBridge, ParameterIds.end());
        auto stored = storedFor ({});
        for (const auto* id : later)
            stored.removeProperty (id, nullptr);
        // The baseline's own model is what the filled-in values follow, so it is set here as well
        // as in the state.
        stored.setProperty ("guitarModel", "2", nullptr);
        PvmsProcessor p;
        ASSERT_TRUE (p.applyStateTree (stateWith (8, stored, { { "guitarModel", 2 } })).wasOk());
        const auto b = stateTreeOf (p).getChildWithName ("PRESET_BASELINE");
        EXPECT_FLOAT_EQ ((float) (double) b.getProperty ("materialLossAnchor"), 9.0f);
        EXPECT_EQ ((double) b.getProperty ("pickupTypeNeck"), 2.0);
        // The default is On for a new instrument, but a baseline that lacks this parameter is
        // completed with Off. strumDynamics, just below, gets its usual default of 0.5.
        EXPECT_EQ ((double) b.getProperty ("ordinaryPassiveContact"), 0.0);
        EXPECT_EQ ((double) b.getProperty ("strumDynamics"), 0.5);
        EXPECT_EQ ((int) b.getProperty ("keySwitch3"), 13);
        EXPECT_EQ (b.getProperty ("cabinetHash").toString(), "1:stored");
        // The marker hash was kept and does not match the restored cabinet, which by itself is
        // enough to count as modified.
        EXPECT_TRUE (p.isPresetModified());
    }

    // Version 5: gauges from the stored gauge set, a baritone read as standard,
    // the slots 6 and 7 and the parameters from the guitar type on may be lacking,
    // and the cabinet hash is not taken from states that hold no cabinet.
    {
        auto stored = storedFor ({ "gaugeLow", "gaugeHigh", "scaleLength", "wound3", "keySwitch6", "keySwitch7" });
        stored.removeProperty ("keySwitch6", nullptr);
        stored.removeProperty ("keySwitch7", nullptr);
        // The two gauges are missing and must come from this set, which gives 0.042 and 0.009.
        // Their usual defaults belong to the 10 - 46 set, so a plain default would be noticed.
        stored.setProperty ("gaugeSet", "0", nullptr);
        stored.setProperty ("guitarRange", "1", nullptr);
        PvmsProcessor p;
        ASSERT_TRUE (p.applyStateTree (stateWith (5, stored, {})).wasOk());
        const auto b = stateTreeOf (p).getChildWithName ("PRESET_BASELINE");
        EXPECT_FLOAT_EQ ((float) (double) b.getProperty ("gaugeLow"), 0.042f);
        EXPECT_FLOAT_EQ ((float) (double) b.getProperty ("gaugeHigh"), 0.009f);
        EXPECT_FLOAT_EQ ((float) (double) b.getProperty ("scaleLength"), 25.5f);
        EXPECT_EQ ((double) b.getProperty ("guitarRange"), 0.0);
        EXPECT_EQ ((int) b.getProperty ("keySwitch0"), 10);
        // Slots that the baseline lacks are taken from the restored state, while slot 0 keeps its
        // stored 10.
        EXPECT_EQ ((int) b.getProperty ("keySwitch6"), (int) stateTreeOf (p).getProperty ("keySwitch6"));
        // The marker "1:stored" is passed over for version 5, and the hash of the cabinet now in
        // use takes its place.
        EXPECT_EQ (b.getProperty ("cabinetHash").toString(), p.getCabinetHash());
    }
}
