// The cabinet convolution's cost per callback and its loader's memory: a long
// response must not make one callback in many do its whole tail, and a burst
// of loads must not queue a copy of every response.
#include "engine/fx/EffectsRack.h"
#include "engine/fx/RealFft.h"
#include "WavBytes.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cmath>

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
                                             CallbackCase { 48000.0, 1 }));

//==============================================================================
std::size_t liveHeapBytes()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Responses loaded faster than they can be built, each followed by a callback
// that takes it: the memory held at the worst moment stays that of a few
// responses (playing, fading out, waiting, being loaded), never one per load.
TEST (CabinetLoads, ABurstOfLoadsKeepsAtMostOneResponseWaiting)
{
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
    EXPECT_LE (heldResponses, 8.0) << "one response holds " << perResponse << " bytes";
}

} // namespace
} // namespace pg
