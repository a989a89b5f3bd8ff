/*
 * Joins a hash of the bytes to the name, so the same bytes under two names differ; an empty block
 * keeps the starting value.
 */
#include "processor/CabinetHash.h"

#include <cstdint>

namespace pg
{

juce::String makeCabinetHash (const juce::MemoryBlock& bytes, const juce::String& name)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    const auto* p = static_cast<const std::uint8_t*> (bytes.getData());
    for (size_t i = 0; i < bytes.getSize(); ++i)
    {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return juce::String::toHexString ((juce::int64) h) + ":" + name;
}

} // namespace pg
