#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace pg::test
{

// Builds RIFF/WAVE files byte by byte, so tests can make files JUCE's own
// writer never would (short data chunks, odd rates, padding to a size).
struct WavRecipe
{
    int channels = 1;
    double sampleRate = 48000.0;
    int frames = 64;
    bool floatSamples = false; // 32-bit float, else 24-bit PCM
    std::function<float (int channel, int frame)> sample = [] (int, int frame) { return frame == 0 ? 1.0f : 0.0f; };
    int dataBytesCut = 0;        // bytes dropped from the end of the data (the header keeps the full size)
    std::size_t padToBytes = 0;  // when larger than the file, a "junk" chunk after the data fills it up
};

inline void putU32 (std::vector<std::uint8_t>& v, std::uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back ((std::uint8_t) (x >> (8 * i)));
}

inline void putU16 (std::vector<std::uint8_t>& v, std::uint16_t x)
{
    v.push_back ((std::uint8_t) x);
    v.push_back ((std::uint8_t) (x >> 8));
}

inline void putTag (std::vector<std::uint8_t>& v, const char* tag) { v.insert (v.end(), tag, tag + 4); }

inline juce::MemoryBlock makeWav (const WavRecipe& s)
{
    const int bytesPerSample = s.floatSamples ? 4 : 3;
    const auto dataBytes = (std::uint32_t) (s.frames * s.channels * bytesPerSample);

    std::vector<std::uint8_t> v;
    putTag (v, "RIFF");
    putU32 (v, 0); // patched below
    putTag (v, "WAVE");
    putTag (v, "fmt ");
    putU32 (v, 16);
    putU16 (v, s.floatSamples ? 3 : 1);
    putU16 (v, (std::uint16_t) s.channels);
    putU32 (v, (std::uint32_t) s.sampleRate);
    putU32 (v, (std::uint32_t) (s.sampleRate * s.channels * bytesPerSample));
    putU16 (v, (std::uint16_t) (s.channels * bytesPerSample));
    putU16 (v, (std::uint16_t) (8 * bytesPerSample));
    putTag (v, "data");
    putU32 (v, dataBytes);

    for (int f = 0; f < s.frames; ++f)
        for (int c = 0; c < s.channels; ++c)
        {
            const float x = s.sample (c, f);
            if (s.floatSamples)
            {
                std::uint32_t bits;
                std::memcpy (&bits, &x, 4);
                putU32 (v, bits);
            }
            else
            {
                const auto q = (std::int32_t) juce::jlimit (-8388608.0, 8388607.0, std::round ((double) x * 8388607.0));
                for (int i = 0; i < 3; ++i)
                    v.push_back ((std::uint8_t) ((std::uint32_t) q >> (8 * i)));
            }
        }

    v.resize (v.size() - (std::size_t) s.dataBytesCut);
    if (v.size() % 2 != 0)
        v.push_back (0);

    if (s.padToBytes >= v.size() + 8)
    {
        const auto junk = s.padToBytes - v.size() - 8;
        putTag (v, "junk");
        putU32 (v, (std::uint32_t) junk);
        v.resize (s.padToBytes, 0);
    }

    const auto riffSize = (std::uint32_t) (v.size() - 8);
    std::memcpy (v.data() + 4, &riffSize, 4);
    return juce::MemoryBlock (v.data(), v.size());
}

} // namespace pg::test
