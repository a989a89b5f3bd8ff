#pragma once

#include "processor/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>

namespace pg
{

// A program the host asks for through its program call. The call only records
// it: the program is written on the message thread once the host's call has
// returned, so no parameter change or restart reaches the host from inside the
// host's own call. Parameter changes made after the request (the host's edits,
// automation) are held and written back over the program; a state restored
// after the request cancels it, so the state restored last is what plays.
class HostProgramRequest : private juce::AsyncUpdater, private juce::AudioProcessorListener
{
public:
    // whenDue runs on the message thread once a recorded program is due; it calls applyPending().
    HostProgramRequest (juce::AudioProcessor& processor, std::function<void()> whenDue);
    ~HostProgramRequest() override;

    // Records a program (any thread but the audio thread) and schedules it.
    void request (int program);
    // Writes the recorded program, if there is one, with write, then the parameter
    // changes held since the request (those made on other threads while it is
    // written too), each as one gesture. The caller serialises this with cancel().
    void applyPending (const std::function<void (int program)>& write);
    // Drops the recorded program and the changes held for it.
    void cancel() noexcept;

private:
    void handleAsyncUpdate() override { whenDue(); }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void clearHeld() noexcept;
    void restoreHeldChanges();

    juce::AudioProcessor& processor;
    std::function<void()> whenDue;
    std::atomic<int> pending { -1 };
    std::atomic<bool> applying { false };
    // Normalised values by parameter index; a flag is set after its value is stored.
    std::array<std::atomic<float>, numParameters> heldValues {};
    std::array<std::atomic<bool>, numParameters> held {};
};

} // namespace pg
