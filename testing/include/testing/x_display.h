#pragma once
// Include after GoogleTest: the X headers define macros (None, Bool) that clash with it.
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace testsupport {

// A connection to $DISPLAY, or null. A server that resets when its last client
// leaves refuses connections meanwhile, so it is tried a few times.
inline Display* open_display() {
    Display* dpy = nullptr;
    for (int attempt = 0; attempt < 10 && !dpy; ++attempt) {
        if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        dpy = XOpenDisplay(nullptr);
    }
    return dpy;
}

}  // namespace testsupport
