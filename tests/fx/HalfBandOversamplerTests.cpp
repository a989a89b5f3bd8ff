/*
 * Runs HalfBandOversampler beside juce::dsp::Oversampling set up with the same two filter stages
 * and requires equal bits throughout. A shared helper cuts a signal into blocks, compares the
 * four-times upsampled data, applies the same nonlinearity to both, then compares the downsampled
 * output. Both filters carry history from block to block, so a pair must enter the helper in
 * matching states. Further tests cover latency, clearing by reset and prepare, and the absence of
 * allocations while processing.
 */
#include "AllocationCounter.h"

#include "engine/common/Units.h"
#include "engine/fx/HalfBandOversampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pg
{
namespace
{
using Design = HalfBandOversampler::StageDesign;
using Signal = std::vector<std::vector<float>>; // [channel][sample]

constexpr int channels = HalfBandOversampler::numChannels;
// Every block size in the splits must stay within this, since both oversamplers and the output
// buffers are sized by it.
constexpr int maxBlock = 512;
// Not a multiple of 512, so even the largest blocks end on a short one: five of 512, then 440.
constexpr int length = 3000;

struct StagePair
{
    const char* name;
    Design first, second;
    // Expected total delay, counted in samples at the original rate.
    float latency;
};

// The drive's stages first: 59.5 samples of filter latency, which the
// allpass rounds up by 1.5 to 61. JUCE's lower quality stages have a whole
// 40 samples, so no allpass runs.
const StagePair stagePairs[] = {
    { "drive", { 0.05f, -90.0f, 0.06f, -75.0f }, { 0.1f, -80.0f, 0.12f, -65.0f }, 61.0f },
    { "lower quality", { 0.06f, -70.0f, 0.075f, -60.0f }, { 0.12f, -78.0f, 0.15f, -68.0f }, 40.0f },
};

std::unique_ptr<juce::dsp::Oversampling<float>> makeReference (const StagePair& p)
{
    constexpr auto halfBand = juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple;
    auto o = std::make_unique<juce::dsp::Oversampling<float>> ((size_t) channels);
    o->addOversamplingStage (halfBand, p.first.transitionUp, p.first.stopbandDbUp, p.first.transitionDown,
                             p.first.stopbandDbDown);
    o->addOversamplingStage (halfBand, p.second.transitionUp, p.second.stopbandDbUp, p.second.transitionDown,
                             p.second.stopbandDbDown);
    o->setUsingIntegerLatency (true);
    // This comes last because it sizes the buffers of the stages added so far, each for the rate
    // it runs at.
    o->initProcessing ((size_t) maxBlock);
    return o;
}

Signal makeSignal (const std::function<float (int channel, int i)>& f)
{
    Signal s ((size_t) channels, std::vector<float> ((size_t) length));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            s[(size_t) c][(size_t) i] = f (c, i);
    return s;
}

struct NamedSignal
{
    const char* name;
    Signal samples;
};

// The channels differ, so a swapped or shared channel state shows.
const std::vector<NamedSignal>& signals()
{
    // Built once, on first use, and shared by the tests. Some of them pick entries by position,
    // [0] for noise and [1] for the impulse, so the order matters.
    static const std::vector<NamedSignal> all = {
        { "noise", makeSignal ([] (int c, int i) {
              // Channel 1 is the same sequence 7919 samples further on. That is more than the
              // signal's 3000, so the channels never share a stretch.
              const unsigned h = ((unsigned) i + 7919u * (unsigned) c) * 2654435761u;
              return (float) (h >> 8) / 8388608.0f - 1.0f;
          }) },
        { "impulse", makeSignal ([] (int c, int i) { return i == 3 + 50 * c ? 1.0f : 0.0f; }) },
        { "full-scale sine", makeSignal ([] (int c, int i) {
              return (float) std::sin (units::twoPi * (c == 0 ? 997.0 : 5003.0) * i / 48000.0);
          }) },
    };
    return all;
}

struct Split
{
    const char* name;
    std::vector<int> blocks; // repeated until the signal ends
};

// The latency test picks the mixed split as splits[4], so new entries belong after it.
const Split splits[] = {
    { "1", { 1 } },
    { "7", { 7 } },
    { "64", { 64 } },
    { "512", { 512 } },
    { "mixed", { 1, 512, 3, 17, 64, 2, 255, 16, 5, 100, 33 } },
};

// The index of the first sample whose bits differ, or -1.
int firstDifference (const float* a, const float* b, int n)
{
    // Comparing bytes is stricter than ==: 0.0 and -0.0 count as different, while NaNs with the
    // same bits count as equal.
    for (int i = 0; i < n; ++i)
        if (std::memcmp (a + i, b + i, sizeof (float)) != 0)
            return i;
    return -1;
}

// What the drive might do between the two paths: the same on both sides.
float shape (float x) { return std::tanh (3.0f * x); }

// Runs the signal through both oversamplers block by block and checks every
// upsampled block and every output block for bit equality.
void expectSameAsReference (HalfBandOversampler& ours, juce::dsp::Oversampling<float>& reference,
                            const Signal& input, const std::vector<int>& blocks, const std::string& context)
{
    juce::AudioBuffer<float> oursOut (channels, maxBlock), referenceOut (channels, maxBlock);
    size_t next = 0;
    for (int start = 0; start < length;)
    {
        // The sizes repeat in a cycle and the last block is cut to fit. One round of the mixed
        // split is 1008 samples, so in the third round its final 33 shrinks to 9. A size of 0
        // would not advance start.
        const int n = std::min (blocks[next++ % blocks.size()], length - start);
        // Both pointers are written out, so this line assumes exactly two channels.
        const float* in[channels] = { input[0].data() + start, input[1].data() + start };
        const juce::dsp::AudioBlock<const float> block (in, channels, (size_t) n);

        // The returned block is a view of the oversampler's own buffer. processSamplesDown
        // receives only a destination, so whatever the drive stage does must be written through
        // this view before that call.
        auto oursUp = ours.processSamplesUp (block);
        auto referenceUp = reference.processSamplesUp (block);
        ASSERT_EQ (oursUp.getNumSamples(), referenceUp.getNumSamples()) << context;
        ASSERT_EQ (oursUp.getNumChannels(), referenceUp.getNumChannels()) << context;
        for (int c = 0; c < channels; ++c)
        {
            float* a = oursUp.getChannelPointer ((size_t) c);
            float* b = referenceUp.getChannelPointer ((size_t) c);
            // Two stages that each double the rate give 4 * n samples per channel.
            ASSERT_EQ (firstDifference (a, b, 4 * n), -1)
                << context << ", up, channel " << c << ", block at " << start;
            // The shaped value is computed once and stored on both sides, so a difference found
            // later can only come from the way down.
            for (int i = 0; i < 4 * n; ++i)
                a[i] = b[i] = shape (a[i]);
        }

        // These blocks cover just the first n samples of the larger buffers, and their length
        // tells processSamplesDown how much to produce.
        juce::dsp::AudioBlock<float> oursBlock (oursOut.getArrayOfWritePointers(), channels, (size_t) n);
        juce::dsp::AudioBlock<float> referenceBlock (referenceOut.getArrayOfWritePointers(), channels, (size_t) n);
        ours.processSamplesDown (oursBlock);
        reference.processSamplesDown (referenceBlock);
        for (int c = 0; c < channels; ++c)
            ASSERT_EQ (firstDifference (oursOut.getReadPointer (c), referenceOut.getReadPointer (c), n), -1)
                << context << ", down, channel " << c << ", block at " << start;
        start += n;
    }
}

TEST (HalfBandOversampler, MatchesJuceBitForBitOnEverySignalAndSplit)
{
    const auto& drive = stagePairs[0];
    for (const auto& signal : signals())
        for (const auto& split : splits)
        {
            // A new pair for each combination gives both sides an empty history, so one split
            // cannot influence the next.
            HalfBandOversampler ours (drive.first, drive.second);
            ours.prepare (maxBlock);
            auto reference = makeReference (drive);
            expectSameAsReference (ours, *reference, signal.samples, split.blocks,
                                   std::string (signal.name) + ", blocks of " + split.name);
        }
}

TEST (HalfBandOversampler, MatchesJuceLatencyAndOutputForOtherStages)
{
    for (const auto& pair : stagePairs)
    {
        HalfBandOversampler ours (pair.first, pair.second);
        ours.prepare (maxBlock);
        auto reference = makeReference (pair);
        EXPECT_EQ (ours.getLatencyInSamples(), reference->getLatencyInSamples()) << pair.name;
        // Agreement with JUCE alone would not show that the latency is whole, so it is also
        // compared with its own floor.
        EXPECT_EQ (ours.getLatencyInSamples(), std::floor (ours.getLatencyInSamples())) << pair.name;
        EXPECT_EQ (ours.getLatencyInSamples(), pair.latency) << pair.name;
        expectSameAsReference (ours, *reference, signals()[0].samples, splits[4].blocks, pair.name);
    }
}

TEST (HalfBandOversampler, ResetForgetsEverythingHeard)
{
    const auto& drive = stagePairs[0];
    const auto& noise = signals()[0].samples;
    // The impulse channels are silent up to samples 3 and 53, so noise left in the filters would
    // show in the first outputs.
    const auto& impulse = signals()[1].samples;

    HalfBandOversampler used (drive.first, drive.second);
    used.prepare (maxBlock);
    auto reference = makeReference (drive);
    expectSameAsReference (used, *reference, noise, { 64 }, "before reset");

    // Afterwards it must match a reference that never heard the noise.
    used.reset();
    auto fresh = makeReference (drive);
    expectSameAsReference (used, *fresh, impulse, { 64 }, "after reset");

    // Preparing again clears as well.
    expectSameAsReference (used, *fresh, noise, { 7 }, "before prepare");
    used.prepare (maxBlock);
    fresh = makeReference (drive);
    expectSameAsReference (used, *fresh, impulse, { 7 }, "after prepare");
}

TEST (HalfBandOversampler, ProcessingAllocatesNothing)
{
    const auto& drive = stagePairs[0];
    HalfBandOversampler ours (drive.first, drive.second);
    ours.prepare (maxBlock);
    juce::AudioBuffer<float> buffer (channels, maxBlock);
    buffer.clear();
    juce::dsp::AudioBlock<float> block (buffer);

    // Counting starts after prepare and the buffer's creation, which may allocate. The blocks
    // below are views and own no samples.
    const test::ScopedAllocationCount counter;
    for (int n : { 1, 7, maxBlock })
    {
        auto sub = block.getSubBlock (0, (size_t) n);
        ours.processSamplesUp (juce::dsp::AudioBlock<const float> (sub));
        ours.processSamplesDown (sub);
    }
    // reset is inside the counted stretch too, so it must clear its state without allocating.
    ours.reset();
    EXPECT_EQ (counter.count(), 0u);
}

} // namespace
} // namespace pg
