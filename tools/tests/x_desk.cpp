/*
 * Drives an X server for the test hosts. It opens a display connection and creates a top-level
 * parent window; when a window manager announces itself, it waits for the manager to frame and map
 * that window. It answers queries about windows: their children, origin, size, single pixels, and
 * whole images that can be saved as PNG. Synthetic key and pointer input goes through the XTest
 * extension and is only flushed, while calls that change server state end with XSync, so the
 * change is done before they return. One error handler, installed with the first connection, keeps
 * failed reads of resized or vanished windows from ending the program.
 */
#include "x_desk.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "testing/x_clients.h"
#include "testing/x_display.h"

namespace testhost {

namespace {
Display* display(void* d) { return static_cast<Display*>(d); }

// A read of a window that changes size or goes away meanwhile fails with an
// error that would otherwise end the test program; the read answers nothing
// instead. (The plug-in's window layer passes the errors of connections it
// does not own on to the handler it found, this one.)
int ignore_error(Display*, XErrorEvent*) { return 0; }

// Before main, so the plug-in's window and our connections alike use it.
[[maybe_unused]] const bool wm_display_taken = [] {
    // Without PEMRIX_UNDER_WM nothing changes and DISPLAY stays as the environment gave it.
    if (!std::getenv("PEMRIX_UNDER_WM")) return false;
    const char* wm = std::getenv("PEMRIX_WM_DISPLAY");
    if (!wm || !*wm) {
        std::fputs("no window manager display (PEMRIX_WM_DISPLAY): skipped\n", stderr);
        // _Exit ends the process at once, before main and without static destructors, returning
        // kSkipReturnCode to match the printed skip message.
        std::_Exit(kSkipReturnCode);
    }
    // The third argument 1 overwrites any DISPLAY already set, so every later open of the default
    // display reaches the window manager's server.
    setenv("DISPLAY", wm, 1);
    return true;
}();
}  // namespace

XDesk::XDesk() {
    // With no DISPLAY, dpy_ is left unset and the destructor then closes nothing.
    if (!std::getenv("DISPLAY")) return;
    dpy_ = testsupport::open_display();
    // The handler is process-wide, and the static makes only the first XDesk install it.
    static const auto installed = XSetErrorHandler(ignore_error);
    (void)installed;
}

XDesk::~XDesk() {
    if (dpy_) XCloseDisplay(display(dpy_));
}

uint64_t XDesk::make_parent(int x, int y, unsigned width, unsigned height) {
    Display* d = display(dpy_);
    const bool managed = window_manager();
    XSetWindowAttributes attrs{};
    // With no manager, override_redirect puts the window exactly at x, y, unframed; under a
    // manager it must stay false so the manager can frame it.
    attrs.override_redirect = managed ? False : True;
    attrs.background_pixel = kParentColour;
    const ::Window w = XCreateWindow(d, DefaultRootWindow(d), x, y, width, height, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWOverrideRedirect | CWBackPixel, &attrs);
    if (managed) {
        // Asked for where the caller wants it, as a host places its window.
        XSizeHints hints{};
        // The US flags mark position and size as user-specified, which a manager takes over its
        // own placement.
        hints.flags = USPosition | USSize;
        hints.x = x;
        hints.y = y;
        hints.width = int(width);
        hints.height = int(height);
        XSetWMNormalHints(d, w, &hints);
        XStoreName(d, w, "pemrix test host");
    }
    XMapRaised(d, w);
    // XSync waits until the server has processed the map request.
    XSync(d, False);
    if (managed) {
        // The manager frames the window and maps it in its own time.
        eventually([&] {
            XWindowAttributes a{};
            ::Window root = 0, parent = 0, *kids = nullptr;
            unsigned n = 0;
            // A parent other than the root means the manager has reparented the window into its
            // frame.
            const bool framed = XQueryTree(d, w, &root, &parent, &kids, &n) && parent != root;
            if (kids) XFree(kids);
            // IsViewable needs the window and all its ancestors, the frame included, to be mapped.
            return framed && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
        });
    }
    return w;
}

bool XDesk::window_manager() {
    Display* d = display(dpy_);
    // With only_if_exists set, an atom no client has interned answers 0, so no manager can have
    // set the property.
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0) return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A manager that announces itself sets this root property to exactly one window, so anything
    // else counts as no manager.
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                                          &count, &after, &data) == Success &&
                       type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return found;
}

