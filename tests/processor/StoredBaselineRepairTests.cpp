/*
 * Restores hand-built state trees into a processor and checks what becomes of the preset baseline
 * stored inside them. Every tree starts from the current values of an untouched processor, with a
 * PRESET_BASELINE child attached before applyStateTree runs on a second one. The results are read
 * from the state that processor writes out again, or from isPresetModified. A separate table
 * checks the comparison that decides whether a value differs from its baseline.
 */
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace pg;
using namespace pg::test;

namespace
{
// One restore to try. The baseline starts complete, then takes the overrides in baseline, then
// loses the names in lacking, so a name in both lists ends up absent. An empty expected list
// leaves just the decay and key-switch checks.
struct BaselineRow
{
    const char* what;
    int version;
    std::vector<const char*> lacking;                          // removed from the stored baseline
    std::vector<std::pair<const char*, const char*>> baseline; // stored baseline properties
    std::vector<std::pair<const char*, double>> state;         // values of the stored state itself
    bool read;                                                 // the stored baseline is taken
    std::vector<std::pair<const char*, double>> expected;      // baseline values after the restore
};

// The stored baseline marks itself with a decay of 11 (the state holds 4.8), so
// a baseline that is not taken shows the restored state's decay.
const std::vector<BaselineRow> rows {
    { "v6 without scale, bass", 6, { "scaleLength" }, { { "guitarRange", "2" } }, {}, true,
      { { "scaleLength", 34 }, { "guitarRange", 2 } } },
    { "v6 without scale, LP on a baritone", 6, { "scaleLength" }, { { "guitarRange", "1" }, { "guitarModel", "2" } },
      {}, true, { { "scaleLength", 24.75 }, { "guitarRange", 0 } } },
    { "v6 without scale, T", 6, { "scaleLength" }, { { "guitarModel", "1" } }, {}, true, { { "scaleLength", 25.5 } } },
    { "v7 keeps a baritone", 7, {}, { { "guitarRange", "1" } }, {}, true, { { "guitarRange", 1 } } },
    { "v6 without a later parameter keeps the state's", 6, { "articulationEnabled", "slapVelocity" }, {},
      { { "articulationEnabled", 1 }, { "slapVelocity", 70 } }, true,
      { { "articulationEnabled", 1 }, { "slapVelocity", 70 } } },
    { "v6 without an early parameter", 6, { "brightness" }, {}, {}, false, {} },
    { "v7 without scale", 7, { "scaleLength" }, {}, {}, false, {} },
    { "v7 without polyphony", 7, { "polyphony" }, {}, { { "polyphony", 2 } }, true, { { "polyphony", 4 } } },
    { "v6 without polyphony", 6, { "polyphony" }, {}, { { "polyphony", 2 } }, true, { { "polyphony", 4 } } },
    { "v8 without polyphony", 8, { "polyphony" }, {}, { { "polyphony", 2 } }, false, { { "polyphony", 2 } } },
    { "v6 without key switch 6", 6, { "keySwitch6" }, {}, {}, false, {} },
    { "v10 without strum dynamics", 10, { "strumDynamics" }, {}, { { "strumDynamics", 0.7 } }, true,
      { { "strumDynamics", 0.5 } } },
    { "v10 without string character", 10, { "stringCharacter" }, {}, {}, false, {} },
    { "v9 without string character", 9, { "stringCharacter" }, {}, { { "stringCharacter", 1 } }, true,
      { { "stringCharacter", 0 } } },
    { "v7 without a later parameter", 7, { "articulationEnabled" }, {}, {}, false, {} },
};
} // namespace

