/*
 * Hands a program number over to the message thread and keeps the parameter changes that arrive
 * meanwhile. request stores the number and triggers the async update; applyPending takes it,
 * writes the program and replays the held values. The threads share only atomics.
 */
#include "processor/HostProgramRequest.h"

namespace pg
{

namespace
{
// Set on the thread that writes a recorded program, whose own changes are not held.
thread_local bool writingProgram = false;
} // namespace

HostProgramRequest::HostProgramRequest (juce::AudioProcessor& p, std::function<void()> due)
    : processor (p), whenDue (std::move (due))
{
    processor.addListener (this);
}

HostProgramRequest::~HostProgramRequest()
{
    cancelPendingUpdate();
    processor.removeListener (this);
}

void HostProgramRequest::request (int program)
{
    // Cleared before pending is stored: the listener holds changes from that store on, and a later
    // clear would lose them.
    clearHeld();
    pending.store (program);
    triggerAsyncUpdate();
}

void HostProgramRequest::applyPending (const std::function<void (int)>& write)
{
    // Raised before pending is emptied, so that other threads' changes are held without a gap.
    applying.store (true);
    // Stays set through restoreHeldChanges, whose own notifications would otherwise be held again.
    writingProgram = true;
    if (const int program = pending.exchange (-1); program >= 0)
    {
        write (program);
        restoreHeldChanges();
    }
    writingProgram = false;
    applying.store (false);
}

void HostProgramRequest::cancel() noexcept
{
    pending.store (-1);
    clearHeld();
}

void HostProgramRequest::clearHeld() noexcept
{
    for (auto& flag : held)
        flag.store (false);
}

// Any thread, the audio thread too: two lock-free stores.
void HostProgramRequest::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    if (writingProgram || (pending.load() < 0 && ! applying.load()) || ! juce::isPositiveAndBelow (index, numParameters))
        return;
    heldValues[(size_t) index].store (value, std::memory_order_relaxed);
    held[(size_t) index].store (true, std::memory_order_release);
}

void HostProgramRequest::restoreHeldChanges()
{
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < numParameters && i < parameters.size(); ++i)
    {
        // Acquire pairs with the release store of the flag, so the value stored before it is
        // visible below.
        if (! held[(size_t) i].exchange (false, std::memory_order_acquire))
            continue;
        auto* p = parameters[i];
        p->beginChangeGesture();
        p->setValueNotifyingHost (heldValues[(size_t) i].load (std::memory_order_relaxed));
        p->endChangeGesture();
    }
}

} // namespace pg
