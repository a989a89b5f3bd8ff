/*
 * Looks up the electrical values of a pickup by its clamped type code, and inverts the circuit's 7
 * by 7 matrix in a local working copy, reporting failure through the return value.
 */
#include "engine/slappop/GuitarElectronics.h"

#include <algorithm>
#include <cmath>

namespace pg
{

namespace
{
// Indexed directly by type code, so the rows must stay in code order and reach pickupTypeOff.
constexpr PickupCoil coils[7] = {
    { 6000.0, 2.5, 150e-12 },  // S single coil
    { 7200.0, 3.1, 180e-12 },  // T single coil
    { 8200.0, 4.4, 230e-12 },  // humbucker
    { 10500.0, 5.2, 260e-12 }, // P split coil
    { 7600.0, 2.9, 200e-12 },  // J single coil
    { 4300.0, 2.0, 130e-12 },  // MM humbucker
    { 6000.0, 2.5, 150e-12 },  // off: the coil is disconnected from the circuit
};
} // namespace

int clampPickupType (int type) noexcept { return std::clamp (type, 0, pickupTypeOff); }

bool invertNetworkMatrix (const NetworkMatrix& a, NetworkMatrix& result) noexcept
{
    constexpr int N = PickupNetwork::unknowns;
    double m[N][2 * N];
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c)
        {
            m[r][c] = a[r][c];
            m[r][N + c] = r == c ? 1.0 : 0.0;
        }

    for (int i = 0; i < N; ++i)
    {
        int best = i;
        for (int r = i + 1; r < N; ++r)
            if (std::abs (m[r][i]) > std::abs (m[best][i]))
                best = r;
        if (best != i)
            for (int c = 0; c < 2 * N; ++c)
                std::swap (m[i][c], m[best][c]);
        const double pivot = m[i][i];
        // The negated >= also rejects a NaN pivot, for which the comparison is false.
        if (! (std::abs (pivot) >= 1e-20))
            return false;
        for (int c = 0; c < 2 * N; ++c)
            m[i][c] /= pivot;
        for (int r = 0; r < N; ++r)
        {
            if (r == i)
                continue;
            // Copied first because the loop overwrites m[r][i] at c == i, while later columns
            // still need the old value.
            const double factor = m[r][i];
            if (factor != 0.0)
                for (int c = 0; c < 2 * N; ++c)
                    m[r][c] -= factor * m[i][c];
        }
    }

    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c)
        {
            // Failing here can leave result partly written, whereas a rejected pivot leaves it
            // untouched.
            if (! std::isfinite (m[r][N + c]))
                return false;
            result[r][c] = m[r][N + c];
        }
    return true;
}

const PickupCoil& pickupCoil (int type) noexcept { return coils[clampPickupType (type)]; }

} // namespace pg
