#pragma once

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pg::test
{

// A small VST3 host that talks to the built bundle's component and edit
// controller directly, the way a DAW does, so that a test chooses the order of
// the host's calls and sees every call the plug-in makes back into the host.
// It behaves as Ardour 7 does with what it hears: an edit the plug-in performs
// is queued for the processor's next block and shown; parameter changes the
// processor sends out are shown and handed to the controller; a restart with
// changed values re-reads the controller and queues what differs. "Editor
// open" attaches the plug-in's view to an X window, and the host's run loop
// then carries the plug-in's messages, as in a DAW with the editor open.
class DirectVst3Host
{
public:
    // One call the plug-in made into the host.
    struct HostCall
    {
        std::string name;       // "beginEdit", "performEdit", "endEdit", "restartComponent", "setDirty"
        bool insideProgramCall; // made on the thread that is inside the host's program call
    };

    static constexpr int instrumentParameters = 90;

    explicit DirectVst3Host (bool withEditorOpen, double sampleRate = 48000.0, int blockSize = 512);
    ~DirectVst3Host();

    bool isReady() const noexcept { return ready; }

    // The host's calls. A program is chosen through the controller's program
    // parameter and queued for the processor, as Ardour's program list does.
    void chooseProgram (int program);
    void setParameter (int index, double normalised);
    void setState (const std::vector<char>& state);
    std::vector<char> getState();

    // Turns of the host's message loop: with the editor open, every message the
    // plug-in posted is delivered; without it the plug-in runs its own loop.
    void turnMessageLoop (int turns = 3);

    // One block; a note-on at its start when given. Returns the left and right samples.
    std::vector<float> renderBlock (int noteOn = -1);

    // What the host shows for the instrument's parameters, and what the controller holds.
    std::vector<double> shownValues();
    std::vector<double> controllerValues();

    std::vector<HostCall> takeHostCalls();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    bool ready = false;
};

} // namespace pg::test
