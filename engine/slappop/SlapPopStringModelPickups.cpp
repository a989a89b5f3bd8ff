/*
 * Simulates the passive circuit behind the two pickups (coils, volume pots, tone capacitor, cable
 * and load) one sample at a time. A circuit is written as a 7 by 7 matrix and inverted once when
 * it is built, so a sample costs one matrix product and an update of the stored voltages and
 * currents. A change of blend or pickup type builds a second circuit from the present one's state,
 * and pickupOutput runs both while it fades between them. Position changes bypass the circuit and
 * only set new targets for the modes' sensitivities.
 */
#include "engine/slappop/GuitarElectronics.h"
#include "engine/slappop/SlapPopStringModel.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pg
{

namespace
{
constexpr int N = PickupNetwork::unknowns;

// A conductance of a resistance of at least 1 ohm.
double conductance (double ohms) noexcept { return 1.0 / std::max (ohms, 1.0); }
} // namespace

// Unknowns 0 to 4 are the node voltages (bridge coil, neck coil, junction, tone capacitor,
// output), 5 and 6 the coil currents. Rows 0 to 4 balance the currents at a node, rows 5 and 6 the
// voltages around a coil. processPickupNetwork fills its right-hand side by the same indices, so
// the order must stay the same in both.
void SlapPopStringModel::pickupNetworkMatrix (double (&a)[7][7], double rate, const SlapPopConfig& config) noexcept
{
    const int bridgeType = clampPickupType (config.pickupTypeBridge);
    const int neckType = clampPickupType (config.pickupTypeNeck);
    const PickupCoil& bc = pickupCoil (bridgeType);
    const PickupCoil& nc = pickupCoil (neckType);
    // Trapezoidal rule: a capacitance C acts as a conductance g * C and an inductance L as a
    // resistance g * L.
    const double g = 2.0 * rate;

    // The blend keeps one pickup at full level and fades the other.
    const double blend = config.pickupBlend;
    // A blend of 0.25 gives kb = min (1.5, 1) = 1 and kn = 0.5; at 0.5 both are 1.
    const double kb = std::min (2.0 * (1.0 - blend), 1.0);
    const double kn = std::min (2.0 * blend, 1.0);
    const double pot = config.volumePotOhms;
    // The wiper splits each volume pot into a part towards the junction and a part to ground. At
    // kb = 1 the first part is 0 ohms, which conductance raises to 1 ohm so that the matrix
    // entries stay finite.
    double gbs = conductance ((1.0 - kb) * pot), gbh = conductance (kb * pot);
    double gns = conductance ((1.0 - kn) * pot), gnh = conductance (kn * pot);
    if (bridgeType == pickupTypeOff)
        gbs = gbh = 0.0;
    if (neckType == pickupTypeOff)
        gns = gnh = 0.0;
    const double gt = conductance (config.toneSetting * config.tonePotOhms);
    const double gm = conductance (config.masterPotOhms);
    const double gl = conductance (config.loadOhms);
    const double link = 1.0; // the junction and the output are joined by 1 ohm

    for (auto& row : a)
        for (auto& x : row)
            x = 0.0;
    a[0][0] = g * bc.capacitance + gbs + gbh;
    a[0][2] = -gbs;
    a[0][5] = -1.0;
    a[1][1] = g * nc.capacitance + gns + gnh;
    a[1][2] = -gns;
    a[1][6] = -1.0;
    a[2][0] = -gbs;
    a[2][1] = -gns;
    a[2][2] = gbs + gns + gt + link;
    a[2][3] = -gt;
    a[2][4] = -link;
    a[3][2] = -gt;
    a[3][3] = g * config.toneCapFarads + gt;
    a[4][2] = -link;
    a[4][4] = g * config.cableFarads + link + gm + gl;
    a[5][0] = 1.0;
    a[5][5] = bc.resistance + g * bc.inductance;
    a[6][1] = 1.0;
    a[6][6] = nc.resistance + g * nc.inductance;
}

bool SlapPopStringModel::tryBuildPickupNetwork (PickupNetwork& network, double rate, const SlapPopConfig& config,
                                                bool resetState) noexcept
{
    // Solved in local arrays first, so nothing in the network is touched before the inversion has
    // succeeded.
    double a[N][N];
    pickupNetworkMatrix (a, rate, config);
    double inverse[N][N];
    // On failure the network stays exactly as it was.
    if (! invertNetworkMatrix (a, inverse))
        return false;

    network.sampleRate = rate;
    if (resetState)
    {
        for (int k = 0; k < PickupNetwork::nodes; ++k)
            network.nodeVoltage[k] = network.capHistory[k] = 0.0;
        network.coilCurrent[0] = network.coilCurrent[1] = 0.0;
        network.previousEmf[0] = network.previousEmf[1] = 0.0;
    }
    const PickupCoil& bc = pickupCoil (config.pickupTypeBridge);
    const PickupCoil& nc = pickupCoil (config.pickupTypeNeck);
    network.coilResistance[0] = bc.resistance;
    network.coilResistance[1] = nc.resistance;
    network.coilInductance[0] = bc.inductance;
    network.coilInductance[1] = nc.inductance;
    network.capacitance[0] = bc.capacitance;
    network.capacitance[1] = nc.capacitance;
    // The junction has no capacitor, so its history term stays at 0 once it starts there.
    network.capacitance[2] = 0.0;
    network.capacitance[3] = config.toneCapFarads;
    network.capacitance[4] = config.cableFarads;
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c)
            network.inverse[r][c] = inverse[r][c];
    return true;
}

