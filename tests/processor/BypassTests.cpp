/*
 * Drives whole processors block by block and checks what a host bypass does to their sound, their
 * voices and their memory use. The first two tests feed the same chord to a reference that is
 * never bypassed and to a second player that is bypassed for some blocks, then compare the
 * recorded outputs sample by sample with exact equality. That works only if both get the same
 * blocks in the same order and differ in nothing but the bypass and the notes under test. The last
 * test calls one processor directly and counts allocations.
 */
#include "AllocationCounter.h"
#include "processor/PvmsProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace pg::test
{
namespace
{

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int chord[] = { 40, 45, 50, 55, 59, 64 };

// One processor driven block by block, its output kept; bypassed blocks go
// through processBlockBypassed, as the host's bypass does.
struct Player
{
    Player()
    {
        p->prepareToPlay (rate, blockSize);
        // Room for 200 blocks, more than the 60 and 30 that the tests record, so the vectors do
        // not reallocate during a run.
        left.reserve (200 * blockSize);
        right.reserve (200 * blockSize);
    }

    // Appends exactly blockSize samples to each channel, bypassed or not, so sample i of block b
    // is at b * blockSize + i in both players. The processor takes its MIDI by non-const
    // reference, so it gets a copy and the caller can pass the same events to the other player.
    void block (const juce::MidiBuffer& midi, bool bypassed)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer copy (midi);
        if (bypassed)
            p->processBlockBypassed (buffer, copy);
        else
            p->processBlock (buffer, copy);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockSize);
    }

    // Counts voices that are active with their key still down. A released string that is still
    // ringing is not counted, so 0 means that the releases arrived, not that there is silence.
    int heldVoices() const
    {
        int held = 0;
        for (int j = 0; j < PvmsProcessor::numDisplayedVoices; ++j)
            held += p->getEngine().getVoice (j).state.active && p->getEngine().getVoice (j).state.keyHeld ? 1 : 0;
        return held;
    }

    std::unique_ptr<PvmsProcessor> p = std::make_unique<PvmsProcessor>();
    std::vector<float> left, right;
};

juce::MidiBuffer chordOn (bool withPedal = false)
{
    juce::MidiBuffer midi;
    // Added before the notes: events at the same sample keep the order they were added in, so the
    // pedal is already down when the chord is struck.
    if (withPedal)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    for (int note : chord)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    return midi;
}

juce::MidiBuffer chordOff()
{
    juce::MidiBuffer midi;
    for (int note : chord)
        midi.addEvent (juce::MidiMessage::noteOff (1, note), 100);
    return midi;
}

// Releases sent while the host bypasses the instrument still reach its strings,
// and notes struck meanwhile start nothing: once the fade back in is over, the
// output is exactly that of an instrument that was never bypassed and never got
// those notes.
TEST (Bypass, ReleasesReachTheStringsAndNewNotesStartNothing)
{
    struct Case
    {
        const char* name;
        bool pedal;                  // the pedal goes down with the chord
        juce::MidiBuffer beforeBypass; // the block before the bypass
        juce::MidiBuffer whileBypassed;
    };

    // Three other ways to end the notes, each at its own sample inside the block. A note-on of
    // velocity 0 counts as a note-off in MIDI.
    juce::MidiBuffer velocityZero, allNotesOff, pedalUp;
    for (int note : chord)
        velocityZero.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 0), 50);
    allNotesOff.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 70);
    pedalUp.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 30);

    const Case cases[] = {
        { "note-offs", false, {}, chordOff() },
        { "note-ons of velocity 0", false, {}, velocityZero },
        { "all notes off", false, {}, allNotesOff },
        { "pedal up after the keys", true, chordOff(), pedalUp },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Player reference, bypassed;

        // Neither note is in the chord, and both come after the releases in the same block
        // (samples 30 to 100). No later event releases them, so a voice started by either would
        // still be held at the end; all notes off at sample 70 could not hide it.
        juce::MidiBuffer struck; // played only while bypassed
        struck.addEvent (juce::MidiMessage::noteOn (2, 70, (juce::uint8) 110), 200);
        struck.addEvent (juce::MidiMessage::noteOn (1, 52, (juce::uint8) 90), 300);
        juce::MidiBuffer whileBypassedWithNotes (c.whileBypassed);
        whileBypassedWithNotes.addEvents (struck, 0, -1, 0);

        // Blocks 8 to 19 are bypassed. The keys of the pedal case go up in block 7, and the
        // releases under test arrive in block 10, well inside the bypass.
        const int bypassFrom = 8, bypassTo = 20, total = 60;
        for (int b = 0; b < total; ++b)
        {
            const bool isBypassed = b >= bypassFrom && b < bypassTo;
            const juce::MidiBuffer midi = b == 0                 ? chordOn (c.pedal)
                                        : b == bypassFrom - 1   ? c.beforeBypass
                                        : b == bypassFrom + 2   ? c.whileBypassed
                                                                : juce::MidiBuffer();
            // The reference gets the same releases at the same samples, but not the struck notes.
            reference.block (midi, false);
            bypassed.block (b == bypassFrom + 2 ? whileBypassedWithNotes : midi, isBypassed);
        }

        EXPECT_EQ (reference.heldVoices(), 0);
        EXPECT_EQ (bypassed.heldVoices(), 0);
        EXPECT_EQ (bypassed.p->liveVoiceCount.load(), reference.p->liveVoiceCount.load());

        // First sample after the fade back in: the bypass ends at 20 * 512 = 10240, the output
        // follows by the latency, and the fade adds its length in whole samples. From here to the
        // end at 60 * 512 = 30720 the two outputs must be identical.
        const int faded = bypassTo * blockSize + bypassed.p->getLatencySamples()
                        + (int) std::floor (BypassFade::fadeSeconds * rate);
        const std::vector<float> refTail (reference.left.begin() + faded, reference.left.end());
        const std::vector<float> tail (bypassed.left.begin() + faded, bypassed.left.end());
        EXPECT_EQ (tail, refTail);
        EXPECT_GT (*std::max_element (refTail.begin(), refTail.end()), 1.0e-5f); // the release still rings, so sound is compared
    }
}

