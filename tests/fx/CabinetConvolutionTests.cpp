// The cabinet convolution's cost per callback and its loader's memory: a long
// response must not make one callback in many do its whole tail, and a burst
// of loads must not queue a copy of every response.
#include "engine/fx/EffectsRack.h"
#include "engine/fx/ImpulseResponseNode.h"
#include "engine/fx/PartitionedConvolver.h"
#include "engine/fx/RealFft.h"
#include "WavBytes.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace pg
{
namespace
{

float decayingNoise (int channel, int frame, int frames)
{
    const auto noise = (float) (((unsigned) frame * 2654435761u + (unsigned) channel * 40503u) >> 8 & 0xffff) / 32768.0f - 1.0f;
    return 0.5f * noise * std::exp (-3.0f * (float) frame / (float) frames);
}

juce::MemoryBlock noiseResponse (double rate, int channels, double seconds)
{
    test::WavRecipe s;
    s.sampleRate = rate;
    s.channels = channels;
    s.frames = (int) (seconds * rate);
    s.floatSamples = true;
    s.sample = [frames = s.frames] (int c, int f) { return decayingNoise (c, f, frames); };
    return test::makeWav (s);
}

//==============================================================================
struct CallbackCase
{
    double rate;
    int block;
};

class CabinetCallbackWork : public ::testing::TestWithParam<CallbackCase>
{
};

// Transforms of each size run by every callback over four periods of the
// longest partition: no callback may run more than its share of a size,
// rounded up, plus one. Counting transforms, not time, keeps this exact. The
// shortest transforms (up to four blocks of 64 long) belong to the response's
// head, which is computed with every block of 64 samples and so follows the
// blocks, not the callbacks.
TEST_P (CabinetCallbackWork, EveryCallbackRunsItsShareOfEachTransformSize)
{
    const auto [rate, block] = GetParam();
    const auto response = noiseResponse (rate, 2, 2.0);

    EffectsRackHandle rack;
    ASSERT_TRUE (rack.loadImpulseResponse (response.getData(), response.getSize()).wasOk());
    rack.prepare (rate, block);
    ASSERT_EQ (rack.getRack().getCabinetResponseLength(), (int) (2.0 * rate));

    constexpr int minLog2 = 9, maxLog2 = 15; // 512 points and more
    const int callbacks = 4 * 8192 / block + 1;
    std::array<std::vector<std::uint64_t>, maxLog2 + 1> perCallback;
    juce::AudioBuffer<float> buffer (2, block);
    juce::Random random (3);

    for (int n = 0; n < callbacks; ++n)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);

        std::array<std::uint64_t, maxLog2 + 1> before {};
        for (int s = minLog2; s <= maxLog2; ++s)
            before[(size_t) s] = RealFft::transformsRun (s);
        rack.process (buffer);
        for (int s = minLog2; s <= maxLog2; ++s)
            perCallback[(size_t) s].push_back (RealFft::transformsRun (s) - before[(size_t) s]);
    }

    int sizesSeen = 0;
    for (int s = minLog2; s <= maxLog2; ++s)
    {
        const auto& counts = perCallback[(size_t) s];
        std::uint64_t total = 0;
        for (auto c : counts)
            total += c;
        if (total == 0)
            continue;
        ++sizesSeen;
        const auto share = (total + counts.size() - 1) / counts.size();
        EXPECT_LE (*std::max_element (counts.begin(), counts.end()), share + 1)
            << "transforms of " << (1 << s) << " points: " << total << " over " << counts.size() << " callbacks";
    }
    EXPECT_GE (sizesSeen, 1); // the response's tail
}

INSTANTIATE_TEST_SUITE_P (LongStereoResponse, CabinetCallbackWork,
                          ::testing::Values (CallbackCase { 192000.0, 64 }, CallbackCase { 192000.0, 32 },
                                             CallbackCase { 96000.0, 32 }, CallbackCase { 48000.0, 512 },
                                             CallbackCase { 48000.0, 1 }),
                          [] (const auto& test) {
                              return std::to_string ((int) test.param.rate) + "Hz" + std::to_string (test.param.block) + "Samples";
                          });

//==============================================================================
juce::AudioBuffer<float> noiseBuffer (int channels, int frames)
{
    juce::AudioBuffer<float> b (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int f = 0; f < frames; ++f)
            b.setSample (c, f, decayingNoise (c, f, frames));
    return b;
}

using Blocks = std::vector<std::array<std::vector<float>, 2>>;

