/*
 * Packs and unpacks the notes with shifts and masks, slot 0 in the lowest bits, and changes one
 * slot in a compare-and-swap loop, so that a concurrent setWord or setNotes is not overwritten
 * from a stale copy. pack clamps the notes to 0 .. maxNote, whereas unpack takes the bits as they
 * are.
 */
#include "processor/KeySwitchSet.h"

#include <algorithm>

namespace pg
{

namespace
{
constexpr int bitsPerSlot = 6;
constexpr std::uint64_t slotMask = (1u << bitsPerSlot) - 1;

int field (std::uint64_t w, int slot) noexcept { return (int) ((w >> (bitsPerSlot * slot)) & slotMask); }

std::uint64_t withField (std::uint64_t w, int slot, int note) noexcept
{
    const int shift = bitsPerSlot * slot;
    return (w & ~(slotMask << shift)) | ((std::uint64_t) note << shift);
}
} // namespace

std::uint64_t KeySwitchSet::pack (const Notes& notes) noexcept
{
    std::uint64_t w = 0;
    for (int i = 0; i < numSlots; ++i)
        w = withField (w, i, std::clamp (notes[(size_t) i], 0, maxNote));
    return w;
}

KeySwitchSet::Notes KeySwitchSet::unpack (std::uint64_t w) noexcept
{
    Notes notes {};
    for (int i = 0; i < numSlots; ++i)
        notes[(size_t) i] = field (w, i);
    return notes;
}

std::uint64_t KeySwitchSet::defaultWord() noexcept
{
    return pack ({ 0, 1, 2, 3, 4, 5, 6, 7 });
}

void KeySwitchSet::setKeySwitch (int slot, int note) noexcept
{
    slot = std::clamp (slot, 0, numSlots - 1);
    note = std::clamp (note, 0, maxNote);

    auto w = word.load();
    for (;;)
    {
        const int old = field (w, slot);
        if (old == note)
            return;

        auto next = withField (w, slot, note);
        for (int other = 0; other < numSlots; ++other)
        {
            if (other != slot && field (w, other) == note)
            {
                // The other holder takes the old note, so the move makes no duplicate: from the
                // default word, setKeySwitch (0, 3) leaves slot 0 on 3 and slot 3 on 0.
                next = withField (next, other, old);
                break;
            }
        }

        // A failed exchange reloads w with the current word, so old, next and the search are
        // worked out afresh.
        if (word.compare_exchange_weak (w, next))
            return;
    }
}

int KeySwitchSet::getKeySwitch (int slot) const noexcept
{
    return field (word.load(), std::clamp (slot, 0, numSlots - 1));
}

} // namespace pg
