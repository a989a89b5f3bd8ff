/*
 * Finds a playable layout for a held chord by searching over bit sets of occupied strings, bit s
 * standing for string s. Notes with an explicit string are settled first and form the set the
 * search starts from, so every layout it reaches contains them. The other notes are then tried one
 * by one on each free string, and the best set reached becomes the shape.
 */
#include "engine/performance/ChordShape.h"

#include <algorithm>
#include <bitset>

namespace pg
{

namespace
{
constexpr int unreached = 0x1fffffff;
constexpr int maxSubsets = 1 << maxStrings;

bool fits (int note, int openNote) noexcept
{
    return openNote <= note && note <= openNote + maxFret;
}

int popCount (int subset) noexcept
{
    return (int) std::bitset<maxStrings> ((unsigned) subset).count();
}
} // namespace

ChordShape assignChordToStrings (const int (&openNotes)[maxStrings], int stringCount,
                                 const std::uint8_t (&heldCounts)[128], const int (&explicitStrings)[128],
                                 const std::uint64_t (&serials)[128], int* totalCost)
{
    const int n = std::clamp (stringCount, 1, maxStrings);
    const int subsets = 1 << n;

    // Notes held on an explicit string: the newest one pressed wins the string.
    std::int16_t start[maxStrings];
    std::fill (std::begin (start), std::end (start), std::int16_t (-1));
    int startSet = 0;
    for (int note = 0; note < 128; ++note)
    {
        const int s = explicitStrings[note];
        // An explicit note that fails this test is left out entirely, since the search below skips
        // notes with an explicit string.
        if (heldCounts[note] == 0 || s < 0 || s >= n || ! fits (note, openNotes[s]))
            continue;
        // The empty check comes first because start[s] is -1 until a note takes the string, and
        // would be an invalid index into serials.
        if (start[s] < 0 || serials[note] > serials[start[s]])
            start[s] = (std::int16_t) note;
        startSet |= 1 << s;
    }

    // Exact search over the sets of occupied strings. Each reached set keeps its
    // cheapest layout; walking the sets downwards lets a note extend only sets
    // that do not already hold it.
    int cost[maxSubsets];
    std::int16_t layout[maxSubsets][maxStrings];
    std::fill (std::begin (cost), std::end (cost), unreached);
    cost[startSet] = 0;
    std::copy (std::begin (start), std::end (start), layout[startSet]);

    for (int note = 0; note < 128; ++note)
    {
        if (heldCounts[note] == 0 || explicitStrings[note] >= 0)
            continue;

        for (int subset = subsets - 1; subset >= 0; --subset)
        {
            if (cost[subset] >= unreached)
                continue;
            for (int k = 0; k < n; ++k)
            {
                const int bit = 1 << k;
                if ((subset & bit) != 0 || ! fits (note, openNotes[k]))
                    continue;
                const int d = note - openNotes[k];
                // Fret 2 costs 2 * (16 + 3) = 38 and fret 4 costs 4 * (32 + 3) = 140, so two notes
                // at fret 2 (76) beat an open string plus fret 4.
                const int c = cost[subset] + d * (8 * d + 3);
                const int larger = subset | bit;
                // The entry for subset itself stays, so layouts that leave this note out remain
                // available.
                if (c < cost[larger])
                {
                    cost[larger] = c;
                    std::copy (std::begin (layout[subset]), std::end (layout[subset]), layout[larger]);
                    layout[larger][k] = (std::int16_t) note;
                }
            }
        }
    }

    // Most strings first, then the lowest cost; ties keep the first found.
    int best = startSet;
    for (int subset = 0; subset < subsets; ++subset)
    {
        if (cost[subset] >= unreached)
            continue;
        const int strings = popCount (subset);
        const int bestStrings = popCount (best);
        // The string count decides first: three strings at cost 300 beat two at cost 0.
        if (strings > bestStrings || (strings == bestStrings && cost[subset] < cost[best]))
            best = subset;
    }

    ChordShape shape;
    shape.fill (-1);
    for (int s = 0; s < n; ++s)
        if ((best & (1 << s)) != 0)
            shape[(std::size_t) s] = layout[best][s];
    if (totalCost != nullptr)
        *totalCost = cost[best];
    return shape;
}

} // namespace pg