Blocks randomBlocks (int count)
{
    juce::Random random (11);
    Blocks blocks ((size_t) count);
    for (auto& b : blocks)
        for (auto& channel : b)
        {
            channel.resize (PartitionedConvolver::blockSize);
            for (auto& x : channel)
                x = random.nextFloat() - 0.5f;
        }
    return blocks;
}

// Feeds the blocks, advancing the spread work in pieces of the given sizes
// (cycled) as a host's callbacks would.
Blocks convolve (PartitionedConvolver& convolver, const Blocks& input, std::initializer_list<int> pieces)
{
    Blocks output (input.size());
    auto piece = pieces.begin();
    int fed = 0; // samples of the current block already advanced
    for (size_t b = 0; b < input.size(); ++b)
    {
        while (fed < PartitionedConvolver::blockSize)
        {
            const int k = std::min (*piece, PartitionedConvolver::blockSize - fed);
            convolver.advance (k);
            fed += k;
            if (++piece == pieces.end())
                piece = pieces.begin();
        }
        fed = 0;
        const float* in[2] = { input[b][0].data(), input[b][1].data() };
        for (auto& channel : output[b])
            channel.resize (PartitionedConvolver::blockSize);
        float* out[2] = { output[b][0].data(), output[b][1].data() };
        convolver.process (in, out);
    }
    return output;
}

struct OldPathCase
{
    int channels, frames;
    double fileRate, rate;
    bool loaded; // false: nothing loaded, JUCE's own stand-in
};

class CabinetOldPath : public ::testing::TestWithParam<OldPathCase>
{
};

// The response prepared and convolved here against juce::dsp::Convolution with
// the partitioning the cabinet used before (a 4096-sample head, 64-sample
// blocks): the same signal within single-precision rounding.
TEST_P (CabinetOldPath, MatchesJuceConvolutionWithinFloatRounding)
{
    const auto c = GetParam();
    juce::AudioBuffer<float> response (1, 1);
    response.setSample (0, 0, 1.0f);
    double responseRate = 44100.0;
    if (c.loaded)
    {
        response = noiseBuffer (c.channels, c.frames);
        responseRate = c.fileRate;
    }

    juce::dsp::Convolution old { juce::dsp::Convolution::NonUniform { 4096 } };
    if (c.loaded)
        old.loadImpulseResponse (juce::AudioBuffer<float> (response), responseRate, juce::dsp::Convolution::Stereo::yes,
                                 juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::yes);
    old.prepare ({ c.rate, (juce::uint32) PartitionedConvolver::blockSize, 2 }); // builds the loaded response

    PartitionedConvolver convolver (prepareResponseForRate (response, responseRate, c.rate, c.loaded));
    ASSERT_EQ (convolver.getResponseLength(), old.getCurrentIRSize());

    const int blocks = (convolver.getResponseLength() + 3 * 8192) / PartitionedConvolver::blockSize;
    const auto input = randomBlocks (blocks);
    const auto ours = convolve (convolver, input, { 64 });

    double peak = 0.0, worst = 0.0;
    for (size_t b = 0; b < input.size(); ++b)
    {
        std::array<std::vector<float>, 2> expected = input[b];
        const float* in[2] = { input[b][0].data(), input[b][1].data() };
        float* out[2] = { expected[0].data(), expected[1].data() };
        juce::dsp::AudioBlock<const float> inBlock (in, 2, (size_t) PartitionedConvolver::blockSize);
        juce::dsp::AudioBlock<float> outBlock (out, 2, (size_t) PartitionedConvolver::blockSize);
        old.process (juce::dsp::ProcessContextNonReplacing<float> (inBlock, outBlock));

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < PartitionedConvolver::blockSize; ++i)
            {
                peak = std::max (peak, (double) std::abs (expected[(size_t) ch][(size_t) i]));
                worst = std::max (worst, (double) std::abs (expected[(size_t) ch][(size_t) i] - ours[b][(size_t) ch][(size_t) i]));
            }
    }
    ASSERT_GT (peak, 0.0);
    EXPECT_LT (worst / peak, 2e-6) << "largest difference " << worst << " at a peak of " << peak;
}

INSTANTIATE_TEST_SUITE_P (Responses, CabinetOldPath,
                          ::testing::Values (OldPathCase { 2, 96000, 48000.0, 48000.0, true },   // 2 s stereo, same rate
                                             OldPathCase { 2, 384000, 192000.0, 192000.0, true }, // the longest legal
                                             OldPathCase { 1, 5082, 44100.0, 48000.0, true },    // the default's shape
                                             OldPathCase { 1, 12000, 48000.0, 96000.0, true },   // upsampled
                                             OldPathCase { 2, 3000, 96000.0, 44100.0, true },    // head only, downsampled
                                             OldPathCase { 1, 1, 48000.0, 48000.0, true },       // a single sample
                                             OldPathCase { 1, 1, 44100.0, 48000.0, false }),     // nothing loaded
                          [] (const auto& test) {
                              const auto& c = test.param;
                              return std::string (c.loaded ? "" : "Unloaded") + std::to_string (c.channels) + "x" + std::to_string (c.frames)
                                     + "At" + std::to_string ((int) c.fileRate) + "To" + std::to_string ((int) c.rate);
                          });

