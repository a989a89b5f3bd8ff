#pragma once

#include <cstdlib>
#include <dlfcn.h>

namespace pg::test
{

// Under a bare X server with no window manager the window-manager atoms do not
// exist; JUCE looks them up without creating them, and outside a standalone
// program no X error handler is installed, so opening a desktop window asks
// the server about atom 0 and the process exits. Creating the atoms before
// JUCE connects keeps desktop windows usable in tests. The connection stays
// open: a server whose last client leaves resets and forgets its atoms.
inline void createWindowManagerAtoms()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    auto open = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto intern = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));

    if (open != nullptr && intern != nullptr)
        if (void* display = open (nullptr))
        {
            for (const char* name : { "WM_STATE", "WM_CHANGE_STATE", "WM_DELETE_WINDOW", "WM_PROTOCOLS", "WM_TAKE_FOCUS",
                                      "_MOTIF_WM_HINTS", "_NET_FRAME_EXTENTS", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_PING",
                                      "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_HIDDEN",
                                      "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL",
                                      "_NET_WORKAREA" })
                intern (display, name, 0);
        }
}

} // namespace pg::test
