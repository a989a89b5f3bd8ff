#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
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


//==============================================================================
// Files built chunk by chunk, for the chunk walk: each chunk a type, a body and,
// to make files that lie, a claimed size in place of the body's. The builder
// notes where every size and count field ends up, so tests can set each one.

// A size or count field: where it is in the file, how wide, which byte order.
struct SizeField
{
    std::size_t offset = 0;
    int width = 4;
    bool bigEndian = false;
};

// Bytes of a chunk body, with the places of its own size and count fields.
struct Body
{
    std::vector<std::uint8_t> bytes;
    std::vector<SizeField> fields; // offsets inside the body

    Body& tag (const char* t) { bytes.insert (bytes.end(), t, t + 4); return *this; }
    Body& text (const std::string& t) { bytes.insert (bytes.end(), t.begin(), t.end()); return *this; }
    Body& zeros (std::size_t n) { bytes.resize (bytes.size() + n, 0); return *this; }
    Body& num (std::uint64_t x, int width, bool bigEndian, bool isSizeField = false)
    {
        if (isSizeField)
            fields.push_back ({ bytes.size(), width, bigEndian });
        for (int i = 0; i < width; ++i)
            bytes.push_back ((std::uint8_t) (x >> (8 * (bigEndian ? width - 1 - i : i))));
        return *this;
    }
    Body& le (std::uint64_t x, int width) { return num (x, width, false); }
    Body& be (std::uint64_t x, int width) { return num (x, width, true); }
    Body& leSize (std::uint64_t x, int width = 4) { return num (x, width, false, true); }
    Body& beSize (std::uint64_t x, int width = 4) { return num (x, width, true, true); }
    // A sub-chunk (type, little-endian size, body, pad byte), its size a field.
    Body& sub (const char* t, const Body& inner)
    {
        tag (t);
        const auto at = bytes.size();
        leSize (inner.bytes.size());
        for (auto f : inner.fields)
            fields.push_back ({ at + 4 + f.offset, f.width, f.bigEndian });
        bytes.insert (bytes.end(), inner.bytes.begin(), inner.bytes.end());
        if (inner.bytes.size() % 2 != 0)
            bytes.push_back (0);
        return *this;
    }
};

struct Chunk
{
    const char* type;
    Body body;
    bool holdsSound = false; // the data or SSND chunk
};

enum class Container { riff, rf64, aiff, aifc };

struct ChunkFile
{
    juce::MemoryBlock bytes;
    std::vector<SizeField> fields; // the container's, every chunk's and every body's
    std::size_t soundStart = 0;    // first byte of the sound chunk's body
    std::size_t soundEnd = 0;      // one past its last byte
};

inline ChunkFile makeChunkFile (Container container, const std::vector<Chunk>& chunks)
{
    const bool big = container == Container::aiff || container == Container::aifc;
    ChunkFile file;
    Body v;
    v.tag (big ? "FORM" : container == Container::rf64 ? "RF64" : "RIFF");
    file.fields.push_back ({ v.bytes.size(), 4, big });
    v.num (container == Container::rf64 ? 0xffffffffu : 0, 4, big);
    v.tag (big ? (container == Container::aifc ? "AIFC" : "AIFF") : "WAVE");

    std::size_t ds64 = 0;
    if (container == Container::rf64)
    {
        v.tag ("ds64").le (28, 4);
        ds64 = v.bytes.size();
        file.fields.push_back ({ ds64, 8, false });
        file.fields.push_back ({ ds64 + 8, 8, false });
        v.zeros (28);
    }

    for (const auto& c : chunks)
    {
        v.tag (c.type);
        file.fields.push_back ({ v.bytes.size(), 4, big });
        const bool rf64Sound = c.holdsSound && container == Container::rf64;
        v.num (rf64Sound ? 0xffffffffu : c.body.bytes.size(), 4, big);
        for (auto f : c.body.fields)
            file.fields.push_back ({ v.bytes.size() + f.offset, f.width, f.bigEndian });
        if (c.holdsSound)
        {
            file.soundStart = v.bytes.size();
            file.soundEnd = file.soundStart + c.body.bytes.size();
            if (rf64Sound)
                for (int i = 0; i < 8; ++i)
                    v.bytes[ds64 + 8 + (std::size_t) i] = (std::uint8_t) ((std::uint64_t) c.body.bytes.size() >> (8 * i));
        }
        v.bytes.insert (v.bytes.end(), c.body.bytes.begin(), c.body.bytes.end());
        if (c.body.bytes.size() % 2 != 0)
            v.bytes.push_back (0);
    }

    const auto formSize = (std::uint64_t) v.bytes.size() - 8;
    if (container == Container::rf64)
        for (int i = 0; i < 8; ++i)
            v.bytes[ds64 + (std::size_t) i] = (std::uint8_t) (formSize >> (8 * i));
    else
        for (int i = 0; i < 4; ++i)
            v.bytes[4 + (std::size_t) i] = (std::uint8_t) (formSize >> (8 * (big ? 3 - i : i)));

    file.bytes = juce::MemoryBlock (v.bytes.data(), v.bytes.size());
    return file;
}

