/*
 * Checks how a saved parameter tree is turned into a complete current one, or refused. A test
 * builds a tree from the fixture's processor, leaves out or overwrites some values and normalises
 * it; the result is either invalid or holds the full set of parameters and key switches. What may
 * be missing depends on the version, and a fill can depend on other stored values, such as the
 * instrument type and model. Strict mode fills nothing. The number reader is tested first, since
 * it decides which stored values count as numbers.
 */
#include "StateTestSupport.h"

#include <gtest/gtest.h>

using namespace pg;
using pg::test::childFor;
using pg::test::fullTree;
using pg::test::setStored;
using pg::test::storedValue;

TEST (ReadStrictNumber, AcceptsOnlyFiniteNumbersAndPlainDecimalText)
{
    struct Case { juce::var value; bool ok; double expected; };
    juce::MemoryBlock block ("ab", 2);
    // Text may have white space around it and a leading minus, but needs a digit on both sides of
    // a decimal point, so .5 and 1. fail. 1e999 has the right form and fails because it overflows
    // to infinity. A bool is refused although juce::var would convert it to 1.
    const Case cases[] = {
        { " 1.5 ", true, 1.5 }, { "-2.5e-3", true, -0.0025 }, { "1E3", true, 1000.0 }, { "\t42\n", true, 42.0 },
        { "0", true, 0.0 }, { "-0.125", true, -0.125 }, { 3, true, 3.0 }, { (juce::int64) 1 << 40, true, 1099511627776.0 },
        { 2.25, true, 2.25 },
        { "+1", false, 0 }, { "0x10", false, 0 }, { "1e999", false, 0 }, { "-1e999", false, 0 }, { "nan", false, 0 },
        { "NaN", false, 0 }, { "inf", false, 0 }, { "Infinity", false, 0 }, { "", false, 0 }, { "   ", false, 0 },
        { ".5", false, 0 }, { "1.", false, 0 }, { "1,5", false, 0 }, { "1.5x", false, 0 }, { "1 2", false, 0 },
        { "e5", false, 0 }, { "1e", false, 0 }, { "--1", false, 0 },
        { true, false, 0 }, { juce::var(), false, 0 }, { juce::var (juce::Array<juce::var> { 1 }), false, 0 },
        { juce::var (new juce::DynamicObject()), false, 0 }, { juce::var (block), false, 0 },
        { std::numeric_limits<double>::infinity(), false, 0 }, { std::numeric_limits<double>::quiet_NaN(), false, 0 },
    };
    for (const auto& c : cases)
    {
        double out = -99.0;
        EXPECT_EQ (readStrictNumber (c.value, out), c.ok) << c.value.toString();
        if (c.ok)
            EXPECT_DOUBLE_EQ (out, c.expected) << c.value.toString();
    }
}

// Google Test builds the fixture anew for each test, so p starts with its default values, and
// changes made in one test cannot reach the next.
class Migration : public ::testing::Test
{
protected:
    // With strict set, a missing parameter or key switch makes the tree invalid whatever its
    // version; without it the rules for the stored version may fill the gap.
    juce::ValueTree normalise (const juce::ValueTree& t, bool strict = false) const { return p.normaliseParameterTree (t, strict); }

    static void expectComplete (const juce::ValueTree& out)
    {
        ASSERT_TRUE (out.isValid());
        EXPECT_EQ (out.getType().toString(), "PVMS_STATE");
        EXPECT_EQ ((int) out.getProperty ("version"), 11);
        int params = 0;
        for (const auto& c : out)
            params += c.hasType ("PARAM") ? 1 : 0;
        // The checks work together: a PARAM count and a child count that both equal numParameters
        // rule out foreign children, and with every id found there is no room for a duplicate.
        EXPECT_EQ (params, numParameters);
        EXPECT_EQ (out.getNumChildren(), numParameters);
        for (const auto* id : ParameterIds)
            EXPECT_TRUE (childFor (out, id).isValid()) << id;
        for (int k = 0; k < 8; ++k)
            EXPECT_TRUE (out.hasProperty ("keySwitch" + juce::String (k)));
    }

    static std::array<int, 8> keySwitchesOf (const juce::ValueTree& out)
    {
        std::array<int, 8> notes {};
        for (int k = 0; k < 8; ++k)
            notes[(size_t) k] = (int) out.getProperty ("keySwitch" + juce::String (k));
        return notes;
    }

    PvmsProcessor p;
};

