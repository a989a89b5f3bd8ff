#include "processor/PvmsProcessor.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pg;

namespace
{
// Counts what the host is told besides parameter changes.
struct HostNotices : juce::AudioProcessorListener
{
    int programChanges = 0, stateChanges = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override
    {
        programChanges += d.programChanged ? 1 : 0;
        stateChanges += d.nonParameterStateChanged ? 1 : 0;
    }
};
} // namespace

// A loaded preset file is a new program for the host (its program list shows
// no factory entry any more); saving one only renames the current state.
TEST (PresetFileHostNotice, LoadingAnnouncesAProgramChangeAndSavingDoesNot)
{
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("pvg-notice-" + juce::Uuid().toString());
    ASSERT_TRUE (dir.createDirectory().wasOk());
    const auto file = dir.getChildFile ("Mine.pvg");

    PvmsProcessor p;
    p.applyFactoryPreset (4);
    HostNotices saved;
    p.addListener (&saved);
    ASSERT_TRUE (p.savePresetFile (file).wasOk());
    p.removeListener (&saved);
    EXPECT_EQ (saved.programChanges, 0);
    EXPECT_GE (saved.stateChanges, 1);

    PvmsProcessor q;
    HostNotices loaded;
    q.addListener (&loaded);
    EXPECT_TRUE (q.loadPresetFile (dir.getChildFile ("missing.pvg")).failed());
    EXPECT_EQ (loaded.programChanges, 0);
    ASSERT_TRUE (q.loadPresetFile (file).wasOk());
    q.removeListener (&loaded);
    EXPECT_GE (loaded.programChanges, 1);
    EXPECT_GE (loaded.stateChanges, 1);
    EXPECT_EQ (q.getCurrentPresetName(), "Mine");
    dir.deleteRecursively();
}

// After saving, the file is the preset: every saved value and key switch, the
// first and the last included, is the new baseline.
TEST (PresetFileHostNotice, SavingMakesTheSavedStateUnmodified)
{
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("pvg-saved-" + juce::Uuid().toString());
    ASSERT_TRUE (dir.createDirectory().wasOk());

    const struct
    {
        const char* what;
        std::function<void (PvmsProcessor&)> edit;
    } edits[] = {
        { "first parameter", [] (PvmsProcessor& p) { p.setParameterValue ("decay", 9.0f); } },
        { "last parameter", [] (PvmsProcessor& p) { p.setParameterValue ("strumDynamics", 0.9f); } },
        { "first key switch", [] (PvmsProcessor& p) { p.keySwitches.setKeySwitch (0, 30); } },
        { "last key switch", [] (PvmsProcessor& p) { p.keySwitches.setKeySwitch (7, 31); } },
    };
    for (const auto& e : edits)
    {
        SCOPED_TRACE (e.what);
        PvmsProcessor p;
        e.edit (p);
        ASSERT_TRUE (p.isPresetModified());
        ASSERT_TRUE (p.savePresetFile (dir.getChildFile ("Edited.pvg")).wasOk());
        EXPECT_FALSE (p.isPresetModified());
        EXPECT_EQ (p.currentPresetIndex.load(), -1);
        EXPECT_EQ (p.getCurrentPresetName(), "Edited");
    }
    dir.deleteRecursively();
}