// Writes x into a field of the bytes (cut to the field's width).
inline void setField (juce::MemoryBlock& bytes, const SizeField& f, std::uint64_t x)
{
    auto* b = static_cast<std::uint8_t*> (bytes.getData());
    for (int i = 0; i < f.width && f.offset + (std::size_t) i < bytes.getSize(); ++i)
        b[f.offset + (std::size_t) i] = (std::uint8_t) (x >> (8 * (f.bigEndian ? f.width - 1 - i : i)));
}

inline std::uint64_t readField (const juce::MemoryBlock& bytes, const SizeField& f)
{
    const auto* b = static_cast<const std::uint8_t*> (bytes.getData());
    std::uint64_t x = 0;
    for (int i = 0; i < f.width; ++i)
        x |= (std::uint64_t) b[f.offset + (std::size_t) i] << (8 * (f.bigEndian ? f.width - 1 - i : i));
    return x;
}

// The fields of a "fmt " body, each as any 16 or 32 bits.
struct WaveFormatFields
{
    std::uint16_t format = 1, channels = 1;
    std::uint32_t rate = 48000, byteRate = 48000 * 3;
    std::uint16_t blockAlign = 3, bits = 24;
};

inline Body waveFormat (const WaveFormatFields& f)
{
    return Body().le (f.format, 2).le (f.channels, 2).le (f.rate, 4).le (f.byteRate, 4).le (f.blockAlign, 2).le (f.bits, 2);
}

// WAVE_FORMAT_EXTENSIBLE (its format code replaces f's): the same fields, the
// extension's size (22), the valid bits, the channel mask and the PCM sub-format.
inline Body extensibleFormat (WaveFormatFields f, std::uint32_t channelMask)
{
    f.format = 0xfffe;
    auto b = waveFormat (f);
    b.le (22, 2).le (f.bits, 2).le (channelMask, 4);
    b.le (1, 4).le (0, 2).le (0x10, 2).be (0x800000aa00389b71ull, 8);
    return b;
}

// A mono 24-bit 48 kHz "fmt " body and its sound: a decaying alternating ramp.
inline Body pcmFormat (int channels = 1)
{
    WaveFormatFields f;
    f.channels = (std::uint16_t) channels;
    f.byteRate = 48000u * 3u * (unsigned) channels;
    f.blockAlign = (std::uint16_t) (3 * channels);
    return waveFormat (f);
}

inline Body pcmSound (int frames, int channels = 1, bool bigEndian = false, int bytesPerSample = 3)
{
    Body b;
    for (int f = 0; f < frames * channels; ++f)
    {
        const auto x = (std::int32_t) ((f % 2 == 0 ? 1 : -1) * (6000000 >> (f / 8)));
        b.num ((std::uint32_t) x >> (8 * (3 - bytesPerSample)) , bytesPerSample, bigEndian);
    }
    return b;
}

// AIFF "COMM" for mono 16-bit 48 kHz (the rate as an 80-bit float); AIFF-C
// adds the compression "NONE" and its name.
inline Body aiffFormat (int frames, bool aifc)
{
    Body b;
    b.be (1, 2).be ((std::uint64_t) frames, 4).be (16, 2).be (0x400e, 2).be (0xbb800000u, 4).be (0, 4);
    if (aifc)
        b.tag ("NONE").le (0, 2);
    return b;
}

inline Body aiffSound (int frames)
{
    Body b;
    b.be (0, 4).be (0, 4); // offset, block size
    const auto samples = pcmSound (frames, 1, true, 2).bytes;
    b.bytes.insert (b.bytes.end(), samples.begin(), samples.end());
    return b;
}