// How the host splits its callbacks moves the spread work between them but
// never changes the result, and every block's spectrum products stay near the
// mean: the long partitions' products are not gathered into one block.
TEST (PartitionedConvolver, SplitCallbacksGiveTheSameOutputAndEvenProducts)
{
    PartitionedConvolver convolver (noiseBuffer (2, 96000));
    const int blocks = 4 * 4096 / PartitionedConvolver::blockSize * 6; // six periods of the longest partition, four times over
    const auto input = randomBlocks (blocks);

    const auto whole = convolve (convolver, input, { 64 });
    for (auto pieces : { std::initializer_list<int> { 1 }, { 32 }, { 7, 50, 3, 13 } })
    {
        convolver.reset();
        EXPECT_TRUE (convolve (convolver, input, pieces) == whole);
    }

    convolver.reset();
    std::vector<std::uint64_t> products;
    const float* in[2] = { input[0][0].data(), input[0][1].data() };
    float out[2][PartitionedConvolver::blockSize];
    float* outs[2] = { out[0], out[1] };
    for (int b = 0; b < blocks; ++b)
    {
        const auto before = convolver.getProductsRun();
        convolver.advance (PartitionedConvolver::blockSize);
        convolver.process (in, outs);
        products.push_back (convolver.getProductsRun() - before);
    }
    const double mean = (double) (convolver.getProductsRun()) / blocks;
    EXPECT_LE ((double) *std::max_element (products.begin(), products.end()), 1.25 * mean) << "mean " << mean;
}

