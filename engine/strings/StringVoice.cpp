/*
 * Keeps a voice's per-mode data and its state resets in step with the array layout the mode
 * kernels read. One table pairs each record field with its array, and copying a mode out, writing
 * it back and resetting all work by walking that table. Resetting a whole voice rebuilds it in
 * place, which runs the constructor and so the table-driven mode reset.
 */
#include "engine/strings/StringVoice.h"

#include "engine/common/RandomHelpers.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace pg
{

namespace
{
// Each field of the mode record with its array in the voice's mode bank.
struct ModeField
{
    double StringMode::* record;
    StringModes::Array StringModes::* bank;
};

#define PG_MODE_FIELD(name) ModeField { &StringMode::name, &StringModes::name }
const ModeField modeFields[] = {
    PG_MODE_FIELD (ax), PG_MODE_FIELD (ay), PG_MODE_FIELD (frequency), PG_MODE_FIELD (targetFrequency),
    PG_MODE_FIELD (decayA), PG_MODE_FIELD (rotationACos), PG_MODE_FIELD (rotationASin), PG_MODE_FIELD (bx),
    PG_MODE_FIELD (by), PG_MODE_FIELD (decayB), PG_MODE_FIELD (rotationBCos), PG_MODE_FIELD (rotationBSin),
    PG_MODE_FIELD (bridgeGain), PG_MODE_FIELD (bridgeGainTarget), PG_MODE_FIELD (tensionPhaseStep),
    PG_MODE_FIELD (tensionShare), PG_MODE_FIELD (neckGain), PG_MODE_FIELD (neckGainTarget), PG_MODE_FIELD (heldA),
    PG_MODE_FIELD (heldB), PG_MODE_FIELD (releaseDecayA), PG_MODE_FIELD (releaseDecayATarget),
    PG_MODE_FIELD (releaseDecayB), PG_MODE_FIELD (releaseDecayBTarget), PG_MODE_FIELD (antiAliasGain),
    PG_MODE_FIELD (contactShape), PG_MODE_FIELD (harmonicRatio), PG_MODE_FIELD (techniqueDecay),
    PG_MODE_FIELD (contactTermA), PG_MODE_FIELD (contactTermB), PG_MODE_FIELD (stepCos), PG_MODE_FIELD (stepSin),
    PG_MODE_FIELD (inverseRatioSquared),
};
#undef PG_MODE_FIELD
// Compares counts only: 33 entries against 33 doubles. A new field without an entry fails here,
// but a field listed twice in place of another would not.
static_assert (sizeof (modeFields) / sizeof (modeFields[0]) == sizeof (StringMode) / sizeof (double),
               "every mode field has its array");
const StringMode restingMode {};
} // namespace

void StringModes::resetMode (int k) noexcept { set (k, restingMode); }

void StringModes::resetAll() noexcept
{
    // Fills all 128 entries, not just modeCount, because the kernels step whole lane blocks and
    // need zero state in the spare modes.
    for (const auto& f : modeFields)
        std::fill (std::begin (this->*f.bank), std::end (this->*f.bank), restingMode.*f.record);
}

// Returns a copy, so edits reach the bank only through set. k is not checked and must lie in 0 ..
// size - 1.
StringMode StringModes::get (int k) const noexcept
{
    StringMode mode;
    for (const auto& f : modeFields)
        mode.*f.record = (this->*f.bank)[k];
    return mode;
}

void StringModes::set (int k, const StringMode& mode) noexcept
{
    for (const auto& f : modeFields)
        (this->*f.bank)[k] = mode.*f.record;
}

void StringVoice::reset() noexcept
{
    // Field-by-field defaults come from the initialisers; the modes are reset in the constructor.
    this->~StringVoice();
    // The voice keeps its address, but random returns to 1, so its seed sequence starts over.
    new (this) StringVoice();
}

void StringVoice::clearContactState() noexcept
{
    slapPop.stopContacts();
    pickRelease.finish();
    contact.clear();
    // With a zero shape, a mode adds nothing to the kernel's contact sums.
    for (int k = 0; k < StringModes::size; ++k)
        modes.contactTermA[k] = modes.contactTermB[k] = modes.contactShape[k] = 0.0;
}

std::uint32_t StringVoice::nextRandom() noexcept
{
    // The state must stay nonzero, since xorshift maps 0 to 0.
    random = xorshift32 (random);
    return random;
}

} // namespace pg
