/*
 * Open notes come from a window onto a fixed eight-note pool, gauges from geometric interpolation;
 * neither keeps state.
 */
#include "engine/common/StringTuning.h"
#include "engine/common/StringLayout.h"

#include <algorithm>

namespace pg
{

namespace
{
constexpr int guitarPool[maxStrings] = { 30, 35, 40, 45, 50, 55, 59, 64 };
constexpr int bassPool[maxStrings] = { 18, 23, 28, 33, 38, 43, 48, 53 };
constexpr int baritoneOffset = -5;
}

int openStringNote (int guitarType, int stringCount, int stringIndex)
{
    const int count = std::clamp (stringCount, 1, maxStrings);
    if (stringIndex < 0 || stringIndex >= count)
        return -1;

    // Extended-range instruments add strings below the usual lowest one.
    if (std::clamp (guitarType, GuitarRange::standard, GuitarRange::bass) == GuitarRange::bass)
    {
        const int first = count <= 4 ? 2 : (count <= 6 ? 1 : 0);
        return bassPool[first + stringIndex];
    }

    // Keeps first + count within the eight entries: seven strings start at entry 1, so string 0 is
    // 35, or 30 on a baritone.
    const int first = count <= 6 ? 2 : (count == 7 ? 1 : 0);
    return guitarPool[first + stringIndex] + (guitarType == GuitarRange::baritone ? baritoneOffset : 0);
}

void openStringNotes (int (&notes)[maxStrings], int guitarType, int stringCount)
{
    for (int i = 0; i < maxStrings; ++i)
        notes[i] = openStringNote (guitarType, stringCount, i);
}

double stringGaugeAt (double thickest, double thinnest, int stringIndex, int stringCount)
{
    if (thickest <= 0.0)
        return thickest;
    const int n = stringCount;
    // A single string gets t = 0, the thickest gauge, and n - 1 is never a zero divisor.
    const double t = n < 2 ? 0.0 : (double) std::clamp (stringIndex, 0, n - 1) / (double) (n - 1);
    // Neighbours differ by an equal ratio: from 4 to 1 over three strings, the middle is 4 *
    // 0.25^0.5 = 2.
    return thickest * std::pow (thinnest / thickest, t);
}

} // namespace pg