// One metadata chunk of each kind the readers parse (and two AIFF kinds they
// skip), each in a small valid file: a name, the container and the chunk.
struct MetadataKind
{
    const char* name;
    Container container;
    Chunk chunk;
};

inline std::vector<MetadataKind> metadataKinds()
{
    const auto pstring = [] (Body& b, const std::string& t) {
        b.beSize (t.size(), 1).text (t);
        if (t.size() % 2 == 0)
            b.zeros (1);
    };
    Body info;
    info.tag ("INFO").sub ("INAM", Body().text (std::string ("Small room\0", 11))).sub ("ICMT", Body().text ("mic 2"));
    Body adtl;
    adtl.tag ("adtl").sub ("labl", Body().le (1, 4).text (std::string ("attack\0", 7)))
        .sub ("note", Body().le (2, 4).text ("tail"))
        .sub ("ltxt", Body().le (1, 4).le (100, 4).tag ("rgn ").le (0, 2).le (0, 2).le (0, 2).le (0, 2).text ("x"));
    Body cue;
    cue.leSize (2);
    for (int i = 0; i < 2; ++i)
        cue.le ((std::uint64_t) i + 1, 4).le (0, 4).tag ("data").le (0, 4).le (0, 4).le ((std::uint64_t) i * 10, 4);
    Body smpl;
    smpl.le (0, 4).le (0, 4).le (20833, 4).le (60, 4).le (0, 4).le (0, 4).le (0, 4).leSize (1).leSize (4);
    smpl.le (0, 4).le (0, 4).le (4, 4).le (40, 4).le (0, 4).le (0, 4).text ("abcd");
    Body bext;
    bext.text ("Room response").zeros (256 - 13).zeros (32 + 32 + 10 + 8 + 8 + 2 + 64 + 10 + 180).text ("A=PCM,F=48000\r\n");
    Body mark;
    mark.beSize (2, 2);
    mark.be (1, 2).be (0, 4);
    pstring (mark, "start");
    mark.be (2, 2).be (10, 4);
    pstring (mark, "end!");
    Body comt;
    comt.beSize (2, 2);
    comt.be (0, 4).be (1, 2).beSize (5, 2).text ("close").zeros (1);
    comt.be (0, 4).be (0, 2).beSize (2, 2).text ("ok");
    Body id3;
    id3.text ("ID3").le (4, 1).le (0, 1).le (0, 1).be (0, 1).be (0, 1).be (0, 1).beSize (17, 1);
    id3.tag ("TIT2").beSize (7, 4).le (0, 2).le (3, 1).text ("Room!!");

    return {
        { "LIST-INFO", Container::riff, { "LIST", info } },
        { "LIST-adtl", Container::riff, { "LIST", adtl } },
        { "cue", Container::riff, { "cue ", cue } },
        { "smpl", Container::riff, { "smpl", smpl } },
        { "inst", Container::riff, { "inst", Body().le (60, 1).le (0, 1).le (0, 1).le (0, 1).le (127, 1).le (1, 1).le (127, 1) } },
        { "bext", Container::riff, { "bext", bext } },
        { "iXML", Container::riff, { "iXML", Body().text ("<BWFXML><PROJECT>room</PROJECT></BWFXML>") } },
        { "acid", Container::riff, { "acid", Body().le (1, 4).le (60, 2).le (0, 2).le (0, 4).le (4, 4).le (4, 2).le (4, 2).le (0x42f00000, 4) } },
        { "RF64-LIST-adtl", Container::rf64, { "LIST", adtl } },
        { "MARK", Container::aiff, { "MARK", mark } },
        { "COMT", Container::aiff, { "COMT", comt } },
        { "INST", Container::aiff, { "INST", Body().le (60, 1).le (0, 1).le (0, 1).le (127, 1).le (1, 1).le (127, 1).be (0, 2).zeros (12) } },
        { "APPL", Container::aiff, { "APPL", Body().tag ("pdos").text ("room") } },
        { "ID3", Container::aiff, { "ID3 ", id3 } },
        { "AIFC-MARK", Container::aifc, { "MARK", mark } },
    };
}

