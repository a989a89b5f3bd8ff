#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pg;
using pg::test::makeImpulseWav;
using pg::test::stateOf;
using pg::test::stateWith;

namespace
{
void give (PvmsProcessor& p, const juce::MemoryBlock& block) { p.setStateInformation (block.getData(), (int) block.getSize()); }

juce::String refusalReason (PvmsProcessor& p)
{
    const auto refusal = p.getStateRefusal();
    return refusal.has_value() ? refusal->reason : juce::String();
}
} // namespace

// Each state the processor refuses leaves its reason (what applyStateTree
// says) for the editor, and changes nothing else; one it applies leaves none,
// and an empty block is no state at all.
TEST (StateRefusal, ARefusedStateLeavesItsReason)
{
    PvmsProcessor source;
    const juce::MemoryBlock notXml ("VC2!\x05\0\0\0hello\0", 14);
    const std::pair<juce::MemoryBlock, const char*> refused[] = {
        { stateWith (source, "version", 12), "Unsupported state version." },
        { stateWith (source, "keySwitch1", 40), "Missing, unknown or invalid parameter data." },
        { stateWith (source, "cabinetData", juce::MemoryBlock ("not a wave file", 15).toBase64Encoding()),
          "Cannot decode the WAV or AIFF impulse response." },
        { notXml, "The state could not be read." },
    };

    for (const auto& [block, reason] : refused)
    {
        PvmsProcessor p;
        p.applyFactoryPreset (5);
        const auto before = stateOf (p);
        give (p, block);
        EXPECT_EQ (refusalReason (p), reason);
        EXPECT_TRUE (stateOf (p) == before) << reason;
    }

    PvmsProcessor p;
    give (p, stateOf (source));
    p.setStateInformation (nullptr, 0);
    EXPECT_FALSE (p.getStateRefusal().has_value());
}

// The refusal stays while nothing happens, and ends when the user dismisses it,
// when the sound changes by any route, or when a state is applied (even one
// that sounds the same). A newer refusal is not dismissed with an older one.
TEST (StateRefusal, ItLastsUntilDismissedOrTheSoundChanges)
{
    struct WayOn
    {
        const char* name;
        std::function<void (PvmsProcessor&, int serial)> take;
    };
    const WayOn waysOn[] = {
        { "dismissed", [] (PvmsProcessor& p, int serial) { p.dismissStateRefusal (serial); } },
        { "a parameter edit", [] (PvmsProcessor& p, int) { p.setParameterValue ("brightness", 0.2f); } },
        { "a key switch", [] (PvmsProcessor& p, int) { p.setKeySwitch (0, 30); } },
        { "a preset", [] (PvmsProcessor& p, int) { p.applyFactoryPreset (9); } },
        { "a loaded cabinet", [] (PvmsProcessor& p, int) { ASSERT_TRUE (p.loadCabinetData (makeImpulseWav(), "Room").wasOk()); } },
        { "a restored state of the same sound", [] (PvmsProcessor& p, int) { give (p, stateOf (p)); } },
    };

    for (const auto& way : waysOn)
    {
        PvmsProcessor p;
        const auto refused = stateWith (p, "version", 12);
        give (p, refused);
        const auto first = p.getStateRefusal();
        ASSERT_TRUE (first.has_value()) << way.name;
        p.setStateRefusalCopy (juce::File ("/kept/copy"));
        p.setParameterValue ("brightness", p.getParameterValue ("brightness")); // the same value: no change
        const auto still = p.getStateRefusal();
        ASSERT_TRUE (still.has_value()) << way.name;
        EXPECT_EQ (still->serial, first->serial) << way.name;
        EXPECT_EQ (still->keptCopy, juce::File ("/kept/copy")) << way.name;

        way.take (p, first->serial);
        EXPECT_FALSE (p.getStateRefusal().has_value()) << way.name;
    }

    PvmsProcessor p;
    give (p, stateWith (p, "version", 12));
    const int older = p.getStateRefusal()->serial;
    give (p, stateWith (p, "version", 13));
    p.dismissStateRefusal (older);
    ASSERT_TRUE (p.getStateRefusal().has_value());
    EXPECT_NE (p.getStateRefusal()->serial, older);
}
