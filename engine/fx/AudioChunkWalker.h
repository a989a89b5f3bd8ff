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
//
// The readers also compute with the numbers in the format and sound chunks
// before anyone can look at them: the WAV reader divides the byte rate by the
// rate as an int, multiplies channels by sample width, and the AIFF reader
// divides its read buffer by a frame size it never checks. So every such field
// of every format, RF64 size and sound chunk the readers parse is checked
// against one table, as the reader reads it, before they are shown the bytes.
class AudioChunkWalker
{
public:
    // What the fields of an acceptable file may say (the caller's own limits).
    struct FieldLimits
    {
        int maxChannels;
        double minSampleRate, maxSampleRate;
    };

    enum class Fault
    {
        none,
        unreadable,   // the readers cannot be given these bytes safely
        outsideLimits // a channel count, rate or length outside the limits
    };

    // Eight bytes (chunk type and size) that replace the bytes at offset.
    struct HeaderPatch
    {
        std::size_t offset = 0;
        std::array<std::uint8_t, 8> bytes {};
    };

    AudioChunkWalker (const void* data, std::size_t size, const FieldLimits& limits);

    // Unreadable when the readers would compute with a field they cannot
    // (a rate they divide by, an RF64 data size that wraps their position round
    // to the start, a sound offset outside its chunk), would read from memory
    // they never set (an AIFF file without a sound chunk, or cut inside its
    // rate), or when a metadata run cannot be replaced without changing fields
    // they read for the format (a format chunk shorter than its fields, running
    // into the run). Outside the limits when a format field says so.
    Fault getFault() const noexcept { return fault; }
    bool canBeRead() const noexcept { return fault == Fault::none; }

    // In file order; empty when nothing needs hiding.
    const std::vector<HeaderPatch>& getPatches() const noexcept { return patches; }

    // Writes the patches into a copy of the walked bytes (of the same size).
    void applyTo (void* copy) const noexcept;

private:
    std::vector<HeaderPatch> patches;
    Fault fault = Fault::none;
};

} // namespace pg