// The file for a kind with its metadata chunk after the sound (the usual place
// for labels and lists) or before it; frames of sound.
inline ChunkFile makeMetadataFile (const MetadataKind& kind, bool afterSound, int frames = 24)
{
    std::vector<Chunk> chunks;
    const bool aiff = kind.container == Container::aiff || kind.container == Container::aifc;
    if (kind.container == Container::aifc)
        chunks.push_back ({ "FVER", Body().be (0xa2805140u, 4) });
    chunks.push_back (aiff ? Chunk { "COMM", aiffFormat (frames, kind.container == Container::aifc) }
                           : Chunk { "fmt ", pcmFormat() });
    if (! afterSound)
        chunks.push_back (kind.chunk);
    chunks.push_back (aiff ? Chunk { "SSND", aiffSound (frames), true } : Chunk { "data", pcmSound (frames), true });
    if (afterSound)
        chunks.push_back (kind.chunk);
    return makeChunkFile (kind.container, chunks);
}

// The sound of makeMetadataFile in a file that holds nothing else.
inline ChunkFile plainSoundFile (bool aiff, int frames = 24)
{
    if (aiff)
        return makeChunkFile (Container::aiff, { { "COMM", aiffFormat (frames, false) }, { "SSND", aiffSound (frames), true } });
    return makeChunkFile (Container::riff, { { "fmt ", pcmFormat() }, { "data", pcmSound (frames), true } });
}

inline bool isAiff (Container c) { return c == Container::aiff || c == Container::aifc; }

// The values a size or count field is set to: the edges of its width, and one
// either side of the value it holds.
inline std::vector<std::uint64_t> extremeValues (const SizeField& f, std::uint64_t actual)
{
    const auto top = f.width == 8 ? ~0ull : (1ull << (8 * f.width)) - 1;
    std::vector<std::uint64_t> v { 0, 1, 2, 3, 8, top >> 1, (top >> 1) + 1, top - 1, top, (actual + 1) & top, (actual - 1) & top };
    if (f.width == 8)
        v.insert (v.end(), { 0x7fffffffull, 0x80000000ull, 0xffffffffull, 0x100000000ull, 1ull << 62 });
    std::sort (v.begin(), v.end());
    v.erase (std::unique (v.begin(), v.end()), v.end());
    v.erase (std::remove (v.begin(), v.end(), actual), v.end());
    return v;
}

// Every metadata kind before and after the sound: the file as built and with
// each of its size and count fields at each extreme value, each of these whole
// and cut at every byte.
class ChunkCorpus
{
public:
    struct Case
    {
        int file = 0;        // index into files()
        int field = -1;      // the field changed, or -1
        std::uint64_t value = 0;
        std::size_t cutTo = 0; // bytes kept (the whole file when it is its size)
    };

    struct File
    {
        int kind = 0;
        bool afterSound = true;
        ChunkFile built;
    };

    ChunkCorpus() : kinds (metadataKinds())
    {
        for (int k = 0; k < (int) kinds.size(); ++k)
            for (const bool after : { true, false })
            {
                const int index = (int) fileList.size();
                fileList.push_back ({ k, after, makeMetadataFile (kinds[(size_t) k], after) });
                const auto& built = fileList.back().built;
                const auto size = built.bytes.getSize();
                for (std::size_t n = 0; n <= size; ++n)
                    caseList.push_back ({ index, -1, 0, n });
                for (int f = 0; f < (int) built.fields.size(); ++f)
                    for (auto x : extremeValues (built.fields[(size_t) f], readField (built.bytes, built.fields[(size_t) f])))
                        for (std::size_t n = 0; n <= size; ++n)
                            caseList.push_back ({ index, f, x, n });
            }
    }

    const std::vector<MetadataKind>& metadata() const { return kinds; }
    const std::vector<File>& files() const { return fileList; }
    const std::vector<Case>& cases() const { return caseList; }

    juce::MemoryBlock bytes (const Case& c) const
    {
        const auto& built = fileList[(size_t) c.file].built;
        auto b = built.bytes;
        if (c.field >= 0)
            setField (b, built.fields[(size_t) c.field], c.value);
        b.setSize (c.cutTo);
        return b;
    }

private:
    std::vector<MetadataKind> kinds;
    std::vector<File> fileList;
    std::vector<Case> caseList;
};

//==============================================================================
// The numeric fields of the chunks the readers compute with, by name, in small
// valid files of each layout, for tests that set them.

// A numeric field of a chunk the readers compute with: the chunk, its name,
// where it is in the body (-4: the chunk's size) and its width.
struct FieldSpec
{
    const char* chunk;
    const char* name;
    int offset;
    int width;
};

