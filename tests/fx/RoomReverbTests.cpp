#include "engine/fx/RoomReverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace pg
{
namespace
{
using Parameters = RoomReverb::Parameters;

struct Stereo
{
    std::vector<float> left, right;
};

Stereo noise (int length, int seed)
{
    Stereo s { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };
    juce::Random random (seed);
    for (int i = 0; i < length; ++i)
    {
        s.left[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;
        s.right[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;
    }
    return s;
}

// A click in each channel, the right one a little later, then silence: the
// tail decays towards the smallest floats.
Stereo impulse (int length)
{
    Stereo s { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };
    s.left[0] = 1.0f;
    s.right[3] = -0.5f;
    return s;
}

Parameters makeParameters (float roomSize, float damping, float wet, float dry, float width, float freeze)
{
    Parameters p;
    p.roomSize = roomSize;
    p.damping = damping;
    p.wetLevel = wet;
    p.dryLevel = dry;
    p.width = width;
    p.freezeMode = freeze;
    return p;
}

// The rack's setting: wet only, full width, roomSize 0.05 + 0.9 * size.
const Parameters rackParameters = makeParameters (0.05f + 0.9f * 0.5f, 0.5f, 1.0f, 0.0f, 1.0f, 0.0f);

struct Case
{
    const char* name;
    Parameters first;
    Parameters second; // applied a third of the way in, so the smoothing runs
};

const Case cases[] = {
    { "rack", rackParameters, rackParameters },
    { "rackToLargeDark", rackParameters, makeParameters (0.95f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f) },
    { "smallBrightNarrow", makeParameters (0.05f, 0.0f, 0.33f, 0.4f, 0.3f, 0.0f),
      makeParameters (0.2f, 0.1f, 0.5f, 0.4f, 0.0f, 0.0f) },
    { "freezeOn", makeParameters (0.7f, 0.3f, 0.6f, 0.2f, 0.8f, 0.0f), makeParameters (0.7f, 0.3f, 0.6f, 0.2f, 0.8f, 1.0f) },
    { "freezeOff", makeParameters (0.7f, 0.3f, 0.6f, 0.2f, 0.8f, 1.0f), makeParameters (1.0f, 0.6f, 0.9f, 0.0f, 0.5f, 0.0f) },
};

constexpr double rates[] = { 44100.0, 48000.0, 192000.0 };
constexpr int blockSizes[] = { 1, 7, 64, 512 };

// Runs the signal through both reverbs in blocks, changing the parameters
// a third of the way in, and expects every output sample bit-equal.
void expectBitEqual (const Case& c, double rate, int blockSize, Stereo signal, const std::string& label)
{
    juce::Reverb reference;
    RoomReverb reverb;
    reference.setSampleRate (rate);
    reverb.setSampleRate (rate);
    reference.setParameters (c.first);
    reverb.setParameters (c.first);

    Stereo expected = signal;
    const int length = (int) signal.left.size();
    const int change = length / 3;
    bool changed = false;
    for (int start = 0; start < length; start += blockSize)
    {
        if (! changed && start >= change)
        {
            reference.setParameters (c.second);
            reverb.setParameters (c.second);
            changed = true;
        }
        const int n = std::min (blockSize, length - start);
        reference.processStereo (expected.left.data() + start, expected.right.data() + start, n);
        reverb.processStereo (signal.left.data() + start, signal.right.data() + start, n);
    }

    const auto bytes = (size_t) length * sizeof (float);
    ASSERT_EQ (std::memcmp (expected.left.data(), signal.left.data(), bytes), 0) << label << " left";
    ASSERT_EQ (std::memcmp (expected.right.data(), signal.right.data(), bytes), 0) << label << " right";
}

TEST (RoomReverb, MatchesJuceReverbBitForBit)
{
    for (const auto& c : cases)
        for (const double rate : rates)
            for (const int blockSize : blockSizes)
            {
                // Long enough for every line to wrap a few times and the smoothing to end.
                const int length = (int) (0.25 * rate);
                const auto label = std::string (c.name) + " at " + std::to_string ((int) rate) + " Hz, blocks of "
                                   + std::to_string (blockSize);
                expectBitEqual (c, rate, blockSize, noise (length, 7), label + ", noise");
                expectBitEqual (c, rate, blockSize, impulse (length), label + ", impulse");
            }
}

// The rack runs with denormals flushed: the tail of a click then ends in zeros.
TEST (RoomReverb, MatchesJuceReverbWithDenormalsFlushed)
{
    const juce::ScopedNoDenormals noDenormals;
    for (const auto& c : cases)
        for (const int blockSize : { 7, 512 })
            expectBitEqual (c, 44100.0, blockSize, impulse (3 * 44100), std::string (c.name) + ", flushed");
}

// Output after the first block of a signal: a fresh reverb's, or one that ran
// noise and was then reset or re-rated.
std::vector<float> leftAfter (RoomReverb& reverb, const Stereo& signal)
{
    Stereo s = signal;
    reverb.processStereo (s.left.data(), s.right.data(), (int) s.left.size());
    return s.left;
}

TEST (RoomReverb, ResetAndNewRateClearTheTails)
{
    const Stereo click = impulse (4096);
    struct Clear { const char* name; void (*clear) (RoomReverb&); };
    const Clear clears[] = {
        { "reset", [] (RoomReverb& r) { r.reset(); } },
        { "same rate", [] (RoomReverb& r) { r.setSampleRate (48000.0); } },
        { "via a higher rate", [] (RoomReverb& r) {
             // Run at 192 kHz past every 48 kHz line's length, then come back.
             r.setSampleRate (192000.0);
             Stereo s = noise (7000, 5);
             r.processStereo (s.left.data(), s.right.data(), (int) s.left.size());
             r.setSampleRate (48000.0);
         } },
    };

    for (const auto& c : clears)
    {
        RoomReverb fresh;
        fresh.setSampleRate (48000.0);
        fresh.setParameters (rackParameters);
        fresh.setSampleRate (48000.0); // settles the smoothing, as the rack's reset does
        const auto expected = leftAfter (fresh, click);

        RoomReverb used;
        used.setSampleRate (48000.0);
        used.setParameters (rackParameters);
        used.setSampleRate (48000.0);
        Stereo loud = noise (20000, 3); // ends mid-line, so the indices are off their start
        used.processStereo (loud.left.data(), loud.right.data(), (int) loud.left.size());
        ASSERT_NE (leftAfter (used, click), expected) << c.name << ": the tail should still sound";

        c.clear (used);
        EXPECT_EQ (leftAfter (used, click), expected) << c.name;
    }
}

} // namespace
} // namespace pg
