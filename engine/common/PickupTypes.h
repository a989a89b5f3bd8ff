#pragma once

namespace pg
{

// Codes of pickupTypeBridge and pickupTypeNeck: code i below off is the pickup
// of instrument profile i.
struct PickupType
{
    static constexpr int singleCoil = 0;
    static constexpr int slantedSingleCoil = 1;
    static constexpr int humbucker = 2;
    static constexpr int splitCoil = 3;
    static constexpr int dualSingleCoil = 4;
    static constexpr int bassHumbucker = 5;
    static constexpr int off = 6; // no coil: the pickup is switched off

    static constexpr bool hasCoil (int type) noexcept { return type >= singleCoil && type < off; }
};

// How far a slanted single coil leans between its two ends, and a split coil's
// halves sit either side of the pickup's position (metres).
constexpr double slantedCoilLean = 0.006;

// How far the coil under one string sits from the pickup's position, in metres
// towards the neck (strings counted from 0 = the thickest). A slanted single
// coil leans from 6 mm under the thickest string to 0 under the thinnest (half
// way for a single string); a split coil puts one half 6 mm towards the bridge
// under the thicker half of the strings, the other 6 mm towards the neck.
constexpr double pickupCoilOffset (int type, int stringIndex, int stringCount) noexcept
{
    if (type == PickupType::slantedSingleCoil)
        return slantedCoilLean * (1.0 - (stringCount == 1 ? 0.5 : (double) stringIndex / (double) (stringCount - 1)));
    if (type == PickupType::splitCoil)
        return stringIndex < (stringCount + 1) / 2 ? -slantedCoilLean : slantedCoilLean;
    return 0.0;
}

// Two-coil pickups have their coils this far either side of the pickup's
// position (metres); 0 for one coil.
constexpr double twinCoilOffset (int type) noexcept
{
    return type == PickupType::humbucker ? 0.009 : (type == PickupType::bassHumbucker ? 0.012 : 0.0);
}

} // namespace pg