inline const FieldSpec fieldSpecs[] = {
    { "fmt ", "fmt size", -4, 4 }, { "fmt ", "format", 0, 2 }, { "fmt ", "channels", 2, 2 }, { "fmt ", "rate", 4, 4 },
    { "fmt ", "byte rate", 8, 4 }, { "fmt ", "block align", 12, 2 }, { "fmt ", "bits", 14, 2 },
    { "fmt ", "extension size", 16, 2 }, { "fmt ", "valid bits", 18, 2 }, { "fmt ", "channel mask", 20, 4 },
    { "fmt ", "sub-format", 24, 4 },
    { "data", "data size", -4, 4 },
    { "ds64", "ds64 size", -4, 4 }, { "ds64", "RF64 size", 0, 8 }, { "ds64", "RF64 data size", 8, 8 },
    { "ds64", "RF64 sample count", 16, 8 }, { "ds64", "RF64 table length", 24, 4 },
    { "COMM", "COMM size", -4, 4 }, { "COMM", "COMM channels", 0, 2 }, { "COMM", "COMM frames", 2, 4 },
    { "COMM", "COMM bits", 6, 2 }, { "COMM", "rate exponent", 8, 2 }, { "COMM", "rate mantissa", 10, 4 },
    { "COMM", "rate mantissa low", 14, 4 },
    { "SSND", "SSND size", -4, 4 }, { "SSND", "sound offset", 0, 4 }, { "SSND", "block size", 4, 4 },
};

struct SeedField
{
    const char* chunk;
    const char* name;
    SizeField at;
};

struct FieldSeed
{
    const char* name;
    juce::MemoryBlock bytes;
    std::vector<SeedField> fields; // every field of fieldSpecs the file holds
};

inline FieldSeed fieldSeed (const char* name, Container container, const std::vector<Chunk>& chunks)
{
    FieldSeed seed { name, makeChunkFile (container, chunks).bytes, {} };
    const bool big = isAiff (container);
    const auto* b = static_cast<const char*> (seed.bytes.getData());
    for (const auto& field : fieldSpecs)
        for (std::size_t at = 12; at + 8 <= seed.bytes.getSize(); at += 2)
            if (std::memcmp (b + at, field.chunk, 4) == 0)
            {
                const SizeField size { at + 4, 4, big };
                if (field.offset + field.width <= (int) readField (seed.bytes, size))
                    seed.fields.push_back ({ field.chunk, field.name, { (std::size_t) ((std::int64_t) at + 8 + field.offset), field.width, big } });
                break;
            }
    return seed;
}

// Files for each layout whose fields the readers compute with: PCM, a width
// over 64 bits (taken from the byte rate), the extensible format, RF64, AIFF
// and AIFF-C.
inline std::vector<FieldSeed> fieldSeeds()
{
    constexpr int frames = 24;
    WaveFormatFields derived;
    derived.bits = 65;
    return {
        fieldSeed ("PCM", Container::riff, { { "fmt ", pcmFormat() }, { "data", pcmSound (frames), true } }),
        fieldSeed ("width from the byte rate", Container::riff, { { "fmt ", waveFormat (derived) }, { "data", pcmSound (frames), true } }),
        fieldSeed ("extensible", Container::riff, { { "fmt ", extensibleFormat ({}, 4) }, { "data", pcmSound (frames), true } }),
        fieldSeed ("RF64", Container::rf64, { { "fmt ", pcmFormat() }, { "data", pcmSound (frames), true } }),
        fieldSeed ("AIFF", Container::aiff, { { "COMM", aiffFormat (frames, false) }, { "SSND", aiffSound (frames), true } }),
        fieldSeed ("AIFF-C", Container::aifc, { { "FVER", Body().be (0xa2805140u, 4) }, { "COMM", aiffFormat (frames, true) },
                                                { "SSND", aiffSound (frames), true } }),
    };
}

// nullptr when the seed holds no such field.
inline const SeedField* fieldOf (const FieldSeed& seed, const char* name)
{
    for (const auto& f : seed.fields)
        if (std::string (f.name) == name)
            return &f;
    return nullptr;
}

inline FieldSeed seedNamed (const char* name)
{
    for (auto& seed : fieldSeeds())
        if (std::string (seed.name) == name)
            return seed;
    return {};
}

} // namespace pg::test
