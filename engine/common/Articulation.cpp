/*
 * Picks a note's articulation by returning at the first rule that applies: technique code,
 * disabled switch, key split, then velocity.
 */
#include "engine/common/Articulation.h"

#include <algorithm>
#include <cmath>

namespace pg
{

int validTechnique (int technique)
{
    return (technique >= lightMute && technique <= normalPick) ? technique : normalPick;
}

int selectArticulation (int technique, int note, float velocity, bool enabled, int mode,
                        int splitNote, int slapThreshold, int popThreshold)
{
    if (technique != 0)
        return validTechnique (technique);

    if (! enabled)
        return normalPick;

    if (mode == ArticulationMode::byKeySplit)
        return note >= std::clamp (splitNote, 0, 127) ? pop : slap;

    const double vel = std::isfinite (velocity) ? (double) velocity : 0.0;
    // Velocity 0.8 gives 101.6 and so 102, which with thresholds of 90 and 115 is a slap; 0.95
    // gives 121, a pop.
    const int v = (int) std::clamp (std::round (vel * 127.0), 0.0, 127.0);
    // A threshold of 128 can never be reached, as v stops at 127, so it turns that stroke off.
    const int s = std::clamp (slapThreshold, 1, 128);
    const int p = std::clamp (popThreshold, 1, 128);

    const bool overPop = v >= p;
    const bool overSlap = v >= s;

    // With both thresholds reached, the higher one decides, and a tie goes to pop.
    if (overPop && overSlap)
        return p >= s ? pop : slap;
    if (overPop)
        return pop;
    if (overSlap)
        return slap;
    return normalPick;
}

} // namespace pg
