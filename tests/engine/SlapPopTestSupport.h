#pragma once

#include "engine/slappop/SlapPopStringModel.h"

#include <memory>

namespace pg::test
{

// A low E bass string (34-inch scale) with the defaults and no random variation.
inline SlapPopConfig bassStringConfig()
{
    SlapPopConfig c;
    c.vibratingLength = 0.8636;
    c.fundamental = 41.2034;
    c.inharmonicity = 1e-4;
    c.modalMass = 0.01535;
    c.fretPosition = 0.0;
    c.stringIndex = 0;
    c.stringCount = 4;
    c.variationSeed = 0;
    return c;
}

// The model is large (128 modes, contact shapes, two circuits): keep it off the test's stack.
inline std::unique_ptr<SlapPopStringModel> makeModel (const SlapPopConfig& c, int technique, double velocity = 1.0,
                                                      double rate = 48000.0)
{
    auto m = std::make_unique<SlapPopStringModel>();
    m->init (c, rate, 28, c.stringIndex, velocity, technique);
    return m;
}

// The model's per-mode state, read and written in one place so that tests do
// not depend on how the model stores its modes.
inline double modeDecay (const SlapPopStringModel& m, int k) { return m.modes[k].decay; }
inline double modeOmega (const SlapPopStringModel& m, int k) { return m.modes[k].omega; }
// Displacement x and velocity -decay x - omega y of mode k.
inline double modeDisplacement (const SlapPopStringModel& m, int k) { return m.modes[k].x; }
inline double modeVelocity (const SlapPopStringModel& m, int k)
{
    return -m.modes[k].decay * m.modes[k].x - m.modes[k].omega * m.modes[k].y;
}
inline void setModeMotion (SlapPopStringModel& m, int k, double displacement, double velocity)
{
    m.modes[k].x = displacement;
    m.modes[k].y = (-velocity - m.modes[k].decay * displacement) / m.modes[k].omega;
}
inline void stillAllModes (SlapPopStringModel& m)
{
    for (int k = 0; k < m.modeCount; ++k)
        setModeMotion (m, k, 0.0, 0.0);
}

} // namespace pg::test
