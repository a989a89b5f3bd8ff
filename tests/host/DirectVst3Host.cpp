/*
 * Loads the plug-in's shared library, creates and connects its component and controller, and
 * starts audio, with an optional editor in an X11 window. Impl is the object the plug-in calls
 * back into, serving as component handler, view frame and run loop in one. Edits from the plug-in,
 * a test's parameter changes and program choices collect in one queue, which renderBlock hands to
 * the processor as the input changes of the next block. Values the processor sends out go back to
 * the controller and into the map of shown values. One mutex guards that map, the queue and the
 * call record, and it is released before plug-in code runs, because that code may call straight
 * back in.
 */
#include "DirectVst3Host.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

using namespace Steinberg;

namespace pg::test
{

namespace
{
// TUID is an array type, so a and b arrive as pointers; sizeof (TUID) still gives the size of the
// whole id, where sizeof (a) would give that of a pointer.
bool sameIid (const TUID a, const TUID b) { return std::memcmp (a, b, sizeof (TUID)) == 0; }

// Objects the host owns for the plug-in's whole life: references are not counted.
#define PG_HOST_OWNED_REFERENCES \
    uint32 PLUGIN_API addRef() override { return 1; } \
    uint32 PLUGIN_API release() override { return 1; }

// The depth of the host's program call on each thread.
thread_local int programCallDepth = 0;

// A growing in-memory stream that carries plug-in state both ways. The position stays between 0
// and the number of bytes held, which read relies on when it subtracts the one from the other.
struct ByteStream : IBStream
{
    std::vector<char> bytes;
    int64 position = 0;

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (sameIid (iid, IBStream::iid) || sameIid (iid, FUnknown::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    PG_HOST_OWNED_REFERENCES

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // A read past the end is cut short, and the caller learns this from the count, not from
        // the result. With 10 bytes held and position 8, a request for 4 copies 2; the next
        // request copies 0. A negative request also copies 0.
        const auto n = (int32) std::max<int64> (0, std::min<int64> (numBytes, (int64) bytes.size() - position));
        std::memcpy (buffer, bytes.data() + position, (size_t) n);
        position += n;
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        return kResultOk;
    }
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        // The buffer grows just as far as the write reaches, and bytes already there are
        // overwritten. With 10 bytes held, writing 4 at position 8 replaces two bytes and extends
        // the buffer to 12.
        if ((int64) bytes.size() < position + numBytes)
            bytes.resize ((size_t) (position + numBytes));
        std::memcpy (bytes.data() + position, buffer, (size_t) numBytes);
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        // A mode that is neither set nor current counts from the end, so pos is then normally zero
        // or negative.
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (int64) bytes.size();
        // Seeking cannot leave the data: in a 10-byte stream, a seek to 25 lands on 10 and one to
        // -3 lands on 0. The caller gets the position reached, not the one asked for.
        position = std::clamp<int64> (base + pos, 0, (int64) bytes.size());
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }
    tresult PLUGIN_API tell (int64* pos) override
    {
        *pos = position;
        return kResultOk;
    }
};

// The values of one parameter for one block, as pairs of sample offset and normalised value, kept
// in the order they were added.
struct ValueQueue : Vst::IParamValueQueue
{
    Vst::ParamID id = 0;
    std::vector<std::pair<int32, Vst::ParamValue>> points;

    tresult PLUGIN_API queryInterface (const TUID, void** obj) override { *obj = nullptr; return kNoInterface; }
    PG_HOST_OWNED_REFERENCES
    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }
    tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= (int32) points.size())
            return kResultFalse;
        offset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return kResultTrue;
    }
    tresult PLUGIN_API addPoint (int32 offset, Vst::ParamValue value, int32& index) override
    {
        // Points are appended without sorting or merging, so two values at the same offset both
        // stay, the later one last. renderBlock depends on this when it takes the last point as
        // the final value.
        index = (int32) points.size();
        points.emplace_back (offset, value);
        return kResultTrue;
    }
};

// The parameter changes of one block, with one queue for each parameter id. The queues are held by
// pointer so that a queue already handed out keeps its address when the vector grows.
struct Changes : Vst::IParameterChanges
{
    std::vector<std::unique_ptr<ValueQueue>> queues;

