/*
 * Decodes WAV or AIFF bytes into a response node, and turns a node's samples into a partitioned
 * convolver for a given processing rate. Decoding runs its checks in a fixed order, from chunk
 * layout through format limits to the samples, and hands the node over only when all have passed.
 * Building reads the node's buffer at its own rate and leaves it unchanged, so the same node can
 * be built again for another rate. Both steps allocate memory, so they belong off the audio
 * thread.
 */
#include "engine/fx/ImpulseResponseNode.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pg
{

namespace
{
// JUCE's WAV and AIFF readers fill a data chunk that ends early with zeros and
// still report success, so the stream itself notes any read that came up short.
// While the reader reads the header it reads the header bytes (the file with
// its metadata hidden, see AudioChunkWalker); the samples come from the file.
class ShortReadDetectingStream final : public juce::InputStream
{
public:
    // Neither block is copied, so both must outlive the stream. They share one size, so a position
    // in one means the same in the other.
    ShortReadDetectingStream (const void* header, const void* samples, std::size_t size)
        : headerSource (header, size, false), sampleSource (samples, size, false)
    {
    }

    // The reader holds this stream, not the source behind it, so carrying the position across lets
    // it go on without noticing the swap.
    void readSamplesFromNowOn()
    {
        sampleSource.setPosition (source->getPosition());
        source = &sampleSource;
    }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return source->setPosition (position); }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        const int got = source->read (destBuffer, maxBytesToRead);
        // Header parsing can set this too, by probing past the end, so the flag means something
        // only if it is cleared just before the samples are read.
        if (got < maxBytesToRead)
            shortRead = true;
        return got;
    }

    bool shortRead = false;

private:
    juce::MemoryInputStream headerSource, sampleSource;
    juce::MemoryInputStream* source = &headerSource;
};

juce::Result fail (const char* utf8) { return juce::Result::fail (juce::String::fromUTF8 (utf8)); }

constexpr const char* cannotDecode = "Cannot decode the WAV or AIFF impulse response.";
// The literal is split because a hex escape takes in every hex digit after it, and would swallow
// the 192.
constexpr const char* outsideLimits = "IR must contain 1 or 2 channels, 8\xe2\x80\x93" "192 kHz, and no more than 2 seconds.";
} // namespace

// The caller's node is emptied first and filled last, so after a failure it is null, never half
// decoded.
juce::Result decodeImpulseResponse (const void* data, std::size_t size, ImpulseResponseNodePtr& node)
{
    using namespace ImpulseResponseLimits;
    node.reset();

    if (data == nullptr || size == 0 || size > maxFileBytes)
        return fail ("IR must be a WAV or AIFF file of at most 8 MiB.");

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);

    const AudioChunkWalker chunks (data, size, fieldLimits);
    if (chunks.getFault() == AudioChunkWalker::Fault::outsideLimits)
        return fail (outsideLimits);
    if (! chunks.canBeRead())
        return fail (cannotDecode);
    juce::MemoryBlock header; // outlives the reader
    if (! chunks.getPatches().empty())
    {
        header.replaceAll (data, size);
        chunks.applyTo (header.getData());
    }

    auto stream = std::make_unique<ShortReadDetectingStream> (header.isEmpty() ? data : header.getData(), data, size);
    auto* streamView = stream.get(); // owned by the reader once one exists
    // If no format accepts the stream it is destroyed here and streamView dangles. The width check
    // below returns in that case, since a null reader counts as 0 bits.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    // The readers copy samples only of these widths, and loop for ever on a
    // frame wider than their read buffer: anything else is not decodable.
    const auto bits = reader == nullptr ? 0u : reader->bitsPerSample;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return fail (cannotDecode);
    streamView->readSamplesFromNowOn();

    const double rate = reader->sampleRate;
    const auto length = reader->lengthInSamples;
    const auto channels = (int) reader->numChannels;
    // The finite test is needed because NaN would pass every comparison after it. The length limit
    // also bounds the int cast and the allocation below.
    if (! std::isfinite (rate) || rate < minSampleRate || rate > maxSampleRate || channels < 1 || channels > maxChannels
        || length < 1 || (double) length > maxSeconds * rate)
        return fail (outsideLimits);

    auto made = std::make_unique<ImpulseResponseNode>();
    made->buffer.setSize (channels, (int) length);
    made->sampleRate = rate;

    streamView->shortRead = false;
    if (! reader->read (made->buffer.getArrayOfWritePointers(), channels, 0, (int) length) || streamView->shortRead)
        return fail ("The impulse response audio is incomplete.");

    // Float files can store NaN or infinity, and one such sample would spread through the
    // convolution into the output.
    for (int c = 0; c < channels; ++c)
    {
        const float* samples = made->buffer.getReadPointer (c);
        for (int i = 0; i < (int) length; ++i)
            if (! std::isfinite (samples[i]))
                return fail ("The impulse response contains non-finite samples.");
    }

    node = std::move (made);
    return juce::Result::ok();
}

