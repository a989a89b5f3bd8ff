#include "engine/fx/AudioChunkWalker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace pg
{

namespace
{
// A chunk type as the readers compare it: the four characters read as a
// little-endian 32-bit number.
constexpr std::uint32_t tag (const char (&name)[5]) noexcept
{
    return (std::uint32_t) (std::uint8_t) name[0] | (std::uint32_t) (std::uint8_t) name[1] << 8
         | (std::uint32_t) (std::uint8_t) name[2] << 16 | (std::uint32_t) (std::uint8_t) name[3] << 24;
}

template <std::size_t n>
bool isOneOf (std::uint32_t type, const std::uint32_t (&types)[n]) noexcept
{
    return std::find (std::begin (types), std::end (types), type) != std::end (types);
}

// The chunks whose contents the readers parse only for metadata.
constexpr std::uint32_t waveMetadata[] = { tag ("LIST"), tag ("bext"), tag ("smpl"), tag ("inst"), tag ("INST"),
                                           tag ("cue "), tag ("axml"), tag ("iXML"), tag ("acid"), tag ("Trkn") };
constexpr std::uint32_t aiffMetadata[] = { tag ("MARK"), tag ("COMT"), tag ("INST"), tag ("basc"), tag ("cate") };

// What a replaced run becomes: a chunk the reader parses from a fixed number of
// bytes whatever its size (WAV "acid": at most 24; AIFF "basc": 84), and then
// skips to its end, as it skips every metadata chunk.
constexpr std::uint32_t waveReplacement = tag ("acid");
constexpr std::uint32_t aiffReplacement = tag ("basc");

// Reads as the readers' memory stream does: a number read across the end of
// the bytes reads as 0 and leaves the position at the end, and a position set
// outside the bytes is clamped to them.
class ChunkCursor
{
public:
    ChunkCursor (const std::uint8_t* d, std::int64_t n) noexcept : data (d), size (n) {}

    std::int64_t position() const noexcept { return pos; }
    bool exhausted() const noexcept { return pos >= size; }
    void seek (std::int64_t p) noexcept { pos = std::clamp<std::int64_t> (p, 0, size); }
    void skip (std::int64_t n) noexcept { pos += std::clamp<std::int64_t> (n, 0, size - pos); }

    std::uint64_t little (int bytes) noexcept { return number (bytes, false); }
    std::uint64_t big (int bytes) noexcept { return number (bytes, true); }

    // The number at p, read as a reader reading on from before p reads it: 0
    // when it runs past the end of the bytes.
    std::uint64_t numberAt (std::int64_t p, int bytes, bool bigEndian) const noexcept
    {
        if (p < 0 || size - p < bytes)
            return 0;
        std::uint64_t x = 0;
        for (int i = 0; i < bytes; ++i)
            x |= (std::uint64_t) data[p + (bigEndian ? bytes - 1 - i : i)] << (8 * i);
        return x;
    }

    // The n bytes at p, or nullptr when they run past the end.
    const std::uint8_t* bytesAt (std::int64_t p, int n) const noexcept
    {
        return p >= 0 && size - p >= n ? data + p : nullptr;
    }

    // Copies what is there of the next n bytes; returns how many.
    int copy (std::uint8_t* out, int n) noexcept
    {
        const int got = (int) std::min<std::int64_t> (n, size - pos);
        std::memcpy (out, data + pos, (std::size_t) got);
        pos += got;
        return got;
    }

private:
    std::uint64_t number (int bytes, bool bigEndian) noexcept
    {
        if (size - pos < bytes)
        {
            pos = size;
            return 0;
        }
        const auto x = numberAt (pos, bytes, bigEndian);
        pos += bytes;
        return x;
    }

    const std::uint8_t* data;
    std::int64_t size, pos = 0;
};

// Collects runs of consecutive metadata or skipped chunks and turns each run
// that holds metadata into one replacement chunk header.
class Runs
{
public:
    Runs (std::int64_t fileSize, bool bigEndianSizes, std::uint32_t replacementType, std::vector<AudioChunkWalker::HeaderPatch>& out)
        : size (fileSize), bigEndian (bigEndianSizes), replacement (replacementType), patches (out) {}

    // A chunk the reader only skips or parses for metadata; next is where the
    // reader goes after it (before clamping to the end of the bytes).
    void add (std::int64_t header, std::int64_t next, bool holdsMetadata) noexcept
    {
        if (! open)
        {
            open = true;
            start = header;
            metadata = false;
        }
        end = next;
        metadata = metadata || holdsMetadata;
    }

    // The reader reads bytes up to this position for the format.
    void formatReadUpTo (std::int64_t p) noexcept { formatReadEnd = std::max (formatReadEnd, p); }

    // False when a run could not be replaced.
    bool close() noexcept
    {
        if (! open)
            return true;
        open = false;
        // A header cut short by the end of the bytes reads as a size of 0: the
        // parsers behind it read nothing, and there is no room for a new header.
        if (! metadata || start + 8 > size)
            return true;
        if (formatReadEnd > start)
            return false;

        const auto bodySize = (std::uint32_t) (std::min (end, size) - start - 8);
        AudioChunkWalker::HeaderPatch patch;
        patch.offset = (std::size_t) start;
        for (int i = 0; i < 4; ++i)
        {
            patch.bytes[(std::size_t) i] = (std::uint8_t) (replacement >> (8 * i));
            patch.bytes[(std::size_t) (4 + i)] = (std::uint8_t) (bodySize >> (8 * (bigEndian ? 3 - i : i)));
        }
        patches.push_back (patch);
        return true;
    }

private:
    const std::int64_t size;
    const bool bigEndian;
    const std::uint32_t replacement;
    std::vector<AudioChunkWalker::HeaderPatch>& patches;
    bool open = false, metadata = false;
    std::int64_t start = 0, end = 0, formatReadEnd = 0;
};

using Fault = AudioChunkWalker::Fault;
using Limits = AudioChunkWalker::FieldLimits;

// The AIFF reader stops at a rate whose exponent it does not accept; for the
// others it shifts the mantissa's top 32 bits right by 2 to 30 places.
bool isAcceptedAiffRate (const std::uint8_t* rate) noexcept
{
    return (rate[0] & 0x80) == 0 && rate[0] > 0x3f && rate[0] <= 0x40 && ! (rate[0] == 0x40 && rate[1] > 0x1c);
}

// The chunks whose fields the readers compute with.
enum class FieldChunk
{
    waveFormat,     // "fmt "
    waveExtensible, // "fmt " of WAVE_FORMAT_EXTENSIBLE, 40 bytes or more
    rf64Sizes,      // "ds64"
    aiffFormat,     // "COMM"
    aiffSound       // "SSND"
};

// How the reader reads a field: every one as a signed number of its width,
// the AIFF rate as the whole number it makes of the 80-bit float.
enum class Number { le16, le32, le64, be16, be32, aiffRate };

struct Range
{
    std::int64_t low, high, step = 1;
    bool holds (std::int64_t x) const noexcept { return x >= low && x <= high && (x - low) % step == 0; }
};

// One field the reader computes with, at offset in its chunk's body, and the
// values it can compute with safely. chunkSize is the size the chunk claims.
struct FieldCheck
{
    FieldChunk chunk;
    int offset;
    Number number;
    Range (*accepted) (const Limits&, std::int64_t chunkSize);
    Fault fault;
};

Range channelRange (const Limits& l, std::int64_t) { return { 1, l.maxChannels }; }
Range rateRange (const Limits& l, std::int64_t)
{
    return { (std::int64_t) std::ceil (l.minSampleRate), (std::int64_t) std::floor (l.maxSampleRate) };
}

// Positions in the walked bytes are far below this, so the reader's position
// plus an RF64 data size and its pad byte stays within its 64-bit position.
constexpr std::int64_t largestRf64DataSize = std::int64_t { 1 } << 62;

// The fields JUCE's WAV and AIFF readers compute with (the others they skip,
// only compare, or compute with safely once these hold). Each is refused
// outside the values the reader computes with safely:
// - WAV channels: multiplied by the sample width as unsigned int (16 bits
//   sign-extended, so 0x8000 and up are near 2^32) to the frame size, the
//   divisor of the sample reads; over 64 bits, the divisor of 8 times the
//   frame size; the count of channels the channel layout is filled up to.
// - WAV rate: over 64 bits per sample the byte rate is divided by it as int
//   (0 skips that, -1 with a byte rate of 0x80000000 traps). With a rate of
//   8000 or more that frame size stays small; the byte rate, block align and
//   width need no check of their own (the decoder checks the width the reader
//   derives before it reads a sample).
// - The extensible format's channel mask: made a BigInteger through std::abs,
//   which overflows at INT_MIN.
// - The RF64 data size: added with its pad byte to the reader's 64-bit position.
// - AIFF channels and width: their product shifted right by 3 is the frame
//   size the reader divides its buffer by without checking it is not 0.
// - AIFF frames: the length the reader reads; 0 or less holds no response.
// - AIFF rate: the mantissa shifted by the exponent, once the reader accepts it.
// - The sound offset: where the reader takes the samples from; outside its
//   chunk it would take other chunks' bytes.
const FieldCheck fieldChecks[] = {
    { FieldChunk::waveFormat, 2, Number::le16, channelRange, Fault::outsideLimits },
    { FieldChunk::waveFormat, 4, Number::le32, rateRange, Fault::outsideLimits },
    { FieldChunk::waveExtensible, 20, Number::le32,
      [] (const Limits&, std::int64_t) { return Range { std::numeric_limits<std::int32_t>::min() + 1, std::numeric_limits<std::int32_t>::max() }; },
      Fault::unreadable },
    { FieldChunk::rf64Sizes, 8, Number::le64, [] (const Limits&, std::int64_t) { return Range { 0, largestRf64DataSize }; },
      Fault::unreadable },
    { FieldChunk::aiffFormat, 0, Number::be16, channelRange, Fault::outsideLimits },
    { FieldChunk::aiffFormat, 2, Number::be32,
      [] (const Limits&, std::int64_t) { return Range { 1, std::numeric_limits<std::int32_t>::max() }; }, Fault::outsideLimits },
    { FieldChunk::aiffFormat, 6, Number::be16, [] (const Limits&, std::int64_t) { return Range { 8, 32, 8 }; }, Fault::unreadable },
    { FieldChunk::aiffFormat, 8, Number::aiffRate, rateRange, Fault::outsideLimits },
    { FieldChunk::aiffSound, 0, Number::be32, [] (const Limits&, std::int64_t size) { return Range { 0, size - 8 }; },
      Fault::unreadable },
};

// The field as the reader reads it; nothing for a rate it does not compute.
std::optional<std::int64_t> readField (const ChunkCursor& in, std::int64_t at, Number number) noexcept
{
    const auto signedNumber = [&in, at] (int bytes, bool bigEndian) {
        const auto x = (std::int64_t) in.numberAt (at, bytes, bigEndian); // 8 bytes: two's complement already
        const auto half = bytes == 8 ? std::int64_t { 0 } : std::int64_t { 1 } << (8 * bytes - 1);
        return bytes == 8 || x < half ? x : x - 2 * half;
    };
    switch (number)
    {
        case Number::le16: return signedNumber (2, false);
        case Number::le32: return signedNumber (4, false);
        case Number::le64: return signedNumber (8, false);
        case Number::be16: return signedNumber (2, true);
        case Number::be32: return signedNumber (4, true);
        case Number::aiffRate:
        {
            const auto* rate = in.bytesAt (at, 10);
            if (rate == nullptr || ! isAcceptedAiffRate (rate))
                return std::nullopt;
            const auto exponent = (int) ((unsigned) rate[0] << 8 | rate[1]);
            const auto mantissa = (std::uint32_t) in.numberAt (at + 2, 4, true);
            return (std::int64_t) (mantissa >> (16414 - exponent));
        }
    }
    return std::nullopt;
}

// The fault of the first field of the chunk at body outside its range.
Fault checkFields (FieldChunk chunk, const ChunkCursor& in, std::int64_t body, std::int64_t chunkSize, const Limits& limits) noexcept
{
    for (const auto& check : fieldChecks)
        if (check.chunk == chunk)
            if (const auto value = readField (in, body + check.offset, check.number))
                if (! check.accepted (limits, chunkSize).holds (*value))
                    return check.fault;
    return Fault::none;
}

// The WAV reader's header loop.
Fault walkWave (ChunkCursor& in, Runs& runs, const Limits& limits)
{
    const auto first = in.little (4);
    const bool rf64 = first == tag ("RF64");
    std::uint64_t end = 0;
    if (rf64)
        in.skip (4); // the 32-bit size, unused in RF64
    else if (first == tag ("RIFF"))
        end = in.little (4) + (std::uint64_t) in.position();
    else
        return Fault::none; // not a WAVE file: the reader stops here

    const auto startOfRiff = in.position();
    if (in.little (4) != tag ("WAVE"))
        return Fault::none;

    std::int64_t rf64DataSize = 0;
    if (rf64 && in.little (4) == tag ("ds64"))
    {
        const auto size = in.little (4);
        if (size < 28)
            return Fault::none;
        const auto body = in.position();
        if (const auto fault = checkFields (FieldChunk::rf64Sizes, in, body, (std::int64_t) size, limits); fault != Fault::none)
            return fault;
        const auto next = body + (std::int64_t) (size + (size & 1));
        end = in.little (8) + (std::uint64_t) startOfRiff;
        rf64DataSize = (std::int64_t) in.little (8);
        in.seek (next);
    }

    while ((std::uint64_t) in.position() < end && ! in.exhausted())
    {
        const auto header = in.position();
        const auto type = (std::uint32_t) in.little (4);
        const auto size = in.little (4);
        const auto body = in.position();
        auto next = body + (std::int64_t) (size + (size & 1));

        if (type == tag ("fmt "))
        {
            if (! runs.close())
                return Fault::unreadable;
            const auto format = in.little (2);
            const bool extensible = format == 0xfffe && size >= 40;
            runs.formatReadUpTo (body + (extensible ? 40 : 16));
            for (const auto chunk : { FieldChunk::waveFormat, FieldChunk::waveExtensible })
                if (chunk == FieldChunk::waveFormat || extensible)
                    if (const auto fault = checkFields (chunk, in, body, (std::int64_t) size, limits); fault != Fault::none)
                        return fault;
        }
        else if (type == tag ("data"))
        {
            if (! runs.close())
                return Fault::unreadable;
            // The reader adds this size to its position in 64 bits; the field
            // check keeps the sum from wrapping round to the start of the file.
            if (rf64 && rf64DataSize > 0)
                next = body + rf64DataSize + (rf64DataSize & 1);
        }
        else if (isOneOf (type, waveMetadata))
        {
            runs.add (header, next, true);
        }
        else if (size == 0)
        {
            break; // the reader stops at an empty chunk it does not know
        }
        else
        {
            runs.add (header, next, false);
        }
        in.seek (next);
    }
    return runs.close() ? Fault::none : Fault::unreadable;
}

// The AIFF reader's header loop.
Fault walkAiff (ChunkCursor& in, Runs& runs, const Limits& limits)
{
    if (in.little (4) != tag ("FORM"))
        return Fault::none;
    const auto formSize = (std::int32_t) (std::uint32_t) in.big (4);
    const auto end = in.position() + formSize;
    const auto form = in.little (4);
    if (form != tag ("AIFF") && form != tag ("AIFC"))
        return Fault::none;

    bool gotVersion = false, gotData = false, gotFormat = false;
    while (in.position() < end)
    {
        const auto header = in.position();
        const auto type = (std::uint32_t) in.little (4);
        const auto size = (std::int64_t) in.big (4);
        const auto body = in.position();
        const auto chunkEnd = body + size;
        const auto next = chunkEnd + (chunkEnd & 1);

        if (type == tag ("FVER"))
        {
            if (! runs.close())
                return Fault::unreadable;
            gotVersion = true;
            const auto version = in.big (4);
            runs.formatReadUpTo (body + 4);
            if (version != 0 && version != 0xa2805140)
                break;
        }
        else if (type == tag ("COMM"))
        {
            if (! runs.close())
                return Fault::unreadable;
            gotFormat = true;
            runs.formatReadUpTo (body + (size > 18 ? 22 : 18));
            if (const auto fault = checkFields (FieldChunk::aiffFormat, in, body, size, limits); fault != Fault::none)
                return fault;
            in.skip (8); // channels, frames, bits
            std::uint8_t rate[10];
            if (in.copy (rate, 10) == 10)
            {
                // The reader stops at a rate exponent it does not accept ...
                if (! isAcceptedAiffRate (rate))
                    break;
                // ... and at a compression it does not know.
                if (size > 18)
                {
                    const auto compression = (std::uint32_t) in.little (4);
                    if (compression != tag ("NONE") && compression != tag ("twos") && compression != tag ("sowt")
                        && compression != tag ("fl32") && compression != tag ("FL32"))
                        break;
                }
            }
            else
            {
                return Fault::unreadable; // a rate cut short is read from memory the reader never set
            }
        }
        else if (type == tag ("SSND"))
        {
            if (! runs.close())
                return Fault::unreadable;
            gotData = true;
            if (const auto fault = checkFields (FieldChunk::aiffSound, in, body, size, limits); fault != Fault::none)
                return fault;
            in.big (4);
            runs.formatReadUpTo (body + 4);
        }
        else if (isOneOf (type, aiffMetadata))
        {
            runs.add (header, next, true);
        }
        else if ((gotVersion && gotData && gotFormat) || in.exhausted())
        {
            break; // the reader stops at a chunk it does not know once it has what it needs
        }
        else
        {
            runs.add (header, next, false);
        }
        in.seek (next);
    }
    // Without a sound chunk the reader reads samples from a position it never set.
    return runs.close() && (gotData || ! gotFormat) ? Fault::none : Fault::unreadable;
}
} // namespace

AudioChunkWalker::AudioChunkWalker (const void* data, std::size_t size, const FieldLimits& limits)
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    if (bytes == nullptr)
        return;

    const auto length = (std::int64_t) size;
    const bool aiff = size >= 4 && std::memcmp (bytes, "FORM", 4) == 0;
    ChunkCursor cursor (bytes, length);
    Runs runs (length, aiff, aiff ? aiffReplacement : waveReplacement, patches);
    fault = aiff ? walkAiff (cursor, runs, limits) : walkWave (cursor, runs, limits);
    if (fault != Fault::none)
        patches.clear();
}

void AudioChunkWalker::applyTo (void* copy) const noexcept
{
    auto* bytes = static_cast<std::uint8_t*> (copy);
    for (const auto& patch : patches)
        std::memcpy (bytes + patch.offset, patch.bytes.data(), patch.bytes.size());
}

} // namespace pg