    tresult PLUGIN_API queryInterface (const TUID, void** obj) override { *obj = nullptr; return kNoInterface; }
    PG_HOST_OWNED_REFERENCES
    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < (int32) queues.size() ? queues[(size_t) index].get() : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        // A parameter that already has a queue gets the same one back, so repeated edits before a
        // block become several points in one queue.
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i]->id == id)
            {
                index = (int32) i;
                return queues[i].get();
            }
        index = (int32) queues.size();
        queues.push_back (std::make_unique<ValueQueue>());
        queues.back()->id = id;
        return queues.back().get();
    }
};

// The note events passed to the processor with one block.
struct Events : Vst::IEventList
{
    std::vector<Vst::Event> events;

    tresult PLUGIN_API queryInterface (const TUID, void** obj) override { *obj = nullptr; return kNoInterface; }
    PG_HOST_OWNED_REFERENCES
    int32 PLUGIN_API getEventCount() override { return (int32) events.size(); }
    tresult PLUGIN_API getEvent (int32 index, Vst::Event& e) override
    {
        if (index < 0 || index >= (int32) events.size())
            return kResultFalse;
        e = events[(size_t) index];
        return kResultOk;
    }
    tresult PLUGIN_API addEvent (Vst::Event& e) override
    {
        events.push_back (e);
        return kResultOk;
    }
};
} // namespace

// The host side that the plug-in holds pointers to, together with the plug-in objects and the
// host's own records. It must outlive the controller's and the view's use of it, which the host's
// destructor arranges by detaching both first.
struct DirectVst3Host::Impl : Vst::IComponentHandler, IPlugFrame, Linux::IRunLoop
{
    void* library = nullptr;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    IPlugView* view = nullptr;
    Display* display = nullptr;
    Window window = 0;

    std::vector<Vst::ParamID> ids; // the instrument's parameters, in order
    Vst::ParamID programId = Vst::kNoParamId;
    int programCount = 0;

    // Guards shown, queued and calls. It is not recursive, so no call into the plug-in may be made
    // while it is held: beginEdit, performEdit or restartComponent could come back on the same
    // thread and lock it again.
    std::mutex lock; // calls can come from the plug-in's own message thread
    // The constructor gives each id in ids an entry. Having an entry is also the test for a known
    // parameter, so look up a foreign id with count, since operator[] would add it.
    std::map<Vst::ParamID, double> shown;
    // Changes waiting for the next renderBlock, which swaps them out.
    Changes queued;
    std::vector<HostCall> calls;

    std::vector<std::pair<Linux::IEventHandler*, int>> handlers;
    struct Timer
    {
        Linux::ITimerHandler* handler;
        std::chrono::milliseconds period;
        std::chrono::steady_clock::time_point due;
    };
    std::vector<Timer> timers;