// The output fades out over a few milliseconds once the latency has passed
// (the host shifts the output back by that much) and in again the same way;
// in between it is silent, and a bypass shorter than the latency never reaches
// the output.
TEST (Bypass, OutputFadesOutAndInAlignedWithTheLatency)
{
    // The first two cases bypass ten blocks under different leads, hence different alignments; the
    // third bypasses a single block, to be shorter than the latency.
    struct Case { float prePickMs; int bypassFrom, bypassTo; };
    const Case cases[] = { { 20.0f, 6, 16 }, { 5.0f, 6, 16 }, { 20.0f, 6, 7 } };
    const int fade = (int) std::floor (BypassFade::fadeSeconds * rate);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "lead " << c.prePickMs << " ms, bypass blocks " << c.bypassFrom << ".."
                                         << c.bypassTo);
        Player reference, bypassed;
        for (auto* player : { &reference, &bypassed })
        {
            // The constructor has already prepared the player with the default values, so it is
            // prepared again once these are set and before the latency is read.
            player->p->setParameterValue ("prePickMs", c.prePickMs);
            player->p->setParameterValue ("decay", 8.0f);
            player->p->prepareToPlay (rate, blockSize);
        }
        const int latency = bypassed.p->getLatencySamples();
        ASSERT_GT (latency, EffectsRack::latencySamples);

        for (int b = 0; b < 30; ++b)
        {
            const auto midi = b == 0 ? chordOn() : juce::MidiBuffer();
            reference.block (midi, false);
            bypassed.block (midi, b >= c.bypassFrom && b < c.bypassTo);
        }

        const auto& ref = reference.left;
        const auto& out = bypassed.left;
        const int from = c.bypassFrom * blockSize + latency, to = c.bypassTo * blockSize + latency;

        // The latency cancels out here: to - from is the bypass length alone, 1 * 512 = 512
        // samples in the third case and 10 * 512 = 5120 in the others.
        if (to - from < latency)
        {
            EXPECT_EQ (out, ref); // undone before it took effect
            continue;
        }

        // Largest jump between neighbouring samples over the whole run, chord attack included. The
        // reference's own largest jump sets the scale for what counts as a click.
        float refStep = 0.0f, step = 0.0f;
        for (size_t i = 1; i < out.size(); ++i)
        {
            refStep = std::max (refStep, std::abs (ref[i] - ref[i - 1]));
            step = std::max (step, std::abs (out[i] - out[i - 1]));
        }
        EXPECT_LT (step, 1.5f * refStep); // no click at either end

        // Five stretches in turn: identical up to from, no louder than the reference while fading
        // out, exactly zero from from + fade to to, no louder again while fading in, identical
        // from to + fade on.
        for (int i = 0; i < (int) out.size(); ++i)
        {
            if (i < from || i >= to + fade)
                ASSERT_EQ (out[(size_t) i], ref[(size_t) i]) << "sample " << i;
            else if (i >= from + fade && i < to)
                ASSERT_EQ (out[(size_t) i], 0.0f) << "sample " << i;
            else
                ASSERT_LE (std::abs (out[(size_t) i]), std::abs (ref[(size_t) i])) << "sample " << i;
        }
        EXPECT_NE (out[(size_t) (from + fade / 2)], 0.0f); // fading, not cut
        EXPECT_NE (out[(size_t) (to + fade / 2)], 0.0f);
        EXPECT_EQ (bypassed.right[(size_t) (from + fade)], 0.0f);
    }
}

TEST (Bypass, BypassedBlocksAllocateNothing)
{
    Player player;
    juce::MidiBuffer busy = chordOn (true);
    busy.addEvents (chordOff(), 0, -1, 0);
    busy.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 400);
    busy.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 450);
    // Allocated once, outside the counted scope. Player::block is not used here because it creates
    // a buffer and a MIDI copy of its own on each call.
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int b = 0; b < 40; ++b)
    {
        // Copied before the counter starts, since the copy itself may allocate.
        juce::MidiBuffer midi (busy);
        const ScopedAllocationCount counter;
        // Five blocks bypassed, then five processed, four times over: the count covers the
        // switches in both directions as well as the steady blocks, each with the full set of
        // events.
        if (b % 10 < 5)
            player.p->processBlockBypassed (buffer, midi);
        else
            player.p->processBlock (buffer, midi);
        EXPECT_EQ (counter.count(), 0u) << "block " << b;
    }
}

} // namespace
} // namespace pg::test
