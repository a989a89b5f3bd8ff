#pragma once

#include "engine/common/PickupTypes.h"

namespace pg
{

// One discretised passive two-pickup circuit: each coil (R, L, C), a blend
// made of two volume-pot halves, a tone control, a master resistance, the
// cable capacitance and the amplifier load. The unknowns are five node
// voltages and the two coil currents; trapezoidal companion models turn the
// circuit into one fixed matrix, inverted once when the circuit is built.
//
// Nodes: 0 bridge terminal, 1 neck terminal, 2 blend junction, 3 tone node,
// 4 output (amplifier input); unknowns 5 and 6 are the bridge and neck coil currents.
struct PickupNetwork
{
    static constexpr int unknowns = 7;
    static constexpr int nodes = 5;

    double inverse[unknowns][unknowns] {};
    double capacitance[nodes] {}; // bridge coil, neck coil, junction (0), tone capacitor, cable
    double nodeVoltage[nodes] {};
    double capHistory[nodes] {};  // companion history current of each node's capacitance
    double coilCurrent[2] {};
    double previousEmf[2] {};
    double sampleRate = 48000.0;
    double coilResistance[2] { 6000.0, 6000.0 };
    double coilInductance[2] { 2.5, 2.5 };
};

// Electrical data of one pickup type 0 .. 6 (6 = off); other values are clamped.
struct PickupCoil
{
    double resistance;  // ohms
    double inductance;  // henries
    double capacitance; // farads
};

// The pickup type code that disconnects a coil from the circuit.
constexpr int pickupTypeOff = PickupType::off;

// A pickup type code clamped to 0 .. pickupTypeOff.
int clampPickupType (int type) noexcept;

const PickupCoil& pickupCoil (int type) noexcept;

using NetworkMatrix = double[PickupNetwork::unknowns][PickupNetwork::unknowns];

// Inverts a by Gauss-Jordan elimination with partial pivoting. Returns false
// for a pivot that is tiny or not a number, or a result that is not finite.
bool invertNetworkMatrix (const NetworkMatrix& a, NetworkMatrix& result) noexcept;

} // namespace pg
