#pragma once
// Keeps X errors of our own display connections away from the host.
//
// Xlib's error handlers are process-wide and the default ones exit the
// process. While any of our windows exists we install handlers that record
// errors of our connections and pass every other connection's errors on to
// the handlers that were installed before (normally the host's), so a window
// whose parent vanished or whose connection broke never stops the host.
#include <X11/Xlib.h>

namespace zorvik::window::x_errors {

// Starts watching dpy (installing the handlers for the first display).
// False when too many displays are watched at once.
bool watch(Display* dpy);
// Stops watching dpy (restoring the previous handlers after the last one).
void unwatch(Display* dpy);
// Error code of the first X error on dpy since the last call (0: none).
int take_error(Display* dpy);
// True once the connection of dpy is known to be lost.
bool connection_lost(Display* dpy);

}  // namespace zorvik::window::x_errors