// The response as the convolution plays it: an empty one is a unit impulse;
// normalised, each is scaled to 0.125 / sqrt (the largest channel energy)
// unless that energy is below 1e-8 (then it stays as it is); otherwise it is
// scaled by the rate ratio. Before that a load scales the response to a peak
// of 1, leaving a silent one silent.
TEST (CabinetResponse, PreparedAsTheConvolutionPlaysIt)
{
    struct Case
    {
        const char* name;
        std::vector<float> samples; // one channel; empty: no samples
        bool normalise;
        double responseRate;
    };
    const float tiny = std::sqrt (1.1e-8f / 2.0f);
    const Case cases[] = {
        { "empty", {}, false, 48000.0 },
        { "empty, normalised", {}, true, 48000.0 },
        { "silent", { 0.0f, 0.0f, 0.0f }, true, 48000.0 },
        { "energy just above the floor", { tiny, -tiny }, true, 48000.0 },
        { "energy below the floor", { 6e-5f, 6e-5f }, true, 48000.0 },
        { "plain", { 0.5f, -0.25f, 0.125f }, true, 48000.0 },
        { "not normalised", { 0.5f, -0.25f }, false, 48000.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> response (c.samples.empty() ? 0 : 1, (int) c.samples.size());
        for (int i = 0; i < (int) c.samples.size(); ++i)
            response.setSample (0, i, c.samples[(size_t) i]);
        const auto got = prepareResponseForRate (response, c.responseRate, 48000.0, c.normalise);
        std::vector<double> want (c.samples.begin(), c.samples.end());
        if (want.empty())
            want = { 1.0 };
        double energy = 0.0;
        for (double x : want)
            energy += x * x;
        const double gain = ! c.normalise ? 1.0 : ((float) energy < 1e-8f ? 1.0 : 0.125 / std::sqrt (energy));
        ASSERT_EQ (got.getNumSamples(), (int) want.size());
        for (int i = 0; i < (int) want.size(); ++i)
            EXPECT_NEAR (got.getSample (0, i), want[(size_t) i] * gain, 1e-6 * std::abs (want[(size_t) i] * gain) + 1e-30) << i;
    }

    for (const float peak : { 0.0f, 1.0f, 0.25f, -3.0f })
    {
        SCOPED_TRACE (peak);
        ImpulseResponseNode node;
        node.buffer.setSize (2, 3);
        node.buffer.clear();
        node.buffer.setSample (1, 1, peak);
        node.buffer.setSample (0, 2, peak / 2.0f);
        scaleToUnitPeak (node);
        const float scale = peak == 0.0f ? 0.0f : 1.0f / std::abs (peak);
        EXPECT_EQ (node.buffer.getSample (1, 1), peak * scale);
        EXPECT_EQ (node.buffer.getSample (0, 2), peak / 2.0f * scale);
        EXPECT_EQ (node.buffer.getSample (0, 0), 0.0f);
    }
}

//==============================================================================
// Bytes the C library's allocator has handed out and not had back.
std::size_t liveHeapBytes()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Responses loaded one after another, each followed by a callback that may
// take it: the memory held at the worst moment stays that of a few responses
// (playing, fading out, waiting, being loaded), never one per load.
TEST (CabinetLoads, ABurstOfLoadsKeepsAtMostOneResponseWaiting)
{
#if PG_SANITIZE
    GTEST_SKIP() << "a sanitizer's allocator keeps its own books, not the C library's";
#else
    const auto response = noiseResponse (48000.0, 2, 0.5);
    constexpr int loads = 400;

    EffectsRackHandle rack;
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();

    const auto empty = liveHeapBytes();
    ASSERT_TRUE (rack.loadImpulseResponse (response.getData(), response.getSize()).wasOk());
    rack.prepare (48000.0, 64);
    rack.process (buffer);
    const auto perResponse = (double) (liveHeapBytes() - std::min (empty, liveHeapBytes()));
    ASSERT_GT (perResponse, 0.0);

    std::size_t peak = 0;
    for (int n = 0; n < loads; ++n)
    {
        ASSERT_TRUE (rack.loadImpulseResponse (response.getData(), response.getSize()).wasOk());
        peak = std::max (peak, liveHeapBytes());
        rack.process (buffer);
        peak = std::max (peak, liveHeapBytes());
    }

    const double heldResponses = (double) (peak - std::min (empty, peak)) / perResponse;
    EXPECT_LE (heldResponses, 4.0) << "one response holds " << perResponse << " bytes";
#endif
}

// A response loaded while audio runs replaces the playing one through a 50 ms
// linear crossfade: with a response that only inverts the signal, the output
// swings through zero smoothly instead of jumping to the other sign.
TEST (CabinetLoads, ANewResponseFadesInOverFiftyMilliseconds)
{
    const auto click = [] (float sign) {
        test::WavRecipe w;
        w.frames = 16;
        w.sample = [sign] (int, int f) { return f == 0 ? 0.5f * sign : 0.0f; };
        return test::makeWav (w);
    };
    const auto plain = click (1.0f), inverted = click (-1.0f);
    constexpr double rate = 48000.0;
    constexpr int block = 64, switchBlock = 100, blocks = 200;
    const int fadeSamples = (int) (0.05 * rate); // 50 ms

    EffectsRackHandle rack;
    ASSERT_TRUE (rack.loadImpulseResponse (plain.getData(), plain.getSize()).wasOk());
    EffectSettings s;
    s.cabEnabled = true;
    s.cabLowCut = 10.0f;
    s.cabHighCut = 20000.0f;
    rack.setSettings (s);
    rack.prepare (rate, block);

    std::vector<float> out, in;
    juce::AudioBuffer<float> buffer (2, block);
    for (int b = 0; b < blocks; ++b)
    {
        if (b == switchBlock)
            ASSERT_TRUE (rack.loadImpulseResponse (inverted.getData(), inverted.getSize()).wasOk());
        for (int i = 0; i < block; ++i)
        {
            const auto x = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 200.0 * (b * block + i) / rate);
            in.push_back (x);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        rack.process (buffer);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }

    const auto stepAt = [&] (int i) { return std::abs (out[(size_t) i] - out[(size_t) i - 1]); };
    const int switchAt = switchBlock * block;
    float steadyStep = 0.0f, switchStep = 0.0f;
    for (int i = switchAt - 4000; i < switchAt; ++i)
        steadyStep = std::max (steadyStep, stepAt (i));
    for (int i = switchAt; i < (int) out.size(); ++i)
        switchStep = std::max (switchStep, stepAt (i));
    EXPECT_LT (switchStep, 1.1f * steadyStep);

    // Once the fade is over, the inverted response alone: the output mirrors
    // the output a whole number of the sine's periods (240 samples) earlier,
    // before the switch.
    constexpr int periodsBack = 27 * 240;
    static_assert (periodsBack >= (blocks - switchBlock) * block);
    for (int i = switchAt + 2 * EffectsRack::latencySamples + fadeSamples; i < (int) out.size(); ++i)
        ASSERT_NEAR (out[(size_t) i], -out[(size_t) (i - periodsBack)], 2e-3f) << i;
}

} // namespace
} // namespace pg
