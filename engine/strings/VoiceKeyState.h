#pragma once

namespace pg
{

// Whether the voice sounds and what the player's key is doing.
struct VoiceKeyState
{
    bool active = false, keyHeld = false, released = false, legatoVoice = false;

    // A legato move: the key held again, the string no longer released.
    void holdLegato() noexcept
    {
        keyHeld = true;
        released = false;
        legatoVoice = true;
    }
    // The key let go and the string released at once (a choke, a tail).
    void release() noexcept
    {
        keyHeld = false;
        released = true;
    }
};

} // namespace pg
