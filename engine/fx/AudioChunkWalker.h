#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pg
{

// Walks the chunks of RIFF/RF64 WAVE and FORM AIFF/AIFC bytes exactly as the
// framework's WAV and AIFF readers walk them while reading the header, and
// finds the runs of consecutive chunks that hold only metadata (lists, labels,
// cue points, markers, comments, loop, instrument and broadcast data) or that
// the readers skip.
//
// The readers' metadata parsers trust the counts and sizes inside those chunks:
// a label list cut short makes the WAV reader loop for ever, a 4 GB claim sizes
// a memory block, a marker count of 65,535 makes as many markers out of
// nothing. An impulse response needs none of it. So the readers are shown a
// header in which each such run is one chunk of a kind they parse in constant
// time and that ends where the run ends: they reach the same format and data
// chunks at the same places and read the same fields from them, while the
// samples are read from the original bytes.
class AudioChunkWalker
{
public:
    // Eight bytes (chunk type and size) that replace the bytes at offset.
    struct HeaderPatch
    {
        std::size_t offset = 0;
        std::array<std::uint8_t, 8> bytes {};
    };

    AudioChunkWalker (const void* data, std::size_t size);

    // False when the readers would not return on these bytes (an RF64 data size
    // that wraps their position round to the start), would read them from
    // memory they never set (an AIFF file without a sound chunk, or cut inside
    // its rate), or when a metadata run cannot be replaced without changing
    // fields they read for the format (a format chunk shorter than its fields,
    // running into the run).
    bool canBeRead() const noexcept { return readable; }

    // In file order; empty when nothing needs hiding.
    const std::vector<HeaderPatch>& getPatches() const noexcept { return patches; }

    // Writes the patches into a copy of the walked bytes (of the same size).
    void applyTo (void* copy) const noexcept;

private:
    std::vector<HeaderPatch> patches;
    bool readable = true;
};

} // namespace pg
