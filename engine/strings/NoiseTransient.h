/*
 * Holds the state of one short noise burst, such as a pick click or a mute thump, which counts as
 * sounding while its remaining samples are above 0.
 */
#pragma once

#include <cstdint>

namespace pg
{

// One of the engine's short noise voices.
struct NoiseTransient
{
    enum Type : int { pickNoise = 0, pickAttack = 1, fretNoise = 2, muteNoise = 3, slideSqueak = 4 };

    int type = 0;
    int remaining = 0; // idle at 0 or below
    int length = 0;
    int channel = 0;   // 0 .. 15
    int cutRemaining = 0, cutLength = 0;
    std::uint64_t tag = 0;
    std::uint32_t random = 1;
    double amplitude = 0.0;
    double lowState = 0.0, highState = 0.0, lowCoefficient = 0.0, highCoefficient = 0.0;
    double resonatorX = 0.0, resonatorY = 0.0, resonatorCos = 0.0, resonatorSin = 0.0;
    double grainPhase = 0.0, grainRate = 0.0, grainLevel = 0.0, grainDecay = 0.0, grainWeight = 0.0;
    double levelScale = 1.0, noiseWeight = 1.0, windowLength = 1.0;
    // An exempt burst is left running when StringEngine::allSoundOff silences a single channel;
    // channel 0 clears it too.
    bool shaped = false, pulse = false, exempt = false;
    double sign = 1.0;

    bool sounding() const noexcept { return remaining > 0; }
};

} // namespace pg
