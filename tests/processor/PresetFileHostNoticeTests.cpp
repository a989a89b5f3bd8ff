#include "processor/PvmsProcessor.h"

#include <gtest/gtest.h>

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