void SlapPopStringModel::buildPickupNetwork (PickupNetwork& network, double rate, const SlapPopConfig& config,
                                             bool resetState)
{
    if (! tryBuildPickupNetwork (network, rate, config, resetState))
        throw std::runtime_error ("singular pickup network");
}

double SlapPopStringModel::processPickupNetwork (PickupNetwork& network, double eb, double en) noexcept
{
    // Uses the rate stored with the inverse; both must come from the same build or the history
    // terms would not fit the matrix.
    const double g = 2.0 * network.sampleRate;
    double r[N];
    // What each capacitor remembers: its last voltage as g * C * v, plus its last current in
    // capHistory.
    for (int k = 0; k < PickupNetwork::nodes; ++k)
        r[k] = g * network.capacitance[k] * network.nodeVoltage[k] + network.capHistory[k];
    // The coil equation averaged over the old and the new sample, which is why the previous pickup
    // voltage and the old node voltage appear next to the new input.
    r[5] = (g * network.coilInductance[0] - network.coilResistance[0]) * network.coilCurrent[0]
           + network.previousEmf[0] + eb - network.nodeVoltage[0];
    r[6] = (g * network.coilInductance[1] - network.coilResistance[1]) * network.coilCurrent[1]
           + network.previousEmf[1] + en - network.nodeVoltage[1];

    double x[N];
    for (int row = 0; row < N; ++row)
    {
        double s = 0.0;
        for (int c = 0; c < N; ++c)
            s += network.inverse[row][c] * r[c];
        x[row] = s;
    }

    for (int k = 0; k < PickupNetwork::nodes; ++k)
    {
        // The new capacitor current needs the old node voltage, so this must run before
        // nodeVoltage is overwritten.
        network.capHistory[k] = g * network.capacitance[k] * (x[k] - network.nodeVoltage[k]) - network.capHistory[k];
        network.nodeVoltage[k] = x[k];
    }
    network.coilCurrent[0] = x[5];
    network.coilCurrent[1] = x[6];
    network.previousEmf[0] = eb;
    network.previousEmf[1] = en;
    return x[4];
}

// 12 ms, for example 576 samples at 48 kHz; at least 1, because pickupOutput divides by it.
int SlapPopStringModel::networkFadeLength() const noexcept { return std::max ((int) (0.012 * sampleRate), 1); }

void SlapPopStringModel::setPickups (double bridgePosition, double neckPosition, double blend, int bridgeType,
                                     int neckType) noexcept
{
    // A value that is not a number keeps the stored one, so that it can reach
    // neither the sensitivities nor the circuit.
    if (! std::isfinite (bridgePosition))
        bridgePosition = config.bridgePickupPosition;
    if (! std::isfinite (neckPosition))
        neckPosition = config.neckPickupPosition;
    if (! std::isfinite (blend))
        blend = config.pickupBlend;
    // Positions alone only move the sensitivities.
    const bool changed = ! (blend == config.pickupBlend) || bridgeType != config.pickupTypeBridge
                         || neckType != config.pickupTypeNeck;
    config.bridgePickupPosition = bridgePosition;
    config.neckPickupPosition = neckPosition;
    config.pickupBlend = blend;
    config.pickupTypeBridge = bridgeType;
    config.pickupTypeNeck = neckType;

    // Only the targets move here; the sensitivities in use are left alone and the ramp length is
    // set below, so that a moved pickup does not step.
    for (int k = 0; k < modeCount; ++k)
    {
        const double n = (double) (k + 1);
        modes[k].bridgeTarget = pickupSensitivity (n, false);
        modes[k].neckTarget = pickupSensitivity (n, true);
    }
    sensitivityRampSamples = std::max (1, (int) (sampleRate * 0.012));

    if (changed)
    {
        // The new circuit continues from the present voltages and currents; a
        // circuit that cannot be solved is refused and the present one stays.
        PickupNetwork rebuilt = currentNetwork;
        if (tryBuildPickupNetwork (rebuilt, sampleRate, config, false))
        {
            fadingNetwork = currentNetwork;
            currentNetwork = rebuilt;
            networkFadeSamples = networkFadeLength();
        }
    }
}

double SlapPopStringModel::pickupOutput (double eb, double en) noexcept
{
    double y = processPickupNetwork (currentNetwork, eb, en);
    if (networkFadeSamples > 0)
    {
        const double old = processPickupNetwork (fadingNetwork, eb, en);
        // The old circuit's weight: 576 / 576 = 1 on the first sample of a fade at 48 kHz, so the
        // output starts exactly where it was, and 1 / 576 on the last.
        const double w = (double) networkFadeSamples / (double) networkFadeLength();
        --networkFadeSamples;
        y = y * (1.0 - w) + w * old;
    }
    return y;
}

} // namespace pg
