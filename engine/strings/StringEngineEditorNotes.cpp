// Tagged strikes on one string at a fret position: the notes the editor's
// fretboard and the audition phrase play, which name a string and a fret
// rather than a MIDI note.

#include "engine/strings/StringEngine.h"

#include <algorithm>
#include <cmath>

namespace pg
{

bool StringEngine::isTagHeld (std::uint64_t tag) const noexcept
{
    for (int slot = 0; slot < numVoiceSlots; ++slot)
    {
        const auto& voice = voices[slot];
        if (voice.state.active && voice.state.keyHeld && voice.identity.tag == tag)
            return true;
    }
    return false;
}

std::uint64_t StringEngine::getStringTag (int string) const noexcept
{
    return string >= 0 && string < maxStrings ? stringTags[(std::size_t) string] : 0;
}

void StringEngine::strikeTaggedString (std::uint64_t tag, int string, float fretPosition, float velocity,
                                       int technique)
{
    if (tag == 0 || string < 0 || string >= params.stringCount || ! std::isfinite (fretPosition)
        || ! std::isfinite (velocity))
        return;

    // The same note struck again while its voice is still held is ignored.
    if (isTagHeld (tag))
        return;

    const float v = std::clamp (velocity, 0.0f, 1.0f);
    if (v == 0.0f)
        return;

    stringTags[(std::size_t) string] = tag;
    ++noteOnCounter;

    double position = std::clamp ((double) fretPosition, 0.0, (double) maxFret);
    if (! params.fretless)
        position = std::round (position); // halves away from zero
    const double pitch = openStringNote (params.guitarRange, params.stringCount, string) + position;
    startVoice (pitch, v, 0, string, tag, validTechnique (technique));
}

void StringEngine::slideTaggedString (std::uint64_t tag, float fretPosition)
{
    if (tag == 0 || ! std::isfinite (fretPosition))
        return;

    // A newer strike on the same string takes the slide away from an older voice.
    for (int slot = 0; slot < numVoiceSlots; ++slot)
    {
        auto& voice = voices[slot];
        if (! voice.state.active || ! voice.state.keyHeld || voice.identity.tag != tag)
            continue;
        if (voice.identity.assignedString < 0 || voice.identity.assignedString >= maxStrings
            || stringTags[(std::size_t) voice.identity.assignedString] != tag)
            continue;

        const float position = std::clamp (fretPosition, 0.0f, (float) maxFret);
        if (params.fretless)
            slideFretless (voice, position);
        else
            slideFretted (voice, position);
        return;
    }
}

void StringEngine::stopHeldTag (std::uint64_t tag)
{
    for (int slot = 0; slot < numVoiceSlots; ++slot)
    {
        auto& voice = voices[slot];
        if (voice.state.active && voice.state.keyHeld && voice.identity.tag == tag)
        {
            voice.state.keyHeld = false;
            if (! isSustainOn (voice.identity.channel))
                releaseVoice (voice);
        }
    }
}

} // namespace pg
