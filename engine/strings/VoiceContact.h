#pragma once

namespace pg
{

// Pick and fret contact: the window in which contact can act, its events and
// the voice's contact constants.
struct VoiceContact
{
    int contactWindow = 0, contactRearm = 0, contactEvents = 0, contactEventLimit = 8;
    bool inFretContact = false, compliantContact = false;
    double contactStiffness = 0.0, contactDamping = 0.0;
    double hardness = 0.0;
    double contactThreshold = 0.01;
    double contactNorm = 0.0;

    // No contact left, and none to come until the voice is struck again.
    void clear() noexcept
    {
        inFretContact = false;
        compliantContact = false;
        contactWindow = 0;
        contactRearm = 0;
        contactNorm = 0.0;
        contactStiffness = 0.0;
        contactDamping = 0.0;
    }
    // The string off the fret for this sample of a compliant contact.
    void lift() noexcept { inFretContact = false; }
    // A compliant contact resolved at this sample; the string meeting the fret
    // anew counts an event. Whether it met it anew.
    bool resolve (bool touching) noexcept
    {
        const bool fresh = ! inFretContact;
        if (fresh)
            ++contactEvents;
        inFretContact = touching;
        return fresh;
    }
    // The string leaves the frets (a tail); the voice's constants stay.
    void leave() noexcept
    {
        contactWindow = 0;
        inFretContact = false;
    }
    void countDownWindow() noexcept
    {
        if (contactWindow > 0)
            --contactWindow;
    }
    // One sample of the rigid contact's rearm: whether an event may fire now.
    bool rearmed() noexcept
    {
        if (contactRearm > 0)
            --contactRearm;
        return contactRearm == 0 && contactEvents < contactEventLimit;
    }
    // A rigid contact event; the next may fire rearm samples on.
    void recordEvent (int rearm) noexcept
    {
        ++contactEvents;
        contactRearm = rearm;
    }
};

} // namespace pg