TEST_F (Migration, CurrentTreePassesStrictlyUnchanged)
{
    auto in = fullTree (p, 11);
    in.appendChild (juce::ValueTree ("PRESET_BASELINE"), nullptr);
    in.appendChild (juce::ValueTree ("SOMETHING_ELSE"), nullptr);
    const auto out = normalise (in, true);
    expectComplete (out);
    for (const auto* id : ParameterIds)
        EXPECT_EQ ((float) storedValue (out, id), p.getParameterValue (id)) << id;
    EXPECT_EQ (keySwitchesOf (out), (std::array<int, 8> { 0, 1, 2, 3, 4, 5, 6, 7 }));
}

TEST_F (Migration, StrictTreeLackingAnythingIsInvalid)
{
    EXPECT_FALSE (normalise (fullTree (p, 11, { "brightness" }), true).isValid());
    EXPECT_FALSE (normalise (fullTree (p, 11, { "strumDynamics" }), true).isValid());
    auto noSwitch = fullTree (p, 11);
    noSwitch.removeProperty ("keySwitch3", nullptr);
    EXPECT_FALSE (normalise (noSwitch, true).isValid());

    // Strict mode also holds for an older version number.
    EXPECT_FALSE (normalise (fullTree (p, 3, { "brightness" }), true).isValid());
}

TEST_F (Migration, Version10MayLackOnlyStrumDynamics)
{
    const auto out = normalise (fullTree (p, 10, { "strumDynamics" }));
    expectComplete (out);
    EXPECT_DOUBLE_EQ (storedValue (out, "strumDynamics"), 0.5);
    EXPECT_FALSE (normalise (fullTree (p, 10, { "stringCharacter" })).isValid());
    // An allowed gap does not excuse another one: with decay missing too, the tree is refused as a
    // whole.
    EXPECT_FALSE (normalise (fullTree (p, 10, { "strumDynamics", "decay" })).isValid());
}

TEST_F (Migration, WrongTypeIdsAndValuesMakeTheWholeTreeInvalid)
{
    auto lowerType = fullTree (p, 11);
    juce::ValueTree renamed ("pvms_state");
    // Copying all properties and children leaves the lower-case type name as the sole difference,
    // so the type match has to be case-sensitive.
    renamed.copyPropertiesAndChildrenFrom (lowerType, nullptr);
    EXPECT_FALSE (normalise (renamed, true).isValid());
    EXPECT_FALSE (normalise (juce::ValueTree(), false).isValid());

    auto unknown = fullTree (p, 11);
    setStored (unknown, "decayTime", 1.0);
    EXPECT_FALSE (normalise (unknown, true).isValid());

    auto twice = fullTree (p, 11);
    juce::ValueTree again ("PARAM");
    again.setProperty ("id", "decay", nullptr).setProperty ("value", 4.8, nullptr);
    twice.appendChild (again, nullptr);
    EXPECT_FALSE (normalise (twice, true).isValid());

    struct Case { const char* id; juce::var value; bool ok; double expected; };
    // The range tolerance lies between 0.000009 and 0.00002: 1.000005 is accepted and clamped to
    // 1, while 1.00002 is refused. Whole-number parameters allow a small error as well, but
    // 3.0000005 is kept as read, not rounded to 3.
    const Case cases[] = {
        { "stringCount", "2.5", false, 0 },         // integer
        { "guitarModel", 2.5, false, 0 },           // choice
        { "legato", "0.5", false, 0 },              // bool
        { "stringCount", "3.0000005", true, 3.0000005 },
        { "brightness", 1.000005, true, 1.0 },      // within the tolerance, clamped
        { "brightness", -0.000009, true, 0.0 },
        { "brightness", 1.00002, false, 0 },
        { "decay", "+1", false, 0 },
        { "decay", "0x10", false, 0 },
        { "decay", "1e999", false, 0 },
        { "decay", "nan", false, 0 },
        { "decay", true, false, 0 },
        { "decay", " 1.5 ", true, 1.5 },
        { "seed", "999999", true, 999999 },
        { "seed", "1000000", false, 0 },
    };
    for (const auto& c : cases)
    {
        auto t = fullTree (p, 11);
        setStored (t, c.id, c.value);
        const auto out = normalise (t, true);
        ASSERT_EQ (out.isValid(), c.ok) << c.id << " = " << c.value.toString();
        // Accepted values are held at float precision, so the expected number makes the same trip
        // through float before the comparison as doubles.
        if (c.ok)
            EXPECT_DOUBLE_EQ (storedValue (out, c.id), (double) (float) c.expected) << c.id;
    }
}

