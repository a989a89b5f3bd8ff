#include "engine/fx/AudioChunkWalker.h"

#include <algorithm>
#include <cstring>
#include <limits>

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
        std::uint64_t x = 0;
        for (int i = 0; i < bytes; ++i)
            x |= (std::uint64_t) data[pos + (bigEndian ? bytes - 1 - i : i)] << (8 * i);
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

// The WAV reader's header loop. False when the bytes cannot be read safely.
bool walkWave (ChunkCursor& in, Runs& runs)
{
    const auto first = in.little (4);
    const bool rf64 = first == tag ("RF64");
    std::uint64_t end = 0;
    if (rf64)
        in.skip (4); // the 32-bit size, unused in RF64
    else if (first == tag ("RIFF"))
        end = in.little (4) + (std::uint64_t) in.position();
    else
        return true; // not a WAVE file: the reader stops here

    const auto startOfRiff = in.position();
    if (in.little (4) != tag ("WAVE"))
        return true;

    std::int64_t rf64DataSize = 0;
    if (rf64 && in.little (4) == tag ("ds64"))
    {
        const auto size = in.little (4);
        if (size < 28)
            return true;
        const auto next = in.position() + (std::int64_t) (size + (size & 1));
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
                return false;
            const auto format = in.little (2);
            runs.formatReadUpTo (body + (format == 0xfffe && size >= 40 ? 40 : 16));
        }
        else if (type == tag ("data"))
        {
            if (! runs.close())
                return false;
            if (rf64 && rf64DataSize > 0)
            {
                // The reader adds this size to its position in 64 bits: past
                // the largest position it wraps round to the start of the
                // file, and the reader walks the same chunks again for ever.
                const auto far = (std::uint64_t) body + (std::uint64_t) rf64DataSize + (std::uint64_t) (rf64DataSize & 1);
                if (far > (std::uint64_t) std::numeric_limits<std::int64_t>::max())
                    return false;
                next = (std::int64_t) far;
            }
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
    return runs.close();
}

// The AIFF reader's header loop. False when the bytes cannot be read safely.
bool walkAiff (ChunkCursor& in, Runs& runs)
{
    if (in.little (4) != tag ("FORM"))
        return true;
    const auto formSize = (std::int32_t) (std::uint32_t) in.big (4);
    const auto end = in.position() + formSize;
    const auto form = in.little (4);
    if (form != tag ("AIFF") && form != tag ("AIFC"))
        return true;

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
                return false;
            gotVersion = true;
            const auto version = in.big (4);
            runs.formatReadUpTo (body + 4);
            if (version != 0 && version != 0xa2805140)
                break;
        }
        else if (type == tag ("COMM"))
        {
            if (! runs.close())
                return false;
            gotFormat = true;
            runs.formatReadUpTo (body + (size > 18 ? 22 : 18));
            in.skip (8); // channels, frames, bits
            std::uint8_t rate[10];
            if (in.copy (rate, 10) == 10)
            {
                // The reader stops at a rate exponent it does not accept ...
                if ((rate[0] & 0x80) != 0 || rate[0] <= 0x3f || rate[0] > 0x40 || (rate[0] == 0x40 && rate[1] > 0x1c))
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
                return false; // a rate cut short is read from memory the reader never set
            }
        }
        else if (type == tag ("SSND"))
        {
            if (! runs.close())
                return false;
            gotData = true;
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
    return runs.close() && (gotData || ! gotFormat);
}
} // namespace

AudioChunkWalker::AudioChunkWalker (const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    if (bytes == nullptr)
        return;

    const auto length = (std::int64_t) size;
    const bool aiff = size >= 4 && std::memcmp (bytes, "FORM", 4) == 0;
    ChunkCursor cursor (bytes, length);
    Runs runs (length, aiff, aiff ? aiffReplacement : waveReplacement, patches);
    readable = aiff ? walkAiff (cursor, runs) : walkWave (cursor, runs);
    if (! readable)
        patches.clear();
}

void AudioChunkWalker::applyTo (void* copy) const noexcept
{
    auto* bytes = static_cast<std::uint8_t*> (copy);
    for (const auto& patch : patches)
        std::memcpy (bytes + patch.offset, patch.bytes.data(), patch.bytes.size());
}

} // namespace pg
