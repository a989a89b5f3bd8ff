#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace pg
{

// Stereo 4x oversampling through two 2x equiripple half-band FIR stages,
// with an allpass fractional delay that rounds the latency up to whole
// samples. Designs, sums and latency are those of
// juce::dsp::Oversampling<float> built with the same two stages and integer
// latency on, so the output matches it bit for bit; the filters here keep
// their history in a linear buffer (history followed by the block) and
// compute several output samples at once, each with the sum order unchanged.
class HalfBandOversampler
{
public:
    static constexpr int numChannels = 2;
    static constexpr int factor = 4;

    // One 2x stage: the normalised transition widths and stopband attenuations
    // of its up and down filters, as juce::dsp::Oversampling takes them.
    struct StageDesign
    {
        float transitionUp, stopbandDbUp, transitionDown, stopbandDbDown;
    };

    HalfBandOversampler (const StageDesign& first, const StageDesign& second);

    // Allocates for blocks of up to maxBlockSize samples and clears the state.
    void prepare (int maxBlockSize);
    void reset() noexcept;

    // Upsamples up to numChannels channels of at most the prepared block size.
    // The returned block (factor times as long) belongs to the oversampler and
    // may be changed in place before processSamplesDown reads it back.
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept;
    // Downsamples the upsampled block back into output, which has as many
    // samples and channels as the block passed up.
    void processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept;

    // In samples at the base rate; a whole number.
    float getLatencyInSamples() const noexcept { return latency; }

private:
    // A symmetric half-band filter of order 4 * (taps.size() - 1) + 2: only
    // the even taps up to the centre are stored, and the centre tap apart.
    struct HalfBand
    {
        std::vector<float> taps;
        float centre = 0.0f;
        int half = 0; // the centre's index, and the span of history a sum reads
    };

    // A 2x stage. Each channel's history buffers hold `half` (or, for the
    // odd samples going down, `oddDelay`) past samples followed by the block.
    struct Stage
    {
        HalfBand up, down;
        int oddDelay = 0;
        std::array<std::vector<float>, numChannels> upHistory, downEven, downOdd, output;
        std::vector<float> sums; // the up filter's even outputs, before interleaving

        void prepare (int maxInputSize);
        void reset() noexcept;
        // n input samples in, 2n to output[channel].
        void processUp (int channel, const float* input, int n) noexcept;
        // 2n input samples in, n out.
        void processDown (int channel, const float* input, float* out, int n) noexcept;
    };

    // JUCE's first-order Thiran allpass with a delay below two samples.
    struct FractionalDelay
    {
        float alpha = 0.0f;
        bool active = false;
        std::array<float, numChannels> lastInput {}, lastOutput {};
    };

    static HalfBand design (float transition, float stopbandDb);

    Stage stages[2];
    // The upsampled block's channel pointers: a block refers to its array.
    std::array<float*, numChannels> upChannels {};
    FractionalDelay fractionalDelay;
    float latency = 0.0f;
    int maxBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE (HalfBandOversampler)
};

} // namespace pg
