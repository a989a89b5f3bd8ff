#pragma once

#include <cstdint>

namespace pg
{

// Tag bits: bit 63 alone marks notes struck from the editor, bits 63 and 62
// together audition notes, bit 62 alone strum voices. Untagged notes are 0.
constexpr std::uint64_t editorTagBit = std::uint64_t (1) << 63;
constexpr std::uint64_t strumTagBit = std::uint64_t (1) << 62;
constexpr std::uint64_t auditionTagBits = editorTagBit | strumTagBit;

constexpr bool isStrumTag (std::uint64_t tag) noexcept { return (tag & auditionTagBits) == strumTagBit; }

} // namespace pg