    double sampleRate = 48000.0;
    int blockSize = 512;

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        // Each interface is a separate base with its own address inside this object, so the casts
        // are needed to hand out the right one. FUnknown is a base of all three; the component
        // handler's is the one given.
        if (sameIid (iid, Vst::IComponentHandler::iid) || sameIid (iid, FUnknown::iid))
            *obj = static_cast<Vst::IComponentHandler*> (this);
        else if (sameIid (iid, IPlugFrame::iid))
            *obj = static_cast<IPlugFrame*> (this);
        else if (sameIid (iid, Linux::IRunLoop::iid))
            *obj = static_cast<Linux::IRunLoop*> (this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    PG_HOST_OWNED_REFERENCES

    void note (const char* name)
    {
        // The lock is taken here, so callers must not hold it already.
        const std::lock_guard<std::mutex> guard (lock);
        // The depth is counted per thread, so a call that another thread makes while chooseProgram
        // is running is recorded as outside the program call.
        calls.push_back ({ name, programCallDepth > 0 });
    }

    // The caller must hold the lock. The value lands at offset 0, the start of the next block;
    // edits to 0.2 and then 0.7 before that block leave two points at offset 0, in that order.
    void queue (Vst::ParamID id, double value)
    {
        int32 index = 0, point = 0;
        queued.addParameterData (id, index)->addPoint (0, value, point);
    }

    // IComponentHandler
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { note ("beginEdit"); return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { note ("endEdit"); return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        note ("performEdit");
        // Locked after note has returned, since note takes the same lock.
        const std::lock_guard<std::mutex> guard (lock);
        // An edit of a parameter outside ids, such as the program parameter, is recorded as a call
        // but neither shown nor queued.
        if (shown.count (id) != 0)
        {
            shown[id] = value;
            queue (id, value);
        }
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        note ("restartComponent");
        if ((flags & Vst::kParamValuesChanged) != 0)
        {
            // The controller is read into a copy before locking, because getParamNormalized runs
            // plug-in code.
            std::vector<std::pair<Vst::ParamID, double>> current;
            for (auto id : ids)
                current.emplace_back (id, controller->getParamNormalized (id));
            const std::lock_guard<std::mutex> guard (lock);
            // Just the differences are queued: with 0.5 and 0.2 shown and 0.5 and 0.6 in the
            // controller, the second parameter alone gets a point, of 0.6.
            for (const auto& [id, value] : current)
                if (shown[id] != value)
                {
                    shown[id] = value;
                    queue (id, value);
                }
        }
        return kResultOk;
    }

    // IPlugFrame
    tresult PLUGIN_API resizeView (IPlugView* v, ViewRect* rect) override
    {
        // Whatever size the view asks for is granted by passing it straight back to the view.
        return v != nullptr && rect != nullptr ? v->onSize (rect) : kInvalidArgument;
    }

    // Linux::IRunLoop
    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        handlers.emplace_back (handler, fd);
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        // Removes every registration of this handler, whichever descriptors it was registered for.
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (auto& h) { return h.first == handler; }),
                        handlers.end());
        return kResultOk;
    }
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
    {
        // An interval of 0 is raised to 1 ms, and the first call falls due one full period from
        // now.
        const auto period = std::chrono::milliseconds (std::max<Linux::TimerInterval> (1, ms));
        timers.push_back ({ handler, period, std::chrono::steady_clock::now() + period });
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (auto& t) { return t.handler == handler; }),
                      timers.end());
        return kResultOk;
    }

    // Delivers everything the plug-in has posted to the run loop; false when nothing was ready.
    bool dispatchReady()
    {
        // Set by descriptor deliveries alone. A fired timer leaves it false, so repeating timers
        // do not keep turnMessageLoop going.
        bool any = false;
        const auto now = std::chrono::steady_clock::now();
        // Runs over a copy, because onTimer may register or unregister timers and so change the
        // vector.
        for (auto t : std::vector<Timer> (timers))
            if (t.due <= now)
            {
                // The next due time is set before the call, as the handler may remove its own
                // timer, and it counts from now, so a late turn gives one call and no burst. A 10
                // ms timer due at 100 and served at 135 is next due at 145.
                for (auto& live : timers)
                    if (live.handler == t.handler)
                        live.due = now + live.period;
                t.handler->onTimer();
            }

        // Built after the timers have run, so descriptors they registered or removed are taken
        // into account.
        std::vector<pollfd> fds;
        for (const auto& h : handlers)
            fds.push_back ({ h.second, POLLIN, 0 });
        // A timeout of 0 makes poll return at once, so this never waits for the plug-in.
        if (! fds.empty() && poll (fds.data(), (nfds_t) fds.size(), 0) > 0)
        {
            // Copied before the first delivery, so that index i still matches fds[i] when a
            // handler changes the registrations.
            const auto ready = handlers;
            for (size_t i = 0; i < fds.size(); ++i)
                if ((fds[i].revents & POLLIN) != 0)
                {
                    ready[i].first->onFDIsSet (ready[i].second);
                    any = true;
                }
        }
        return any;
    }
};

