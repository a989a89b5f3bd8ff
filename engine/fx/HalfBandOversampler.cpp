#include "engine/fx/HalfBandOversampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The sums must round exactly as the scalar reference does: each product
// rounded before its sum. The build compiles this file with -ffp-contract=off
// (engine/CMakeLists.txt) so no multiply and add are fused.

namespace pg
{

namespace
{
constexpr int lanes = 4;
constexpr int tileVectors = 4;
constexpr int tile = lanes * tileVectors;

using Lanes = float __attribute__ ((vector_size ((std::size_t) lanes * sizeof (float))));

Lanes load (const float* p) noexcept
{
    Lanes v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

void store (float* p, Lanes v) noexcept { std::memcpy (p, &v, sizeof v); }

// out[i] = sum over j ascending of (x[i + j] + x[i + half - j]) * taps[j],
// started from zero, for i < n. Each lane computes one output with exactly
// that order of operations; `count` is a multiple of `vectors * lanes`.
template <int vectors>
void symmetricSumsTiled (const float* x, const float* taps, int numTaps, int half, float* out, int count) noexcept
{
    for (int i = 0; i < count; i += vectors * lanes)
    {
        Lanes acc[(std::size_t) vectors] {};
        for (int j = 0; j < numTaps; ++j)
        {
            const float t = taps[j];
            const Lanes tap = { t, t, t, t };
            const float* near = x + i + j;
            const float* far = x + i + half - j;
            for (int v = 0; v < vectors; ++v)
                acc[v] += (load (near + v * lanes) + load (far + v * lanes)) * tap;
        }
        for (int v = 0; v < vectors; ++v)
            store (out + i + v * lanes, acc[v]);
    }
}

void symmetricSums (const float* x, const float* taps, int numTaps, int half, float* out, int n) noexcept
{
    const int tiled = n - n % tile;
    symmetricSumsTiled<tileVectors> (x, taps, numTaps, half, out, tiled);
    const int vectored = n - n % lanes;
    symmetricSumsTiled<1> (x + tiled, taps, numTaps, half, out + tiled, vectored - tiled);
    for (int i = vectored; i < n; ++i)
    {
        float sum = 0.0f;
        for (int j = 0; j < numTaps; ++j)
            sum += (x[i + j] + x[i + half - j]) * taps[j];
        out[i] = sum;
    }
}

// Keeps the last `keep` samples of history-plus-block as the next history.
void keepHistory (std::vector<float>& buffer, int keep, int n) noexcept
{
    std::memmove (buffer.data(), buffer.data() + n, (size_t) keep * sizeof (float));
}
} // namespace

//==============================================================================
HalfBandOversampler::HalfBandOversampler (const StageDesign& first, const StageDesign& second)
{
    const StageDesign* designs[] = { &first, &second };
    for (int s = 0; s < 2; ++s)
    {
        stages[s].up = design (designs[s]->transitionUp, designs[s]->stopbandDbUp);
        stages[s].down = design (designs[s]->transitionDown, designs[s]->stopbandDbDown);
        // The odd samples bypass the sum through a delay of a quarter of
        // the order plus one, as JUCE's circular buffer delays them.
        stages[s].oddDelay = stages[s].down.half / 2 + 1;
    }

    // The latency as JUCE adds it up: each stage's (up order + down order) / 2
    // at its own rate, divided down to the base rate.
    float uncompensated = 0.0f;
    int order = 1;
    for (const auto& stage : stages)
    {
        order *= 2;
        const int filterOrders = 2 * stage.up.half + 2 * stage.down.half;
        uncompensated += (float) filterOrders * 0.5f / (float) order;
    }

    // The allpass delay that makes it whole, kept at 0.618 samples or more.
    float delay = 1.0f - (uncompensated - std::floor (uncompensated));
    if (delay == 1.0f)
        delay = 0.0f;
    else if (delay < 0.618f)
        delay += 1.0f;
    latency = uncompensated + delay;

    // The allpass's own split of the delay into whole and fractional parts.
    int delayInt = (int) std::floor (delay);
    float delayFrac = delay - (float) delayInt;
    if (delayFrac < 0.618f && delayInt >= 1)
    {
        delayFrac++;
        delayInt--;
    }
    jassert (delayInt == 0); // a one-sample history is enough
    fractionalDelay.active = delay > 0.0f;
    fractionalDelay.alpha = (1 - delayFrac) / (1 + delayFrac);
}

HalfBandOversampler::HalfBand HalfBandOversampler::design (float transition, float stopbandDb)
{
    auto coefficients = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transition, stopbandDb);
    const float* fir = coefficients->getRawCoefficients();
    const int size = (int) coefficients->getFilterOrder() + 1;

