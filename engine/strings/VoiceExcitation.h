#pragma once

namespace pg
{

// The pluck's random character.
struct VoiceExcitation
{
    double pluckPosition = 0.15;
    double detuneCents = 0.0;
    double polarisationRatio = 1.0001;
};

} // namespace pg