// Brings the plug-in up step by step. A failed check returns early with ready still false; the
// pointers not reached stay null, and the destructor skips them.
DirectVst3Host::DirectVst3Host (bool withEditorOpen, double sampleRate, int blockSize)
    : impl (std::make_unique<Impl>())
{
    auto& h = *impl;
    h.sampleRate = sampleRate;
    h.blockSize = blockSize;

    h.library = dlopen (PG_VST3_BUNDLE "/Contents/x86_64-linux/Palvern Guitar.so", RTLD_NOW | RTLD_LOCAL);
    if (h.library == nullptr)
        return;
    if (auto* entry = (bool (*) (void*)) dlsym (h.library, "ModuleEntry"))
        entry (h.library);
    auto* getFactory = (IPluginFactory* (PLUGIN_API*) ()) dlsym (h.library, "GetPluginFactory");
    if (getFactory == nullptr || (h.factory = getFactory()) == nullptr)
        return;

    // Takes the first audio effect class that yields a component; the loop condition then ends the
    // search.
    for (int32 i = 0; i < h.factory->countClasses() && h.component == nullptr; ++i)
    {
        PClassInfo info;
        if (h.factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            h.factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &h.component);
    }
    if (h.component == nullptr || h.component->initialize (nullptr) != kResultOk)
        return;

    TUID controllerId;
    // The order within the condition matters: the class id is needed to create the controller, and
    // the controller must exist before it is initialised.
    if (h.component->getControllerClassId (controllerId) != kResultOk
        || h.factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &h.controller) != kResultOk
        || h.controller->initialize (nullptr) != kResultOk)
        return;

    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    h.component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
    h.controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);
    if (componentPoint == nullptr || controllerPoint == nullptr)
        return;
    // Connected in both directions, so that either half can send messages to the other.
    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);
    h.controller->setComponentHandler (&h);

    for (int32 i = 0; i < h.controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info;
        h.controller->getParameterInfo (i, info);
        // The program parameter is kept out of ids, so it does not count towards
        // instrumentParameters and never appears among the shown values.
        if ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
        {
            h.programId = info.id;
            // stepCount is the number of steps between values, one less than the number of values:
            // 127 steps mean 128 programs.
            h.programCount = info.stepCount + 1;
        }
        else if ((int) h.ids.size() < instrumentParameters)
            h.ids.push_back (info.id);
    }
    for (auto id : h.ids)
        h.shown[id] = h.controller->getParamNormalized (id);

    if (h.component->queryInterface (Vst::IAudioProcessor::iid, (void**) &h.processor) != kResultOk)
        return;
    // VST3 fixes this order: bus arrangement and setup while the component is inactive, then
    // activation, and processing last. There is no audio input, just an event input and a stereo
    // output.
    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    h.processor->setBusArrangements (nullptr, 0, &stereo, 1);
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };
    h.processor->setupProcessing (setup);
    h.component->activateBus (Vst::kEvent, Vst::kInput, 0, true);
    h.component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    h.component->setActive (true);
    h.processor->setProcessing (true);

    if (withEditorOpen)
    {
        h.display = XOpenDisplay (nullptr);
        if (h.display == nullptr)
            return;
        h.window = XCreateSimpleWindow (h.display, DefaultRootWindow (h.display), 0, 0, 1000, 660, 0, 0, 0);
        XMapWindow (h.display, h.window);
        // Waits until the server has created the window, because the plug-in may use its id over a
        // connection of its own.
        XSync (h.display, False);
        h.view = h.controller->createView (Vst::ViewType::kEditor);
        if (h.view == nullptr)
            return;
        // The frame must be set before attaching, since it is through the frame that the view can
        // ask for the run loop and register its descriptors and timers.
        h.view->setFrame (&h);
        if (h.view->attached ((void*) h.window, kPlatformTypeX11EmbedWindowID) != kResultOk)
            return;
        // Delivers what the view posted while attaching, so a test starts with an editor that has
        // settled.
        turnMessageLoop();
    }
    ready = true;
}

// Takes things down in the reverse order of use: the view before the controller that made it,
// processing before activation, and the X window after the view embedded in it has been removed.
DirectVst3Host::~DirectVst3Host()
{
    auto& h = *impl;
    if (h.view != nullptr)
    {
        h.view->removed();
        h.view->setFrame (nullptr);
        h.view->release();
    }
    if (h.processor != nullptr)
    {
        h.processor->setProcessing (false);
        h.component->setActive (false);
        h.processor->release();
    }
    if (h.controller != nullptr)
    {
        // The controller's pointer to Impl is cleared first, so that shutting down does not call
        // into the host.
        h.controller->setComponentHandler (nullptr);
        h.controller->terminate();
        h.controller->release();
    }
    if (h.component != nullptr)
    {
        h.component->terminate();
        h.component->release();
    }
    if (h.display != nullptr)
    {
        XDestroyWindow (h.display, h.window);
        XCloseDisplay (h.display);
    }
    // The library stays loaded: JUCE's statics in it outlive one host.
}

void DirectVst3Host::chooseProgram (int program)
{
    auto& h = *impl;
    // Maps the program number to 0 .. 1: with 128 programs, program 5 becomes 5 / 127, about
    // 0.039. The max keeps the divisor at 1 when there is a single program or none.
    const double value = (double) program / (double) std::max (1, h.programCount - 1);
    {
        // Scoped so that the lock is free again before the controller is called. The shown values
        // are left alone here; they follow when the plug-in reports its changes.
        const std::lock_guard<std::mutex> guard (h.lock);
        h.queue (h.programId, value);
    }
    // Marks this thread as inside the program call, so note can tell the callbacks made from
    // within it.
    ++programCallDepth;
    h.controller->setParamNormalized (h.programId, value);
    --programCallDepth;
}

