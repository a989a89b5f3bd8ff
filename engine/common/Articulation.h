#pragma once

#include "engine/common/SlapPopStroke.h"

namespace pg
{

// Playing technique of a note; technique keys 8 .. 17 select codes 1 .. 10.
enum Articulation : int
{
    none = 0,
    lightMute = 1,
    mediumMute = 2,
    heavyMute = 3,
    legatoSlide = 4,
    slideIn = 5,
    slideOut = 6,
    mutedSlap = 7,
    slap = 8,
    pop = 9,
    normalPick = 10
};

// Codes of articulationMode: how slap and pop are chosen when no technique key is held.
struct ArticulationMode
{
    static constexpr int byVelocity = 0; // by the slap and pop velocity thresholds
    static constexpr int byKeySplit = 1; // slap below the split note, pop from it up
};

// The stroke of an articulation that uses the slap and pop model; 0 for any other.
constexpr int slapPopStrokeFor (int articulation) noexcept
{
    return articulation == pop ? SlapPopStroke::pop
                               : (articulation == slap || articulation == mutedSlap ? SlapPopStroke::slap : 0);
}

// A technique code outside 1 .. 10 becomes normal pick, so no later switch
// meets an unknown code.
int validTechnique (int technique);

// Chooses the articulation of a note: a held technique key wins, otherwise
// slap or pop by velocity thresholds or by key split when enabled.
int selectArticulation (int technique, int note, float velocity, bool enabled, int mode,
                        int splitNote, int slapThreshold, int popThreshold);

} // namespace pg