    HalfBand band;
    band.half = size / 2;
    // Order 4k + 2: the taps next to the centre at odd distances are the
    // non-zero ones, and those at even distances are zero.
    jassert (size % 4 == 3);
    for (int k = 0; k < band.half; k += 2)
        band.taps.push_back (fir[k]);
    band.centre = fir[band.half];
    return band;
}

//==============================================================================
void HalfBandOversampler::Stage::prepare (int maxInputSize)
{
    sums.assign ((size_t) maxInputSize, 0.0f);
    for (int c = 0; c < numChannels; ++c)
    {
        upHistory[(size_t) c].assign ((size_t) (up.half + maxInputSize), 0.0f);
        downEven[(size_t) c].assign ((size_t) (down.half + maxInputSize), 0.0f);
        downOdd[(size_t) c].assign ((size_t) (oddDelay + maxInputSize), 0.0f);
        output[(size_t) c].assign ((size_t) (2 * maxInputSize), 0.0f);
    }
}

void HalfBandOversampler::Stage::reset() noexcept
{
    for (auto* buffers : { &upHistory, &downEven, &downOdd, &output })
        for (auto& b : *buffers)
            std::fill (b.begin(), b.end(), 0.0f);
}

void HalfBandOversampler::Stage::processUp (int channel, const float* input, int n) noexcept
{
    auto& history = upHistory[(size_t) channel];
    float* x = history.data();
    // The up filter's input is the signal with zeros between, doubled.
    for (int i = 0; i < n; ++i)
        x[up.half + i] = 2 * input[i];

    symmetricSums (x, up.taps.data(), (int) up.taps.size(), up.half, sums.data(), n);

    // The odd outputs are the centre tap alone, on the input numTaps samples
    // into the window.
    const float* centreInput = x + up.taps.size();
    float* out = output[(size_t) channel].data();
    for (int i = 0; i < n; ++i)
    {
        out[2 * i] = sums[(size_t) i];
        out[2 * i + 1] = centreInput[i] * up.centre;
    }

    keepHistory (history, up.half, n);
}

void HalfBandOversampler::Stage::processDown (int channel, const float* input, float* out, int n) noexcept
{
    auto& even = downEven[(size_t) channel];
    auto& odd = downOdd[(size_t) channel];
    for (int i = 0; i < n; ++i)
    {
        even[(size_t) (down.half + i)] = input[2 * i];
        odd[(size_t) (oddDelay + i)] = input[2 * i + 1];
    }

    symmetricSums (even.data(), down.taps.data(), (int) down.taps.size(), down.half, out, n);
    for (int i = 0; i < n; ++i)
        out[i] += odd[(size_t) i] * down.centre;

    keepHistory (even, down.half, n);
    keepHistory (odd, oddDelay, n);
}

//==============================================================================
void HalfBandOversampler::prepare (int newMaxBlockSize)
{
    maxBlockSize = std::max (newMaxBlockSize, 1);
    stages[0].prepare (maxBlockSize);
    stages[1].prepare (2 * maxBlockSize);
    for (int c = 0; c < numChannels; ++c)
        upChannels[(size_t) c] = stages[1].output[(size_t) c].data();
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (auto& stage : stages)
        stage.reset();
    fractionalDelay.lastInput.fill (0.0f);
    fractionalDelay.lastOutput.fill (0.0f);
}

juce::dsp::AudioBlock<float> HalfBandOversampler::processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    const int n = (int) input.getNumSamples();
    const int channels = (int) input.getNumChannels();
    jassert (n <= maxBlockSize && channels <= numChannels);

    for (int c = 0; c < channels; ++c)
    {
        stages[0].processUp (c, input.getChannelPointer ((size_t) c), n);
        stages[1].processUp (c, stages[0].output[(size_t) c].data(), 2 * n);
    }
    return { upChannels.data(), (size_t) channels, (size_t) (factor * n) };
}

void HalfBandOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept
{
    const int n = (int) output.getNumSamples();
    const int channels = (int) output.getNumChannels();
    jassert (n <= maxBlockSize && channels <= numChannels);

    for (int c = 0; c < channels; ++c)
    {
        // The first stage's output buffer is free again: the second stage
        // brings the signal down into it.
        float* half = stages[0].output[(size_t) c].data();
        float* out = output.getChannelPointer ((size_t) c);
        stages[1].processDown (c, stages[1].output[(size_t) c].data(), half, 2 * n);
        stages[0].processDown (c, half, out, n);

        if (fractionalDelay.active)
        {
            const float alpha = fractionalDelay.alpha;
            float last = fractionalDelay.lastInput[(size_t) c];
            float y = fractionalDelay.lastOutput[(size_t) c];
            for (int i = 0; i < n; ++i)
            {
                const float x = out[i];
                y = last + alpha * (x - y);
                last = x;
                out[i] = y;
            }
            fractionalDelay.lastInput[(size_t) c] = last;
            fractionalDelay.lastOutput[(size_t) c] = y;
        }
    }
}

} // namespace pg