// One gain serves all channels, which keeps their balance: peaks of 0.5 and 0.25 give a gain of 2
// and become 1.0 and 0.5. The gain is a double because the reciprocal of a tiny peak, such as
// 1e-40, overflows a float. Silence is left as it is.
void scaleToUnitPeak (ImpulseResponseNode& node) noexcept
{
    auto& buffer = node.buffer;
    double peak = 0.0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const float* samples = buffer.getReadPointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            peak = std::max (peak, std::abs ((double) samples[i]));
    }
    if (peak == 0.0)
        return;

    const double gain = 1.0 / peak;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        float* samples = buffer.getWritePointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = (float) ((double) samples[i] * gain);
    }
}

juce::AudioBuffer<float> prepareResponseForRate (const juce::AudioBuffer<float>& response, double responseRate,
                                                 double rate, bool normalise)
{
    const int channels = std::min (response.getNumChannels(), 2);
    const int frames = response.getNumSamples();
    juce::AudioBuffer<float> kept (std::max (channels, 1), std::max (frames, 1));
    // An empty response becomes a single 1 in the first channel, so the steps below always have a
    // sample to work on.
    if (channels == 0 || frames == 0)
    {
        kept.clear();
        kept.setSample (0, 0, 1.0f);
    }
    else
    {
        for (int c = 0; c < channels; ++c)
            kept.copyFrom (c, 0, response, c, 0, frames);
    }

    juce::AudioBuffer<float> result;
    if (responseRate == rate)
    {
        result = kept;
    }
    else
    {
        // Source samples used per output sample: 96 kHz to 48 kHz gives 2, so 1000 frames become
        // 500.
        const double ratio = responseRate / rate;
        juce::MemoryAudioSource memorySource (kept, false);
        juce::ResamplingAudioSource resampler (&memorySource, false, kept.getNumChannels());
        const int length = juce::roundToInt (std::max (1.0, kept.getNumSamples() / ratio));
        // The ratio must be set before prepareToPlay, which sizes the resampler's buffer from it.
        // The whole response is then pulled as one block.
        resampler.setResamplingRatio (ratio);
        resampler.prepareToPlay (length, responseRate);
        result.setSize (kept.getNumChannels(), length);
        resampler.getNextAudioBlock ({ &result, 0, length });
    }

    if (normalise)
    {
        float largestEnergy = 0.0f;
        for (int c = 0; c < result.getNumChannels(); ++c)
        {
            const float* samples = result.getReadPointer (c);
            largestEnergy = std::max (largestEnergy, std::accumulate (samples, samples + result.getNumSamples(), 0.0f,
                                                                      [] (float sum, float x) { return sum + x * x; }));
        }
        // The channel with the most energy sets the gain for both. An energy of 4 gives 0.125 / 2
        // = 0.0625, which brings that channel's root energy to 0.125. Below 1e-8 the gain stays 1,
        // so near silence is not blown up.
        const float gain = largestEnergy < 1e-8f ? 1.0f : 0.125f / std::sqrt (largestEnergy);
        for (int c = 0; c < result.getNumChannels(); ++c)
            juce::FloatVectorOperations::multiply (result.getWritePointer (c), gain, result.getNumSamples());
    }
    else
    {
        // Resampling keeps the amplitudes but changes how many samples are summed. From 48 kHz to
        // 96 kHz there are twice as many, so a gain of 0.5 keeps the level.
        result.applyGain ((float) (responseRate / rate));
    }
    return result;
}

// Replacing the convolver destroys the old one, so nothing may still be running it.
void buildConvolver (ImpulseResponseNode& node, double rate)
{
    node.convolver = std::make_unique<PartitionedConvolver> (
        prepareResponseForRate (node.buffer, node.sampleRate, rate, node.normalise));
    node.convolverRate = rate;
}

} // namespace pg
