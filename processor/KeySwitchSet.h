#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace pg
{

// The eight key-switch notes of manual string allocation (slot i = string i),
// 6 bits each in one lock-free word. The word only ever changes whole.
class KeySwitchSet
{
public:
    static constexpr int numSlots = 8;
    static constexpr int maxNote = 39;
    using Notes = std::array<int, numSlots>;

    KeySwitchSet() noexcept : word (defaultWord()) {}

    // Message thread: moves slot to note; a slot that already held the note takes the old one.
    void setKeySwitch (int slot, int note) noexcept;

    Notes getKeySwitches() const noexcept { return unpack (word.load()); }
    int getKeySwitch (int slot) const noexcept;

    std::uint64_t getWord() const noexcept { return word.load(); }
    void setWord (std::uint64_t newWord) noexcept { word.store (newWord); }
    void setNotes (const Notes& notes) noexcept { word.store (pack (notes)); }

    static std::uint64_t pack (const Notes& notes) noexcept;
    static Notes unpack (std::uint64_t w) noexcept;
    static std::uint64_t defaultWord() noexcept;

private:
    std::atomic<std::uint64_t> word;
};

} // namespace pg