TEST_F (Migration, Version0IsCompletedFromTheFillRules)
{
    juce::ValueTree t ("PVMS_STATE"); // no version: 0
    setStored (t, "decay", "2.5");
    setStored (t, "guitarRange", "1");
    setStored (t, "guitarModel", "2");

    const auto out = normalise (t);
    expectComplete (out);
    EXPECT_DOUBLE_EQ (storedValue (out, "decay"), 2.5);
    EXPECT_DOUBLE_EQ (storedValue (out, "guitarRange"), 0.0); // baritone is not read from old trees
    EXPECT_DOUBLE_EQ (storedValue (out, "guitarModel"), 2.0);
    // The stored model 2 leads to the scale of 24.75, while the gauges follow gaugeSet, which is
    // missing too and counts as set 1, 0.046 to 0.010.
    EXPECT_FLOAT_EQ ((float) storedValue (out, "scaleLength"), 24.75f);
    EXPECT_FLOAT_EQ ((float) storedValue (out, "gaugeLow"), 0.046f);
    EXPECT_FLOAT_EQ ((float) storedValue (out, "gaugeHigh"), 0.01f);
    EXPECT_DOUBLE_EQ (storedValue (out, "pickupBlend"), 0.0);
    EXPECT_DOUBLE_EQ (storedValue (out, "techniqueEnabled"), 0.0);
    EXPECT_DOUBLE_EQ (storedValue (out, "polyphony"), 4.0);
    // The calibration of the humbucker profile on a standard guitar.
    EXPECT_DOUBLE_EQ (storedValue (out, "pickupTypeBridge"), 2.0);
    EXPECT_DOUBLE_EQ (storedValue (out, "pickupTypeNeck"), 2.0);
    EXPECT_FLOAT_EQ ((float) storedValue (out, "materialLossAnchor"), 9.0f);
    EXPECT_FLOAT_EQ ((float) storedValue (out, "terminationMobility1"), 0.024f);
    // Passive contact is off here although a new processor has it on, so a fill from the defaults
    // would give the wrong value.
    EXPECT_DOUBLE_EQ (storedValue (out, "ordinaryPassiveContact"), 0.0);
    EXPECT_FLOAT_EQ ((float) storedValue (out, "ordinaryContactSeconds"), 0.35f);
    // Everything else takes its default.
    EXPECT_FLOAT_EQ ((float) storedValue (out, "brightness"), 0.7f);
    EXPECT_DOUBLE_EQ (storedValue (out, "seed"), 4242.0);
    EXPECT_DOUBLE_EQ (storedValue (out, "strumDynamics"), 0.5);
    // Trees of versions 0, 3 and 5 get 24 .. 29 in the first six slots, but 6 and 7 in the last
    // two.
    EXPECT_EQ (keySwitchesOf (out), (std::array<int, 8> { 24, 25, 26, 27, 28, 29, 6, 7 }));
}

TEST_F (Migration, Version3FillsDifferFromTheDefaults)
{
    const auto out = normalise (fullTree (p, 3, { "pickupBlend", "techniqueEnabled", "polyphony" }, false));
    expectComplete (out);
    EXPECT_DOUBLE_EQ (storedValue (out, "pickupBlend"), 0.0);
    EXPECT_DOUBLE_EQ (storedValue (out, "techniqueEnabled"), 0.0);
    EXPECT_DOUBLE_EQ (storedValue (out, "polyphony"), 4.0);
    EXPECT_EQ (keySwitchesOf (out), (std::array<int, 8> { 24, 25, 26, 27, 28, 29, 6, 7 }));
}

