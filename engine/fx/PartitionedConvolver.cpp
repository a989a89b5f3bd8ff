#include "engine/fx/PartitionedConvolver.h"

#include <algorithm>
#include <cstring>

namespace pg
{

namespace
{
// Partition sizes along the response and where each size starts. A longer
// size starts at twice its length, so one of its input blocks, complete at
// the end of a period, is heard only a period later: that period is the time
// its work is spread over.
struct LevelLayout { int partition, offset; };
constexpr LevelLayout layout[] = { { 64, 0 }, { 512, 1024 }, { 4096, 8192 } };
constexpr int layoutLevels = (int) (sizeof (layout) / sizeof (layout[0]));

static_assert (layout[0].partition == PartitionedConvolver::blockSize && layout[0].offset == 0);
static_assert (layout[1].offset == 2 * layout[1].partition && layout[2].offset == 2 * layout[2].partition);
static_assert ((layout[1].offset - layout[0].offset) % layout[0].partition == 0
               && (layout[2].offset - layout[1].offset) % layout[1].partition == 0);

// The scheduled units are small enough that one adds little to a callback: a
// transform runs in its steps (a pass or two over its points each), a spectrum
// product in pieces of at most this many bins.
constexpr int maxBinsPerUnit = 1024;

// acc += x * h over interleaved complex bins.
void multiplyAdd (float* __restrict acc, const float* __restrict x, const float* __restrict h, int bins) noexcept
{
    for (int k = 0; k < bins; ++k)
    {
        const float xr = x[2 * k], xi = x[2 * k + 1];
        const float hr = h[2 * k], hi = h[2 * k + 1];
        acc[2 * k] += xr * hr - xi * hi;
        acc[2 * k + 1] += xr * hi + xi * hr;
    }
}
} // namespace

// One partition size: uniformly partitioned overlap-save convolution of the
// response's taps [offset, offset + parts * partition), with a frequency-domain
// delay line of the input's spectra.
struct PartitionedConvolver::Level
{
    Level (const juce::AudioBuffer<float>& response, int partitionSize, int startOffset, int endOffset)
        : partition (partitionSize),
          period (partitionSize / blockSize),
          parts ((std::min (endOffset, response.getNumSamples()) - startOffset + partitionSize - 1) / partitionSize),
          spectrumFloats (2 * partitionSize + 2),
          immediate (startOffset == 0),
          responseChannels (std::min (response.getNumChannels(), channels)),
          fft (2 * partitionSize),
          spectra ((std::size_t) (responseChannels * parts * spectrumFloats)),
          history ((std::size_t) (channels * 3 * partition)),
          delayLine ((std::size_t) (channels * parts * spectrumFloats)),
          accumulator ((std::size_t) (channels * spectrumFloats)),
          window ((std::size_t) (2 * partition)),
          results ((std::size_t) (2 * channels * partition))
    {
        const float scale = 1.0f / (float) (2 * partition); // the inverse transform's gain
        for (int c = 0; c < responseChannels; ++c)
            for (int p = 0; p < parts; ++p)
            {
                std::fill (window.begin(), window.end(), 0.0f);
                const int first = startOffset + p * partition;
                const int count = std::min (partition, response.getNumSamples() - first);
                const float* taps = response.getReadPointer (c, first);
                for (int i = 0; i < count; ++i)
                    window[(std::size_t) i] = taps[i] * scale;
                fft.forward (window.data(), spectrum (c, p));
            }

        // Both forward transforms first (every product needs the new spectrum),
        // then the products, then the inverse transforms. A unit costs about
        // the points or bins it passes over.
        const int bins = partition + 1;
        const int pieces = (bins + maxBinsPerUnit - 1) / maxBinsPerUnit;
        for (int c = 0; c < channels; ++c)
            for (int step = 0; step < fft.steps(); ++step)
                addUnit ({ Unit::forward, c, step, 0, 0 }, partition);
        for (int c = 0; c < channels; ++c)
            for (int p = 0; p < parts; ++p)
                for (int piece = 0; piece < pieces; ++piece)
                {
                    const int first = bins * piece / pieces, last = bins * (piece + 1) / pieces;
                    addUnit ({ Unit::product, c, p, first, last - first }, last - first);
                }
        for (int c = 0; c < channels; ++c)
            for (int step = 0; step < fft.steps(); ++step)
                addUnit ({ Unit::inverse, c, step, 0, 0 }, partition);

        reset();
    }

    void reset() noexcept
    {
        std::fill (history.begin(), history.end(), 0.0f);
        std::fill (delayLine.begin(), delayLine.end(), 0.0f);
        std::fill (accumulator.begin(), accumulator.end(), 0.0f);
        std::fill (results.begin(), results.end(), 0.0f);
        blocksSeen = 0;
        computing = -1;
        nextUnit = units.size();
        samplesElapsed = 0;
    }

    // Takes one block of input and adds this level's output for it to sum.
    void process (const float* const* input, float (*sum)[blockSize], std::uint64_t& products) noexcept
    {
        const auto b = blocksSeen++;
        const int step = (int) (b % period);
        const auto k = b / period;

        for (int c = 0; c < channels; ++c)
            std::memcpy (historyHalf (c, k) + step * blockSize, input[c], sizeof (float) * blockSize);

        // A delayed level plays the result of the input block two periods back.
        if (! immediate)
            addResult (k, step, sum);

        if (step == period - 1)
        {
            jassert (nextUnit == units.size()); // the previous block's work is done
            computing = k;
            nextUnit = 0;
            samplesElapsed = 0;
            if (immediate)
            {
                while (nextUnit < units.size())
                    run (units[nextUnit++], products);
                addResult (k, 0, sum);
            }
        }
    }

