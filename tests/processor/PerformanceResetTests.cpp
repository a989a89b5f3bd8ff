/*
 * Checks what makes processBlock reset the performance: a transport stop or jump, a change to
 * certain parameters, or an explicit request. The tests alter a fake play head or the processor
 * between blocks, and blockResets runs one block and judges from the scheduler clock whether it
 * reset.
 */
#include "processor/PvmsProcessor.h"

#include <gtest/gtest.h>

using namespace pg;

// A performance reset restarts the scheduler clock, so after a block the
// clock reads one block when the block reset, and keeps counting otherwise.
namespace
{
constexpr int blockSize = 128;

// Stands in for three kinds of host: one that gives no position at all, one that gives only the
// play state, and one that gives the time too.
struct FakePlayHead : juce::AudioPlayHead
{
    bool present = true, playing = false, hasTime = true;
    std::int64_t time = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! present)
            return {};
        PositionInfo info;
        info.setIsPlaying (playing);
        if (hasTime)
            info.setTimeInSamples (time);
        return info;
    }
};

struct ResetFixture : ::testing::Test
{
    PvmsProcessor p;
    FakePlayHead head;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;

    void SetUp() override
    {
        p.setPlayHead (&head);
        p.prepareToPlay (48000.0, blockSize);
    }

    // Runs one block and tells whether it reset the performance.
    bool blockResets()
    {
        // From zero, a block ends at 128 with or without a reset, so the first block counts as no
        // reset. Tests run one before they rely on the answer.
        const auto before = p.getScheduler().getCurrentTime();
        p.processBlock (buffer, midi);
        // Keeps the position continuous; left standing, it would look like a jump to the next
        // block.
        head.time += blockSize;
        const auto after = p.getScheduler().getCurrentTime();
        EXPECT_TRUE (after == before + blockSize || after == (std::uint64_t) blockSize);
        return before != 0 && after == (std::uint64_t) blockSize;
    }
};
} // namespace

TEST_F (ResetFixture, TransportStopAndJumpReset)
{
    head.playing = false;
    EXPECT_FALSE (blockResets());
    head.playing = true; // starting to play does not reset
    EXPECT_FALSE (blockResets());
    EXPECT_FALSE (blockResets());
    head.time += 4096; // a jump while playing does
    EXPECT_TRUE (blockResets());
    EXPECT_FALSE (blockResets());
    head.playing = false; // so does a stop
    EXPECT_TRUE (blockResets());
    // Only the change from playing to stopped resets, not the stopped state.
    EXPECT_FALSE (blockResets());
}

TEST_F (ResetFixture, WithoutTimeOnlyStopsReset)
{
    head.hasTime = false;
    head.playing = true;
    EXPECT_FALSE (blockResets());
    // The play head reports no time here, so this jump cannot be noticed.
    head.time += 10000;
    EXPECT_FALSE (blockResets());
    head.playing = false;
    EXPECT_TRUE (blockResets());
}

TEST_F (ResetFixture, NoPlayHeadNeverResets)
{
    p.setPlayHead (nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE (blockResets());
    head.present = false;
    p.setPlayHead (&head);
    EXPECT_FALSE (blockResets());
}

TEST_F (ResetFixture, LayoutStrumAndRequestsReset)
{
    EXPECT_FALSE (blockResets());

    struct Change { const char* id; float value; bool resets; };
    // The changes pile up on one processor. 21 ms is 1008 samples, and 20.99 ms is 1007.52, which
    // rounds to the same lead.
    const Change changes[] = {
        { "decay", 9.0f, false },
        { "pickup", 0.2f, false },
        { "stringCount", 7.0f, true },
        { "guitarRange", 1.0f, true },
        { "fretless", 1.0f, true },
        { "gaugeLow", 0.05f, true },
        { "gaugeHigh", 0.012f, true },
        { "wound5", 1.0f, true },
        { "scaleLength", 27.0f, true },
        { "allocationMode", 2.0f, true },
        { "strumMode", 1.0f, true },
        { "prePickMs", 21.0f, true },
        { "prePickMs", 20.99f, false }, // still 1008 samples
    };
    for (const auto& c : changes)
    {
        // A quiet block in between proves that the previous change has been used up, so a reset
        // after it belongs to this change alone.
        EXPECT_FALSE (blockResets()) << c.id;
        p.setParameterValue (c.id, c.value);
        EXPECT_EQ (blockResets(), c.resets) << c.id;
    }

    EXPECT_FALSE (blockResets());
    p.resetRequested = true;
    EXPECT_TRUE (blockResets());
    // The block that acts on the request also clears it, so one request gives one reset.
    EXPECT_FALSE (p.resetRequested.load());
}