std::optional<std::pair<int, int>> XDesk::origin(uint64_t window) {
    Display* d = display(dpy_);
    int x = 0, y = 0;
    ::Window child = 0;
    // Translating the window's (0, 0) into root coordinates gives its top-left corner on the
    // screen, past any frame.
    if (!XTranslateCoordinates(d, ::Window(window), DefaultRootWindow(d), 0, 0, &x, &y, &child)) return std::nullopt;
    return std::pair{x, y};
}

void XDesk::destroy(uint64_t window) {
    XDestroyWindow(display(dpy_), ::Window(window));
    XSync(display(dpy_), False);
}

void XDesk::set_mapped(uint64_t window, bool mapped) {
    if (mapped)
        XMapWindow(display(dpy_), ::Window(window));
    else
        XUnmapWindow(display(dpy_), ::Window(window));
    XSync(display(dpy_), False);
}

void XDesk::expose(uint64_t window) {
    // A width and height of 0 reach the window's far edges, and True makes the server send Expose
    // events so the owner repaints.
    XClearArea(display(dpy_), ::Window(window), 0, 0, 0, 0, True);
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
    // The mask keeps the low 24 bits of the pixel value and drops any higher ones.
    const uint32_t rgb = uint32_t(XGetPixel(image, 0, 0)) & 0xffffff;
    XDestroyImage(image);
    return rgb;
}

XDesk::Image XDesk::grab(uint64_t window) {
    Image out;
    // A window that is not (yet, or no longer) viewable cannot be read: the
    // server would answer an error.
    XWindowAttributes a{};
    // An unreadable or unmapped window yields an Image with width 0.
    if (!XGetWindowAttributes(display(dpy_), ::Window(window), &a) || a.map_state != IsViewable) return out;
    XImage* image = XGetImage(display(dpy_), ::Window(window), 0, 0, unsigned(a.width), unsigned(a.height),
                              AllPlanes, ZPixmap);
    if (!image) return out;
    out.width = a.width;
    out.height = a.height;
    // Row-major: in a 500-wide image, pixel (3, 2) sits at 2 * 500 + 3 = 1003.
    out.rgb.resize(size_t(out.width) * size_t(out.height));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.rgb[size_t(y) * size_t(out.width) + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xffffff;
    XDestroyImage(image);
    return out;
}

bool XDesk::save_png(const Image& image, const std::string& path) {
    std::vector<uint8_t> bytes;
    bytes.reserve(image.rgb.size() * 3);
    for (uint32_t p : image.rgb) {
        // Splits each 0xRRGGBB value into three bytes, so a row is width * 3 bytes long.
        bytes.push_back(uint8_t(p >> 16));
        bytes.push_back(uint8_t(p >> 8));
        bytes.push_back(uint8_t(p));
    }
    // An empty image writes no file and answers false.
    return image.width > 0 &&
           stbi_write_png(path.c_str(), image.width, image.height, 3, bytes.data(), image.width * 3) != 0;
}

void XDesk::key(const char* keysym, bool down) {
    Display* d = display(dpy_);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XStringToKeysym(keysym)), down ? True : False, 0);
    XFlush(d);
}

void XDesk::move(int x, int y) {
    // Screen -1 means the current screen. XFlush sends without waiting, so callers follow with
    // sync() when the server must have seen the event.
    XTestFakeMotionEvent(display(dpy_), -1, x, y, 0);
    XFlush(display(dpy_));
}

void XDesk::button(unsigned b, bool down) {
    XTestFakeButtonEvent(display(dpy_), b, down ? True : False, 0);
    XFlush(display(dpy_));
}

void XDesk::sync() { XSync(display(dpy_), False); }

bool XDesk::grab_pointer(uint64_t window) {
    // With owner_events False, every pressed or released button is reported to this window alone
    // until ungrab_pointer.
    const int result = XGrabPointer(display(dpy_), ::Window(window), False, ButtonPressMask | ButtonReleaseMask,
                                    GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    XSync(display(dpy_), False);
    return result == GrabSuccess;
}

void XDesk::ungrab_pointer() {
    XUngrabPointer(display(dpy_), CurrentTime);
    XSync(display(dpy_), False);
}

void XDesk::set_resources(const std::string& text) {
    Display* d = display(dpy_);
    const Atom property = XInternAtom(d, "RESOURCE_MANAGER", False);
    // Empty text deletes the property instead of storing an empty string.
    if (text.empty()) {
        XDeleteProperty(d, DefaultRootWindow(d), property);
    } else {
        XChangeProperty(d, DefaultRootWindow(d), property, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    }
    XSync(d, False);
}

int XDesk::own_connections() { return testsupport::own_connections(display(dpy_)); }

}  // namespace testhost