    // Runs the units the samples elapsed since the block completed have earned,
    // so that all are done one period after it: before its result is played.
    void advance (int samples, std::uint64_t& products) noexcept
    {
        if (nextUnit == units.size())
            return;
        const std::int64_t span = (std::int64_t) period * blockSize;
        samplesElapsed = std::min (samplesElapsed + samples, span);
        while (nextUnit < units.size() && costBefore[nextUnit] * span < totalCost * samplesElapsed)
            run (units[nextUnit++], products);
    }

    struct Unit
    {
        enum Kind { forward, product, inverse } kind;
        int channel;
        int index; // the transform's step, or the product's partition
        int firstBin, binCount;
    };

    void addUnit (Unit u, std::int64_t cost)
    {
        units.push_back (u);
        costBefore.push_back (totalCost);
        totalCost += cost;
    }

    void run (const Unit& u, std::uint64_t& products) noexcept
    {
        const auto j = computing;
        const int c = u.channel;
        switch (u.kind)
        {
            case Unit::forward:
                if (u.index == 0)
                {
                    // Overlap-save: the previous input block and this one.
                    std::memcpy (window.data(), historyHalf (c, j + 2), sizeof (float) * (std::size_t) partition);
                    std::memcpy (window.data() + partition, historyHalf (c, j), sizeof (float) * (std::size_t) partition);
                    std::fill (accumulatorOf (c), accumulatorOf (c) + spectrumFloats, 0.0f);
                }
                fft.forwardStep (window.data(), delayed (c, j), u.index);
                break;
            case Unit::product:
            {
                const int offset = 2 * u.firstBin;
                multiplyAdd (accumulatorOf (c) + offset, delayed (c, j - u.index) + offset,
                             spectrum (std::min (c, responseChannels - 1), u.index) + offset, u.binCount);
                if (u.firstBin + u.binCount == partition + 1)
                    ++products;
                break;
            }
            case Unit::inverse:
                fft.inverseStep (accumulatorOf (c), window.data(), u.index);
                if (u.index == fft.steps() - 1)
                    std::memcpy (result (j, c), window.data() + partition, sizeof (float) * (std::size_t) partition);
                break;
        }
    }

    void addResult (std::int64_t k, int step, float (*sum)[blockSize]) const noexcept
    {
        for (int c = 0; c < channels; ++c)
        {
            const float* r = results.data() + ((std::size_t) (k & 1) * channels + (std::size_t) c) * (std::size_t) partition
                             + (std::size_t) (step * blockSize);
            for (int i = 0; i < blockSize; ++i)
                sum[c][i] += r[i];
        }
    }

    float* spectrum (int c, int p) noexcept { return spectra.data() + ((std::size_t) (c * parts + p)) * (std::size_t) spectrumFloats; }
    float* historyHalf (int c, std::int64_t block) noexcept
    {
        return history.data() + ((std::size_t) c * 3 + (std::size_t) (block % 3)) * (std::size_t) partition;
    }
    // The delay line's slot for an input block; blocks before the first are
    // slots not yet written since the reset, so they hold zeros.
    float* delayed (int c, std::int64_t block) noexcept
    {
        const auto slot = (std::size_t) (((block % parts) + parts) % parts);
        return delayLine.data() + ((std::size_t) c * (std::size_t) parts + slot) * (std::size_t) spectrumFloats;
    }
    float* accumulatorOf (int c) noexcept { return accumulator.data() + (std::size_t) c * (std::size_t) spectrumFloats; }
    float* result (std::int64_t block, int c) noexcept
    {
        return results.data() + ((std::size_t) (block & 1) * channels + (std::size_t) c) * (std::size_t) partition;
    }

    const int partition, period, parts, spectrumFloats;
    const bool immediate;
    const int responseChannels;
    RealFft fft;
    std::vector<float> spectra, history, delayLine, accumulator, window, results;
    std::vector<Unit> units;
    std::vector<std::int64_t> costBefore;
    std::int64_t totalCost = 0;

    std::int64_t blocksSeen = 0, computing = -1, samplesElapsed = 0;
    std::size_t nextUnit = 0;
};

PartitionedConvolver::PartitionedConvolver (const juce::AudioBuffer<float>& response)
    : responseLength (std::max (response.getNumSamples(), 1))
{
    jassert (response.getNumChannels() >= 1 && response.getNumSamples() >= 1);
    for (int i = 0; i < layoutLevels && layout[i].offset < response.getNumSamples(); ++i)
    {
        const int end = i + 1 < layoutLevels ? layout[i + 1].offset : response.getNumSamples();
        levels.push_back (std::make_unique<Level> (response, layout[i].partition, layout[i].offset, end));
    }
}

PartitionedConvolver::~PartitionedConvolver() = default;

void PartitionedConvolver::reset() noexcept
{
    for (auto& level : levels)
        level->reset();
}

void PartitionedConvolver::process (const float* const* input, float* const* output) noexcept
{
    for (auto& channel : scratch)
        std::fill (std::begin (channel), std::end (channel), 0.0f);
    for (auto& level : levels)
        level->process (input, scratch, productsRun);
    for (int c = 0; c < channels; ++c)
        std::memcpy (output[c], scratch[c], sizeof (scratch[c]));
}

void PartitionedConvolver::advance (int samples) noexcept
{
    for (auto& level : levels)
        level->advance (samples, productsRun);
}

} // namespace pg
