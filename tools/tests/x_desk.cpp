#include "x_desk.h"

#include <unistd.h>

#include <cstdlib>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>

#include "testing/x_display.h"

namespace testhost {

namespace {
Display* display(void* d) { return static_cast<Display*>(d); }
}  // namespace

XDesk::XDesk() {
    if (!std::getenv("DISPLAY")) return;
    dpy_ = testsupport::open_display();
}

XDesk::~XDesk() {
    if (dpy_) XCloseDisplay(display(dpy_));
}

uint64_t XDesk::make_parent(int x, int y, unsigned width, unsigned height) {
    Display* d = display(dpy_);
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.background_pixel = kParentColour;
    const ::Window w = XCreateWindow(d, DefaultRootWindow(d), x, y, width, height, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWOverrideRedirect | CWBackPixel, &attrs);
    XMapRaised(d, w);
    XSync(d, False);
    return w;
}

void XDesk::destroy(uint64_t window) {
    XDestroyWindow(display(dpy_), ::Window(window));
    XSync(display(dpy_), False);
}

std::vector<uint64_t> XDesk::children(uint64_t window) {
    ::Window root = 0, parent = 0, *list = nullptr;
    unsigned n = 0;
    std::vector<uint64_t> out;
    if (XQueryTree(display(dpy_), ::Window(window), &root, &parent, &list, &n)) out.assign(list, list + n);
    if (list) XFree(list);
    return out;
}

std::optional<std::pair<int, int>> XDesk::size_of(uint64_t window) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display(dpy_), ::Window(window), &a)) return std::nullopt;
    return std::pair{a.width, a.height};
}

std::optional<uint32_t> XDesk::pixel(uint64_t window, int x, int y) {
    XImage* image = XGetImage(display(dpy_), ::Window(window), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    const uint32_t rgb = uint32_t(XGetPixel(image, 0, 0)) & 0xffffff;
    XDestroyImage(image);
    return rgb;
}

void XDesk::move(int x, int y) {
    XTestFakeMotionEvent(display(dpy_), -1, x, y, 0);
    XFlush(display(dpy_));
}

void XDesk::button(unsigned b, bool down) {
    XTestFakeButtonEvent(display(dpy_), b, down ? True : False, 0);
    XFlush(display(dpy_));
}

void XDesk::sync() { XSync(display(dpy_), False); }

int XDesk::own_connections() {
    XResClientIdSpec all{0, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* ids = nullptr;
    XResQueryClientIds(display(dpy_), 1, &all, &count, &ids);
    int own = 0;
    for (long k = 0; k < count; ++k) own += XResGetClientPid(&ids[k]) == getpid();
    XResClientIdsDestroy(count, ids);
    return own;
}

}  // namespace testhost
