/*
 * Supplies the strings' shared figures: coil data by pickup type, note frequencies, and the
 * stiff-string mode law with the count of modes it leaves under the rate limit.
 */
#include "engine/strings/StringEngine.h"
#include "engine/common/StringTuning.h"

#include <algorithm>
#include <cmath>

namespace pg
{
using namespace physics;

namespace
{
const PickupTypeData pickupTypes[PickupType::off] = {
    { 6000.0, 2.3, 5.7e-10, 110000.0, 0.0075 },  // single coil
    { 7200.0, 3.1, 6.0e-10, 115000.0, 0.0075 },  // slanted single coil
    { 8200.0, 4.4, 6.5e-10, 155000.0, 0.0065 },  // humbucker
    { 10500.0, 5.2, 6.8e-10, 130000.0, 0.01 },   // split coil
    { 7600.0, 2.9, 6.2e-10, 115000.0, 0.007 },   // dual single coil
    { 4300.0, 2.0, 5.5e-10, 150000.0, 0.0085 },  // bass humbucker
};

} // namespace

const PickupTypeData& pickupTypeData (int type)
{
    // Codes outside the table take the nearest row, so -1 reads row 0.
    return pickupTypes[std::clamp (type, (int) PickupType::singleCoil, (int) PickupType::bassHumbucker)];
}

double midiNoteFrequency (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

double modeFrequency (int n, double fundamental, double b, double detuneFactor)
{
    const double dn = (double) n;
    // Dividing by b + 1 puts mode 1 exactly on the fundamental, whatever b is.
    return dn * fundamental * std::sqrt ((b * dn * dn + 1.0) / (b + 1.0)) * detuneFactor;
}

int countModes (double fundamental, double b, double detuneFactor, double rate)
{
    int count = 0;
    // At 48000 Hz the limit is 22320 Hz, so a 440 Hz string with b 0 and detune 1 keeps 50 modes.
    while (count < maxModes && modeFrequency (modeNumber (count), fundamental, b, detuneFactor) < modeLimit * rate)
        ++count;
    return count;
}

} // namespace pg
