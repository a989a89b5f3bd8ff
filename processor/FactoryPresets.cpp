/*
 * Holds the factory presets as lists of parameter writes and hands them out by program index. Each
 * preset names a guitar type, a main list and, for two of them, a tail. The guitar type goes in
 * first, then the main list in order, so a later write replaces what the type or an earlier write
 * has set. The lists therefore state only what differs from the values already in place.
 */
#include "processor/FactoryPresets.h"

#include <algorithm>
#include <iterator>

namespace pg
{

namespace
{
using namespace param;
using W = PresetWrite;

const W p1[] = { { brightness, 0.44f }, { pickup, 0.19f }, { pluckMin, 0.22f }, { pluckMax, 0.3f }, { pickNoise, 0.1f } };
const W p2[] = { { guitarModel, 1 }, { pickup, 0.045f }, { brightness, 0.82f }, { pluckMin, 0.07f }, { pluckMax, 0.12f } };
// The model comes first because its profile writes the pickup values too: profile 2 sets pickup to
// 0.105 and the blend to 0.35, which the later writes turn into 0.065 and 0.
const W p3[] = { { guitarModel, 2 }, { scaleLength, 24.75f }, { pickup, 0.065f }, { pickupBlend, 0 }, { gaugeHigh, 0.012f },
                 { stiffness, 0.18f }, { brightness, 0.85f }, { decay, 18 }, { pluckMin, 0.14f }, { pluckMax, 0.18f },
                 { pickNoise, 0.1f } };
const W p4[] = { { decay, 0.45f }, { release, 0.06f }, { brightness, 0.36f }, { muteNoise, 0.36f }, { legato, 0 } };
// Voices own a string only in allocation modes 0 and 1, so mode 2 is outside both.
const W p5[] = { { allocationMode, 2 }, { decay, 6.8f }, { release, 1.1f }, { variation, 0.28f } };
// No model write is needed here, since the bass type already selects model 3.
const W p6[] = { { brightness, 0.6f }, { decay, 17 }, { stiffness, 0.1f }, { pluckMin, 0.115f }, { pluckMax, 0.19f },
                 { pickup, 0.155f }, { pickupBlend, 0 }, { pickNoise, 0 }, { fretNoise, 0.08f }, { muteNoise, 0.1f } };
// decay 22 is above the parameter's maximum and lands on 20.
const W p7[] = { { guitarModel, 4 }, { brightness, 0.45f }, { decay, 22 }, { pickup, 0.075f }, { pickupBlend, 0 },
                 { pickNoise, 0.06f }, { fretNoise, 0.12f }, { pluckMin, 0.35f }, { pluckMax, 0.39f } };
const W p8[] = { { guitarModel, 5 }, { gaugeLow, 0.1f }, { articulationEnabled, 1 }, { brightness, 0.76f },
                 { pickupBlend, 0 }, { pickup, 0.16f }, { fretNoise, 0.55f } };
// The bass type brings 4 strings and a low gauge of 0.105; these writes make it 5 strings and
// 0.13.
const W p9[] = { { guitarModel, 5 }, { stringCount, 5 }, { gaugeLow, 0.13f }, { pickupBlend, 0 }, { pickup, 0.16f },
                 { brightness, 0.62f } };
// Shortens the bass type's scale from 34 to 30.
const W p10[] = { { scaleLength, 30 }, { brightness, 0.32f }, { decay, 0.7f }, { release, 0.045f }, { pickNoise, 0.22f },
                  { muteNoise, 0.5f }, { legato, 0 } };
const W p11[] = { { brightness, 0.62f }, { decay, 5.5f } };
const W p12[] = { { pickup, 0.151f }, { pickupBlend, 0 }, { brightness, 0.8f }, { pluckMin, 0.2f }, { pluckMax, 0.24f } };
// The p7 sound with the neck pickup blended in at 0.5 and articulations on. A slap velocity of 128
// is one above the highest MIDI velocity, 127, while 115 is within its range.
const W p13[] = { { guitarModel, 4 }, { pickup, 0.075f }, { pickupNeck, 0.22f }, { pickupBlend, 0.5f }, { brightness, 0.45f },
                  { decay, 20 }, { pluckMin, 0.35f }, { pluckMax, 0.39f }, { pickNoise, 0.06f }, { fretNoise, 0.12f },
                  { articulationEnabled, 1 }, { slapVelocity, 128 }, { popVelocity, 115 } };
// Presets 14 and 15 share their values; the parameters snap them to their grid.
const W slap[] = { { guitarModel, 4 }, { stiffness, 0.1f }, { pickup, 0.08105604f }, { pickupNeck, 0.1736915f },
                   { pickupBlend, 0 }, { brightness, 0.45f }, { decay, 20 }, { pluckMin, 0.1389532f },
                   { pluckMax, 0.1389532f }, { variation, 0 }, { outputDb, -6 }, { pickNoise, 0 }, { fretNoise, 0 },
                   { muteNoise, 0.1f }, { articulationEnabled, 1 }, { slapVelocity, 90 }, { popVelocity, 115 } };
const W p16[] = { { guitarModel, 0 }, { strumMode, 1 }, { strumTime, 38 }, { strumDynamics, 0.65f }, { brightness, 0.72f },
                  { decay, 6.5f }, { pickNoise, 0.28f }, { release, 0.08f }, { pluckMin, 0.14f }, { pluckMax, 0.2f } };
const W p17[] = { { guitarModel, 2 }, { strumMode, 1 }, { strumTime, 65 }, { strumDynamics, 0.45f }, { brightness, 0.58f },
                  { decay, 6.5f }, { pickNoise, 0.28f }, { release, 0.08f }, { pluckMin, 0.14f }, { pluckMax, 0.2f },
                  { scaleLength, 24.75f }, { pickupBlend, 0.28f } };
// Model 0 has a scale of 25.5, but a guitar model keeps the baritone type, so the scale ends at
// the baritone 27.
const W p18[] = { { guitarModel, 0 }, { strumMode, 1 }, { strumTime, 90 }, { strumDynamics, 0.75f }, { brightness, 0.72f },
                  { decay, 8 }, { pickNoise, 0.28f }, { release, 0.08f }, { pluckMin, 0.14f }, { pluckMax, 0.2f } };

// After the calibration: single-coil pickups, and for the vintage preset its strings and feel.
const W brightTail[] = { { pickupTypeBridge, 0 }, { pickupTypeNeck, 0 } };
// The pluck range opens evenly around the 0.1389532 that the main list sets for both ends, by
// about 0.0023 each way. Decay goes from 20 to 12 and variation from 0 to 0.13.
const W vintageTail[] = { { pickupTypeBridge, 0 }, { pickupTypeNeck, 0 }, { stringCharacter, 1 }, { decay, 12 },
                          { release, 0.07f }, { seed, 1 }, { variation, 0.13f }, { pluckMin, 0.1366373f },
                          { pluckMax, 0.1412691f } };

// The values above none are rows of guitarTypes. Row 0, the standard guitar, has no name here
// because no preset asks for it.
constexpr int none = -1, baritone = 1, bass = 2;

// Taking the array by reference lets N be deduced, so the stored count follows the list when
// writes are added or removed. The preset keeps a pointer, so the list must have static storage
// like those above.
template <size_t N>
constexpr FactoryPreset preset (int type, const W (&w)[N]) { return { type, w, (int) N, nullptr, 0 }; }

template <size_t N, size_t M>
constexpr FactoryPreset preset (int type, const W (&w)[N], const W (&t)[M]) { return { type, w, (int) N, t, (int) M }; }

// The row is the program index, so p1 is program 1. Row 0 writes nothing: its pointers are null
// and its counts 0, so readers must go by the counts. Rows 14 and 15 point to the same main list
// and differ only in their tails.
const FactoryPreset presets[numFactoryPresets] = {
    { none, nullptr, 0, nullptr, 0 },
    preset (none, p1),
    preset (none, p2),
    preset (none, p3),
    preset (none, p4),
    preset (none, p5),
    preset (bass, p6),
    preset (bass, p7),
    preset (bass, p8),
    preset (bass, p9),
    preset (bass, p10),
    preset (baritone, p11),
    preset (none, p12),
    preset (bass, p13),
    preset (bass, slap, brightTail),
    preset (bass, slap, vintageTail),
    preset (none, p16),
    preset (none, p17),
    preset (baritone, p18),
};
} // namespace

// An index out of range gives the nearest preset instead of failing: -1 returns row 0 and 19
// returns row 18. The reference is to static data, so callers may keep it.
const FactoryPreset& getFactoryPreset (int index) noexcept
{
    return presets[std::clamp (index, 0, numFactoryPresets - 1)];
}

} // namespace pg
