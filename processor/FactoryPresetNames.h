#pragma once

#include <array>

namespace pg
{

constexpr int numFactoryPresets = 19;

// Names of the factory presets, which the processor exposes as its programs.
const std::array<const char*, numFactoryPresets>& getFactoryPresetNames();

} // namespace pg