TEST_F (Migration, KeySwitchDefaultsMovePastTakenNotes)
{
    struct Case { int version; std::vector<std::pair<int, juce::var>> stored; bool ok; std::array<int, 8> expected; };
    // First case: slot 0 stores 25, so slot 1's default 25 moves to 26, slot 2's 26 moves to 27
    // and so on up to 30 in slot 5; slots 6 and 7 are not hit. Third case: slot 0 wants 24, finds
    // it stored in slot 5 and takes 25, which pushes slots 1 to 4 up by one as well.
    const Case cases[] = {
        // Defaults move up past the notes of earlier slots.
        { 3, { { 0, 25 } }, true, { 25, 26, 27, 28, 29, 30, 6, 7 } },
        { 5, { { 6, 7 } }, true, { 24, 25, 26, 27, 28, 29, 7, 8 } },
        // A default does not take a note a later stored slot holds.
        { 3, { { 5, 24 } }, true, { 25, 26, 27, 28, 29, 24, 6, 7 } },
        { 6, { { 0, 3 } }, true, { 3, 1, 2, 4, 5, 6, 7, 8 } },
        // Stored notes are checked: text is read, duplicates and notes above 39 fail.
        { 5, { { 0, "12" } }, true, { 12, 25, 26, 27, 28, 29, 6, 7 } },
        { 5, { { 0, 30 }, { 1, 30 } }, false, {} },
        { 5, { { 0, 40 } }, false, {} },
        { 5, { { 0, -1 } }, false, {} },
        { 5, { { 0, 2.5 } }, false, {} },
        { 5, { { 0, "x" } }, false, {} },
        // From version 7 on every slot must be stored.
        { 7, { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 5 }, { 6, 6 } }, false, {} },
    };
    for (const auto& c : cases)
    {
        auto t = fullTree (p, c.version, {}, false);
        for (const auto& [slot, note] : c.stored)
            t.setProperty ("keySwitch" + juce::String (slot), note, nullptr);
        const auto out = normalise (t);
        ASSERT_EQ (out.isValid(), c.ok) << "version " << c.version;
        if (c.ok)
            EXPECT_EQ (keySwitchesOf (out), c.expected) << "version " << c.version;
    }

    auto duplicates = fullTree (p, 11);
    // Slot 2 already holds 2. Key switches have to be distinct at the current version too.
    duplicates.setProperty ("keySwitch4", 2, nullptr);
    EXPECT_FALSE (normalise (duplicates, true).isValid());
}

TEST_F (Migration, Version5GaugesAndScaleComeFromTheStoredInstrument)
{
    auto withSet = fullTree (p, 5, { "gaugeLow", "gaugeHigh" });
    // gaugeSet 3 supplies both ends, 0.054 and 0.012. Further down the set is missing as well; it
    // is then filled with 1 and the gauges match that set.
    setStored (withSet, "gaugeSet", 3);
    auto out = normalise (withSet);
    EXPECT_FLOAT_EQ ((float) storedValue (out, "gaugeLow"), 0.054f);
    EXPECT_FLOAT_EQ ((float) storedValue (out, "gaugeHigh"), 0.012f);

    out = normalise (fullTree (p, 5, { "gaugeLow", "gaugeHigh", "gaugeSet" }));
    EXPECT_FLOAT_EQ ((float) storedValue (out, "gaugeLow"), 0.046f);
    EXPECT_FLOAT_EQ ((float) storedValue (out, "gaugeHigh"), 0.01f);
    EXPECT_DOUBLE_EQ (storedValue (out, "gaugeSet"), 1.0);

    struct Case { int range, model; float scale; };
    // The bass type wins over the model: type 2 with model 2 gives 34, not 24.75. For the other
    // types, model 2 gives 24.75 and model 1 gives 25.5.
    for (const auto& c : { Case { 2, 2, 34.0f }, Case { 0, 2, 24.75f }, Case { 1, 2, 24.75f }, Case { 0, 1, 25.5f } })
    {
        auto t = fullTree (p, 5, { "scaleLength" });
        setStored (t, "guitarRange", c.range);
        setStored (t, "guitarModel", c.model);
        EXPECT_FLOAT_EQ ((float) storedValue (normalise (t), "scaleLength"), c.scale) << c.range << " " << c.model;
    }
    // Without a stored type the scale does not count as bass.
    auto noRange = fullTree (p, 5, { "scaleLength", "guitarRange" });
    EXPECT_FLOAT_EQ ((float) storedValue (normalise (noRange), "scaleLength"), 25.5f);
}

TEST_F (Migration, OldTreesReadBaritoneAsStandard)
{
    struct Case { int version, stored; double expected; };
    // A stored 1 turns into 0 at versions 4 and 6 but is kept at 7 and 11. A stored 2 is kept even
    // at version 4, so old basses stay basses.
    for (const auto& c : { Case { 4, 1, 0 }, Case { 4, 2, 2 }, Case { 6, 1, 0 }, Case { 7, 1, 1 }, Case { 11, 1, 1 } })
    {
        auto t = fullTree (p, c.version);
        setStored (t, "guitarRange", c.stored);
        const auto out = normalise (t, c.version == 11);
        ASSERT_TRUE (out.isValid());
        EXPECT_DOUBLE_EQ (storedValue (out, "guitarRange"), c.expected) << "version " << c.version;
    }
}