void DirectVst3Host::setParameter (int index, double normalised)
{
    auto& h = *impl;
    // The index counts within ids, not among all the controller's parameters, and must be less
    // than the number of ids collected.
    const auto id = h.ids[(size_t) index];
    {
        const std::lock_guard<std::mutex> guard (h.lock);
        // Shown at once, since the host itself makes this change; a later restartComponent then
        // queues nothing for it if the controller holds the same value.
        h.shown[id] = normalised;
        h.queue (id, normalised);
    }
    h.controller->setParamNormalized (id, normalised);
}

void DirectVst3Host::setState (const std::vector<char>& state)
{
    auto& h = *impl;
    ByteStream stream;
    stream.bytes = state;
    h.component->setState (&stream);
    // The component's reading moved the position, so the stream is rewound to let the controller
    // read the same bytes from the start. The shown values are not refreshed here; that happens if
    // the plug-in calls restartComponent.
    stream.position = 0;
    h.controller->setComponentState (&stream);
}

std::vector<char> DirectVst3Host::getState()
{
    ByteStream stream;
    impl->component->getState (&stream);
    return stream.bytes;
}

void DirectVst3Host::turnMessageLoop (int turns)
{
    // Each turn dispatches until no descriptor is ready. The cap of 1000 ends a turn even if the
    // plug-in's handlers keep posting new messages.
    for (int turn = 0; turn < turns; ++turn)
        for (int i = 0; i < 1000 && impl->dispatchReady(); ++i) {}
}

std::vector<float> DirectVst3Host::renderBlock (int noteOn)
{
    auto& h = *impl;
    std::vector<float> left ((size_t) h.blockSize), right ((size_t) h.blockSize);
    float* channels[] = { left.data(), right.data() };
    Vst::AudioBusBuffers output {};
    output.numChannels = 2;
    output.channelBuffers32 = channels;

    Events events;
    // A negative note means that no event is sent in this block.
    if (noteOn >= 0)
    {
        Vst::Event e {};
        e.type = Vst::Event::kNoteOnEvent;
        e.noteOn.pitch = (int16) noteOn;
        e.noteOn.velocity = 0.8f;
        // In VST3, -1 says that the note has no id of its own.
        e.noteOn.noteId = -1;
        events.events.push_back (e);
    }

    Changes input, out;
    {
        const std::lock_guard<std::mutex> guard (h.lock);
        // The swap leaves the host's queue empty, so an edit made while the block is processed
        // waits for the next block, and process runs without the lock.
        std::swap (input.queues, h.queued.queues);
    }

    Vst::ProcessData data {};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = h.blockSize;
    data.numOutputs = 1;
    data.outputs = &output;
    data.inputParameterChanges = &input;
    data.outputParameterChanges = &out;
    data.inputEvents = &events;
    h.processor->process (data);

    // What the processor sends out is shown and handed to the controller, as Ardour does.
    for (const auto& q : out.queues)
    {
        // back() on an empty vector is undefined, so a queue without points is passed over.
        if (q->points.empty())
            continue;
        // The last point is the value the parameter ends the block with: 0.3 followed by 0.8 gives
        // 0.8.
        const double value = q->points.back().second;
        bool known = false;
        {
            const std::lock_guard<std::mutex> guard (h.lock);
            if (h.shown.count (q->id) != 0)
            {
                h.shown[q->id] = value;
                known = true;
            }
        }
        // Called after the lock is released. The value is not queued again, as the processor is
        // where it came from.
        if (known)
            h.controller->setParamNormalized (q->id, value);
    }

    // Both channels are returned end to end in one vector: with blocks of 512, left fills 0 .. 511
    // and right 512 .. 1023.
    left.insert (left.end(), right.begin(), right.end());
    return left;
}

// The values come in the order of ids, so an index here is the one setParameter takes and matches
// controllerValues.
std::vector<double> DirectVst3Host::shownValues()
{
    const std::lock_guard<std::mutex> guard (impl->lock);
    std::vector<double> values;
    for (auto id : impl->ids)
        values.push_back (impl->shown[id]);
    return values;
}

// Reads the controller without taking the lock, because the call runs plug-in code.
std::vector<double> DirectVst3Host::controllerValues()
{
    std::vector<double> values;
    for (auto id : impl->ids)
        values.push_back (impl->controller->getParamNormalized (id));
    return values;
}

std::vector<DirectVst3Host::HostCall> DirectVst3Host::takeHostCalls()
{
    const std::lock_guard<std::mutex> guard (impl->lock);
    // The record is emptied as it is returned, so the next call gives just what has arrived since.
    return std::exchange (impl->calls, {});
}

} // namespace pg::test
