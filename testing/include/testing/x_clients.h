#pragma once
// Include after GoogleTest: the X headers define macros (None, Bool) that clash with it.
// Needs the X-Resource extension's library (xres).
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <unistd.h>

namespace testsupport {

// Connections this process holds to the server of `dpy` (that one included),
// as the server sees them: a window or GL context left behind shows here.
inline int own_connections(Display* dpy) {
    XResClientIdSpec all{0, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* ids = nullptr;
    XResQueryClientIds(dpy, 1, &all, &count, &ids);
    int own = 0;
    for (long k = 0; k < count; ++k) own += XResGetClientPid(&ids[k]) == getpid();
    XResClientIdsDestroy(count, ids);
    return own;
}

}  // namespace testsupport