TEST_F (Migration, Version6MayLackTheLaterParametersAndKeySwitches)
{
    auto out = normalise (fullTree (p, 6, { "scaleLength", "polyphony", "strumDynamics" }, false));
    expectComplete (out);
    EXPECT_FLOAT_EQ ((float) storedValue (out, "scaleLength"), 25.5f);
    EXPECT_DOUBLE_EQ (storedValue (out, "polyphony"), 4.0);
    // From version 6 the default switches are 0 .. 7; version 5 still fills 24 .. 29.
    EXPECT_EQ (keySwitchesOf (out), (std::array<int, 8> { 0, 1, 2, 3, 4, 5, 6, 7 }));

    EXPECT_FALSE (normalise (fullTree (p, 6, { "brightness" })).isValid());
    EXPECT_FALSE (normalise (fullTree (p, 6, { "wound7" })).isValid());
}

TEST_F (Migration, Versions7To9MayLackOnlyTheirNewerParameters)
{
    auto out = normalise (fullTree (p, 7, { "polyphony", "pickupTypeBridge" }));
    ASSERT_TRUE (out.isValid());
    EXPECT_DOUBLE_EQ (storedValue (out, "polyphony"), 4.0);
    EXPECT_FALSE (normalise (fullTree (p, 7, { "cabHighCut" })).isValid());

    // Relies on ParameterIds listing the newer parameters last, from pickupTypeBridge to the end.
    // A parameter inserted after that point would join the ones this version 8 tree lacks.
    std::vector<const char*> fromBridge (ParameterIds.begin() + param::pickupTypeBridge, ParameterIds.end());
    auto t = fullTree (p, 8);
    for (const auto* id : fromBridge)
        t.removeChild (childFor (t, id), nullptr);
    // The model is stored, so the missing calibration is filled for model 2 and gives the same
    // values as the version 0 tree: loss anchor 9 and mobility 0.024.
    setStored (t, "guitarModel", 2);
    out = normalise (t);
    expectComplete (out);
    EXPECT_DOUBLE_EQ (storedValue (out, "pickupTypeBridge"), 2.0);
    EXPECT_DOUBLE_EQ (storedValue (out, "pickupTypeNeck"), 2.0);
    EXPECT_FLOAT_EQ ((float) storedValue (out, "materialLossAnchor"), 9.0f);
    EXPECT_FLOAT_EQ ((float) storedValue (out, "terminationMobility1"), 0.024f);
    EXPECT_DOUBLE_EQ (storedValue (out, "ordinaryPassiveContact"), 0.0);
    EXPECT_DOUBLE_EQ (storedValue (out, "stringCharacter"), 0.0);
    EXPECT_DOUBLE_EQ (storedValue (out, "strumDynamics"), 0.5);
    EXPECT_DOUBLE_EQ (storedValue (out, "strumMode"), 0.0);
    EXPECT_FLOAT_EQ ((float) storedValue (out, "strumTime"), 40.0f);
    EXPECT_FALSE (normalise (fullTree (p, 8, { "polyphony" })).isValid());

    // A version-8 bass keeps its range, so the split-coil calibration applies.
    auto bass = fullTree (p, 8, { "materialLossAnchor", "terminationHz1", "bendingGaugeScale" });
    // Range 2 with model 3 selects other fills than a guitar does: loss anchor 17 instead of the 9
    // seen for model 2.
    setStored (bass, "guitarRange", 2);
    setStored (bass, "guitarModel", 3);
    out = normalise (bass);
    EXPECT_FLOAT_EQ ((float) storedValue (out, "materialLossAnchor"), 17.0f);
    EXPECT_FLOAT_EQ ((float) storedValue (out, "terminationHz1"), 124.0f);
    EXPECT_DOUBLE_EQ (storedValue (out, "bendingGaugeScale"), 0.0);

    out = normalise (fullTree (p, 9, { "stringCharacter", "strumDynamics" }));
    ASSERT_TRUE (out.isValid());
    EXPECT_DOUBLE_EQ (storedValue (out, "stringCharacter"), 0.0);
    // Version 8 may lack ordinaryPassiveContact, but at version 9 it has to be stored.
    EXPECT_FALSE (normalise (fullTree (p, 9, { "ordinaryPassiveContact" })).isValid());
}

TEST_F (Migration, VersionsOutsideTheKnownRangeAreInvalid)
{
    // Both trees are complete, so the version number alone makes them invalid: 12 is above the
    // current 11, and -1 is below 0, the number a tree without a version gets.
    EXPECT_FALSE (normalise (fullTree (p, 12)).isValid());
    EXPECT_FALSE (normalise (fullTree (p, -1)).isValid());
}