TEST (StoredBaselineRepair, VersionsSixAndSevenCompleteTheirBaseline)
{
    PvmsProcessor fresh;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto tree = fullTree (fresh, row.version);
        // Changes the state alone; the baseline below is filled from fresh, so a differing value
        // here shows which of the two a restored baseline value came from.
        for (const auto& [id, x] : row.state)
            setStored (tree, id, x);
        tree.setProperty ("cabinetName", fresh.getCabinetName(), nullptr);
        tree.setProperty ("cabinetData", fresh.getCabinetData().toBase64Encoding(), nullptr);

        // Unlike the state's PARAM children, baseline values are properties of one node, written
        // as text.
        juce::ValueTree stored ("PRESET_BASELINE");
        for (const auto* id : ParameterIds)
            stored.setProperty (id, juce::String (fresh.getParameterValue (id)), nullptr);
        // The state holds k and the baseline k + 10, so key switch 2 reads 12 from the baseline
        // and 2 from the state.
        for (int k = 0; k < 8; ++k)
            stored.setProperty ("keySwitch" + juce::String (k), k + 10, nullptr);
        stored.setProperty ("decay", "11", nullptr);
        for (const auto& [id, text] : row.baseline)
            stored.setProperty (id, text, nullptr);
        // Removal comes last, or the loops above would put the missing names back.
        for (const auto* id : row.lacking)
            stored.removeProperty (id, nullptr);
        tree.appendChild (stored, nullptr);

        PvmsProcessor p;
        ASSERT_TRUE (p.applyStateTree (tree).wasOk());
        // Reading through the written state also covers the baseline's way out, not just its
        // restore.
        const auto b = stateTreeOf (p).getChildWithName ("PRESET_BASELINE");
        ASSERT_TRUE (b.isValid());
        EXPECT_FLOAT_EQ ((float) (double) b.getProperty ("decay"), row.read ? 11.0f : 4.8f);
        EXPECT_EQ ((int) b.getProperty ("keySwitch2"), row.read ? 12 : 2);
        // With polyphony missing and 2 in the state, versions 6 and 7 give 4, a filled-in default,
        // while version 8 gives 2 because the whole baseline is refused and the state's values
        // stand in.
        for (const auto& [id, x] : row.expected)
            EXPECT_FLOAT_EQ ((float) (double) b.getProperty (id), (float) x) << id;
    }
}

// A value counts as changed beyond 2^-22 of its size, and beyond 0.00001 near zero.
TEST (PresetBaselineTolerance, SmallValuesDifferBeyondOneHundredThousandth)
{
    // At 1000 the tolerance is about 0.000238. Floats there lie about 0.000061 apart, so 1000.0003
    // is stored five steps up (0.000305, differs) and 1000.00018 three steps up (0.000183, does
    // not). The swapped and negative rows check that neither order nor sign matters.
    const struct
    {
        float current, baseline;
        bool differs;
    } rows[] = {
        { 0.000011f, 0.0f, true }, { 0.0f, 0.000011f, true }, { 0.000009f, 0.0f, false },
        { 1000.0f + 0.0003f, 1000.0f, true }, { 1000.0f, 1000.00018f, false }, { -0.000011f, 0.0f, true },
    };
    for (const auto& row : rows)
        EXPECT_EQ (PresetBaseline::valueDiffers (row.current, row.baseline), row.differs)
            << row.current << " against " << row.baseline;
}

// States from version 7 on carry their cabinet, so only they carry its hash.
TEST (StoredBaselineRepair, CabinetHashIsTakenFromVersionSevenOn)
{
    PvmsProcessor fresh;
    for (const int version : { 6, 7 })
    {
        auto tree = fullTree (fresh, version);
        tree.setProperty ("cabinetName", fresh.getCabinetName(), nullptr);
        // Version 6 gets the cabinet data too, so the two passes differ in nothing but the version
        // number.
        tree.setProperty ("cabinetData", fresh.getCabinetData().toBase64Encoding(), nullptr);
        juce::ValueTree stored ("PRESET_BASELINE");
        // This hash is the baseline's sole property and does not match the restored cabinet, so
        // taking it makes the preset count as modified, and ignoring it leaves the preset
        // unmodified.
        stored.setProperty ("cabinetHash", "1:stored", nullptr);
        tree.appendChild (stored, nullptr);

        PvmsProcessor p;
        ASSERT_TRUE (p.applyStateTree (tree).wasOk());
        EXPECT_EQ (p.isPresetModified(), version == 7) << version;
    }
}
