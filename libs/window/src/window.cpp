#include "zorvik/window/window.h"

#include <GL/glx.h>
#include <GL/glxext.h>
#include <X11/Xlib-xcb.h>
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/log.h"
#include "setup_faults.h"
#include "x_errors.h"

namespace zorvik::window {

namespace {

using Clock = std::chrono::steady_clock;
static constexpr Clock::duration kFramePeriod = std::chrono::nanoseconds(1'000'000'000 / 60);
static constexpr std::chrono::seconds kOpenTimeout{10};
// A paused loop waits for the X connection or a wake-up; this bound only
// guards against an event that xcb read into its queue while it wrote, which
// the descriptor no longer announces. Longer than any owner's wait for an
// answer, which must come from a wake-up.
static constexpr int kPausedWaitMs = 5000;
static constexpr uint32_t kMaxPixels = 32767;  // X window sizes are 16-bit

std::string hex(uint64_t value) {
    char buf[20];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, 16);
    return "0x" + std::string(buf, end);
}

std::string decimal(int value) {
    char buf[16];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, end);
}

bool has_extension(const char* list, std::string_view name) {
    std::string_view rest = list ? list : "";
    while (!rest.empty()) {
        const size_t space = rest.find(' ');
        if (rest.substr(0, space) == name) return true;
        if (space == std::string_view::npos) break;
        rest.remove_prefix(space + 1);
    }
    return false;
}

uint32_t to_pixels(double logical, double scale) {
    const double px = std::ceil(logical * scale);
    if (!(px >= 1.0)) return 1;  // also NaN
    return px > kMaxPixels ? kMaxPixels : uint32_t(px);
}

Modifiers modifiers_of(uint16_t state) {
    Modifiers m = 0;
    if (state & XCB_MOD_MASK_SHIFT) m |= kShift;
    if (state & XCB_MOD_MASK_LOCK) m |= kCapsLock;
    if (state & XCB_MOD_MASK_CONTROL) m |= kControl;
    if (state & XCB_MOD_MASK_1) m |= kAlt;
    if (state & XCB_MOD_MASK_2) m |= kNumLock;
    if (state & XCB_MOD_MASK_4) m |= kMeta;
    return m;
}

MouseButton button_of(uint8_t x_button) {
    switch (x_button) {
        case 1: return MouseButton::Left;
        case 2: return MouseButton::Middle;
        case 3: return MouseButton::Right;
        case 8: return MouseButton::Back;
        case 9: return MouseButton::Forward;
        default: return MouseButton::Other;
    }
}

Key key_of(uint32_t keysym) {
    switch (keysym) {
        case 0xffe1: case 0xffe2: return Key::Shift;    // Shift_L, Shift_R
        case 0xffe3: case 0xffe4: return Key::Control;  // Control_L, Control_R
        case 0xffe9: case 0xffea: return Key::Alt;      // Alt_L, Alt_R
        case 0xffe7: case 0xffe8:                       // Meta_L, Meta_R
        case 0xffeb: case 0xffec: return Key::Meta;     // Super_L, Super_R
        default: return Key::Other;
    }
}

// The toolkit's cursors by the names cursor themes give them, the most
// specific first (freedesktop names, then Qt's, then X's). The last name is a
// glyph of the X core cursor font, the nearest there is to the shape: the
// core font has no closed hand and no diagonal double arrow.
struct CursorLook {
    uint8_t number;
    std::array<const char*, 4> names;  // unused ones null
    uint16_t glyph;                    // the last name's glyph
};
static constexpr std::array<CursorLook, 4> kCursorLooks = {{
    {kCursorHand, {"pointer", "hand2"}, 60},
    {kCursorGrabbing, {"grabbing", "closedhand", "fleur"}, 52},
    {kCursorResizeVertical, {"ns-resize", "size_ver", "v_double_arrow", "sb_v_double_arrow"}, 116},
    // fd_double_arrow is the lower-left to upper-right one ("forward diagonal").
    {kCursorResizeDiagonal, {"nesw-resize", "size_bdiag", "fd_double_arrow", "bottom_left_corner"}, 12},
}};

// libXcursor, loaded at run time so that the plug-in also loads and runs
// where it is not installed. The library reads the theme and size the
// desktop sets (XCURSOR_THEME and XCURSOR_SIZE, the Xcursor.theme and
// Xcursor.size resources, else a size fitting Xft.dpi), looks a name up in
// the theme and the themes it inherits, and answers a name of the core font
// with the font's glyph where no theme has it.
using LoadCursorFn = unsigned long (*)(Display*, const char*);
LoadCursorFn xcursor_load() {
    // Never closed: the library hooks the close of every display it served.
    static const LoadCursorFn load = [] {
        void* library = dlopen("libXcursor.so.1", RTLD_LAZY | RTLD_LOCAL);
        return library ? reinterpret_cast<LoadCursorFn>(dlsym(library, "XcursorLibraryLoadCursor")) : nullptr;
    }();
    return load;
}

}  // namespace

namespace setup_faults {
namespace {
std::atomic<int> cut_step{-1};
}  // namespace

void cut_after(std::optional<Step> step) { cut_step.store(step ? int(*step) : -1); }

}  // namespace setup_faults

// State shared by the owner's handle and the window thread.
struct Shared {
    enum class Phase { Starting, Running, Failed, Stopped };
    std::mutex mutex;
    std::condition_variable changed;
    Phase phase = Phase::Starting;
    std::string error;
    uint32_t xid = 0;
    std::atomic<bool> stop{false};
    std::atomic<bool> shown{true};  // the owner's show or hide
    int wake_fd = -1;  // eventfd that interrupts the loop's wait

    ~Shared() {
        if (wake_fd >= 0) ::close(wake_fd);
    }
    void wake() {
        const uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wake_fd, &one, sizeof one);
    }
    void set_phase(Phase p) {
        std::lock_guard lock(mutex);
        phase = p;
        changed.notify_all();
    }
};

// Everything the window thread owns: the display connection, the window, the
// GL context and the handler. Lives on the window thread's stack.
class WindowThread {
public:
    WindowThread(Shared& shared, uint64_t parent, WindowOptions options)
        : shared_(shared), parent_(uint32_t(parent)), options_(std::move(options)),
          width_(options_.width), height_(options_.height) {}
    ~WindowThread() { teardown(); }

    std::expected<void, std::string> setup(BuildHandler& build);
    void loop();
    // Destroys the handler, the window and the context and closes the display.
    void teardown();

    bool make_current();
    void make_not_current();
    void swap_buffers();
    bool take_damage() { return std::exchange(damaged_, false); }
    void resize(double width, double height);
    void set_cursor(uint8_t cursor);
    double scale() const { return scale_; }
    double width() const { return width_; }
    double height() const { return height_; }
    uint32_t xid() const { return window_id_; }

private:
    std::expected<void, std::string> create_context();
    std::expected<void, std::string> create_window();
    void load_keymap();
    void watch_ancestors();
    void refresh_viewable();
    void track_visibility(const xcb_generic_event_t* event);
    bool connection_ok();
    std::unexpected<std::string> lost_or(std::string message);
    void reached(setup_faults::Step step);
    bool drain_events();
    void handle(const xcb_generic_event_t* event);
    void deliver(const Event& event);
    xcb_cursor_t make_cursor(const CursorLook& shape);

    Shared& shared_;
    xcb_window_t parent_;
    WindowOptions options_;
    Window window_{*this};

    Display* dpy_ = nullptr;
    bool watched_ = false;
    xcb_connection_t* conn_ = nullptr;
    int screen_ = 0;
    xcb_window_t root_ = 0;
    GLXFBConfig config_ = nullptr;
    uint32_t visual_ = 0;
    uint8_t depth_ = 0;
    GLXContext context_ = nullptr;
    xcb_colormap_t colormap_ = 0;
    xcb_window_t window_id_ = 0;
    GLXWindow glx_window_ = 0;
    bool window_alive_ = false;
    bool viewable_ = false;
    bool damaged_ = true;  // nothing drawn yet
    bool lost_ = false;
    bool close_delivered_ = false;

    double scale_ = 1.0;  // the window system's factor
    double unit_ = 1.0;   // device pixels per unit of our sizes and positions
    double width_, height_;
    uint32_t pixel_width_ = 0, pixel_height_ = 0;

    xcb_font_t cursor_font_ = 0;
    std::array<xcb_cursor_t, kCursorLooks.size()> cursors_{};  // by shape, made on first use

    uint8_t min_keycode_ = 0;
    int syms_per_code_ = 0;
    std::vector<uint32_t> keysyms_;

    std::unique_ptr<WindowHandler> handler_;
};

std::expected<void, std::string> WindowThread::setup(BuildHandler& build) {
    // A server that dies within XOpenDisplay's own round trips still ends the
    // process: libX11 takes the display's exit handler, Xlib's exit(1), before
    // any handler of ours can be set on a display it has not returned yet.
    dpy_ = XOpenDisplay(options_.display.empty() ? nullptr : options_.display.c_str());
    if (!dpy_) {
        const char* name = options_.display.empty() ? std::getenv("DISPLAY") : options_.display.c_str();
        return std::unexpected("cannot open the X display \"" + std::string(name ? name : "") + "\"");
    }
    if (!x_errors::watch(dpy_)) return std::unexpected("too many windows are open");
    watched_ = true;
    XSetEventQueueOwner(dpy_, XCBOwnsEventQueue);
    conn_ = XGetXCBConnection(dpy_);
    reached(setup_faults::Step::OpenDisplay);

    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, parent_), nullptr);
    reached(setup_faults::Step::ParentGeometry);
    if (!geometry || !connection_ok()) {
        free(geometry);
        return lost_or("the parent window " + hex(parent_) + " does not exist");
    }
    root_ = geometry->root;
    free(geometry);
    int index = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(conn_)); it.rem; xcb_screen_next(&it), ++index)
        if (it.data->root == root_) screen_ = index;

    scale_ = scale_from_resources(XResourceManagerString(dpy_));
    unit_ = options_.pixel_units ? 1.0 : scale_;
    if (auto made = create_context(); !made) return made;
    if (auto made = create_window(); !made) return made;
    load_keymap();
    reached(setup_faults::Step::Keymap);
    if (!connection_ok()) return lost_or("");

    // An opener that gave up waiting has already reported failure; its
    // handler must not be built after that.
    if (shared_.stop.load()) return std::unexpected("the opener stopped waiting");
    handler_ = build(window_);
    if (!handler_) return lost_or("the window's handler could not be built");
    return {};
}

std::expected<void, std::string> WindowThread::create_context() {
    const GlRequest& gl = options_.gl;
    const std::string wanted = "an OpenGL " + decimal(gl.major) + "." + decimal(gl.minor) +
                               (gl.core_profile ? " core" : "") + " context";
    // Mesa's GLX takes the empty reply of a dead connection for an answer and
    // crashes on it, so no GLX call that talks to the server goes out on a
    // connection known to be broken.
    int glx_major = 0, glx_minor = 0;
    if (!connection_ok()) return lost_or("");
    const bool versioned = glXQueryVersion(dpy_, &glx_major, &glx_minor);
    reached(setup_faults::Step::GlxVersion);
    if (!versioned || !connection_ok() || glx_major < 1 || (glx_major == 1 && glx_minor < 3))
        return lost_or("cannot create " + wanted + ": GLX 1.3 is not available");
    if (!connection_ok()) return lost_or("");
    // Mesa creates its screens in the first call that needs them (this one;
    // glXQueryVersion does not): it loads the driver, asks the server much,
    // and ends with an MIT-SHM query whose missing reply Mesa 22 dereferences.
    // A server that dies within those ~40 ms crashes Mesa itself.
    const char* extensions = glXQueryExtensionsString(dpy_, screen_);
    reached(setup_faults::Step::GlxExtensions);
    if (!connection_ok()) return lost_or("");
    auto create = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    if (!create || !has_extension(extensions, "GLX_ARB_create_context") ||
        (gl.core_profile && !has_extension(extensions, "GLX_ARB_create_context_profile")))
        return std::unexpected("cannot create " + wanted + ": GLX_ARB_create_context is not available");

    const bool srgb = gl.srgb_capable && (has_extension(extensions, "GLX_ARB_framebuffer_sRGB") ||
                                          has_extension(extensions, "GLX_EXT_framebuffer_sRGB"));
    auto choose = [&](bool with_srgb) {
        std::vector<int> attrs = {
            GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
            GLX_X_VISUAL_TYPE, GLX_TRUE_COLOR, GLX_RED_SIZE, gl.red_bits, GLX_GREEN_SIZE, gl.green_bits,
            GLX_BLUE_SIZE, gl.blue_bits, GLX_ALPHA_SIZE, gl.alpha_bits, GLX_DEPTH_SIZE, gl.depth_bits,
            GLX_STENCIL_SIZE, gl.stencil_bits, GLX_DOUBLEBUFFER, gl.double_buffer ? True : False,
            GLX_SAMPLE_BUFFERS, gl.samples > 0 ? 1 : 0, GLX_SAMPLES, gl.samples};
        if (with_srgb) attrs.insert(attrs.end(), {GLX_FRAMEBUFFER_SRGB_CAPABLE_ARB, True});
        attrs.push_back(None);
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(dpy_, screen_, attrs.data(), &count);
        // The sizes asked for are minimums; prefer a configuration that has
        // exactly the alpha, depth and stencil bits requested.
        GLXFBConfig best = nullptr;
        for (int i = 0; i < count; ++i) {
            XVisualInfo* visual = glXGetVisualFromFBConfig(dpy_, configs[i]);
            if (!visual) continue;
            XFree(visual);
            int alpha = 0, depth = 0, stencil = 0;
            glXGetFBConfigAttrib(dpy_, configs[i], GLX_ALPHA_SIZE, &alpha);
            glXGetFBConfigAttrib(dpy_, configs[i], GLX_DEPTH_SIZE, &depth);
            glXGetFBConfigAttrib(dpy_, configs[i], GLX_STENCIL_SIZE, &stencil);
            const bool exact = alpha == gl.alpha_bits && depth == gl.depth_bits && stencil == gl.stencil_bits;
            if (!best || exact) best = configs[i];
            if (exact) break;
        }
        if (configs) XFree(configs);
        return best;
    };
    config_ = choose(srgb);
    if (!config_ && srgb && connection_ok()) config_ = choose(false);
    if (!config_ || !connection_ok())
        return lost_or("cannot create " + wanted + ": no framebuffer configuration matches");
    XVisualInfo* visual = glXGetVisualFromFBConfig(dpy_, config_);
    reached(setup_faults::Step::FramebufferConfig);
    if (!visual) return lost_or("cannot create " + wanted + ": its framebuffer configuration has no visual");
    visual_ = uint32_t(visual->visualid);
    depth_ = uint8_t(visual->depth);
    XFree(visual);

    const int context_attrs[] = {
        GLX_CONTEXT_MAJOR_VERSION_ARB, gl.major, GLX_CONTEXT_MINOR_VERSION_ARB, gl.minor,
        GLX_CONTEXT_PROFILE_MASK_ARB,
        gl.core_profile ? GLX_CONTEXT_CORE_PROFILE_BIT_ARB : GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB, None};
    x_errors::take_error(dpy_);
    if (!connection_ok()) return lost_or("");
    context_ = create(dpy_, config_, nullptr, True, context_attrs);
    XSync(dpy_, False);
    reached(setup_faults::Step::Context);
    // A dead connection answers a request check with no error, as if the context were made.
    if (x_errors::take_error(dpy_) != 0 || !context_ || !connection_ok())
        return lost_or("cannot create " + wanted + ": the display offers no such context");
    return {};
}

std::expected<void, std::string> WindowThread::create_window() {
    pixel_width_ = to_pixels(width_, unit_);
    pixel_height_ = to_pixels(height_, unit_);
    colormap_ = xcb_generate_id(conn_);
    xcb_create_colormap(conn_, XCB_COLORMAP_ALLOC_NONE, colormap_, root_, visual_);

    static constexpr uint32_t kEvents =
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_POINTER_MOTION |
        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_ENTER_WINDOW |
        XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_KEY_PRESS |
        XCB_EVENT_MASK_KEY_RELEASE;
    // Values in the order of their mask bits.
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, kEvents, colormap_};
    window_id_ = xcb_generate_id(conn_);
    xcb_generic_error_t* error = xcb_request_check(
        conn_, xcb_create_window_checked(conn_, depth_, window_id_, parent_, 0, 0, uint16_t(pixel_width_),
                                         uint16_t(pixel_height_), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual_,
                                         XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK |
                                             XCB_CW_COLORMAP,
                                         values));
    reached(setup_faults::Step::ChildWindow);
    if (error || !connection_ok()) {
        free(error);
        window_id_ = 0;
        return lost_or("cannot create a child window of " + hex(parent_));
    }
    window_alive_ = true;
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window_id_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(options_.title.size()), options_.title.data());
    xcb_map_window(conn_, window_id_);

    if (!connection_ok()) return lost_or("");
    glx_window_ = glXCreateWindow(dpy_, config_, window_id_, nullptr);
    XSync(dpy_, False);
    reached(setup_faults::Step::GlxWindow);
    if (x_errors::take_error(dpy_) != 0 || !glx_window_ || !connection_ok())
        return lost_or("cannot use the OpenGL context with the window");
    const bool current = make_current();
    reached(setup_faults::Step::MakeCurrent);
    if (!current || !connection_ok()) return lost_or("cannot use the OpenGL context with the window");
    const char* extensions = glXQueryExtensionsString(dpy_, screen_);
    const int interval = options_.gl.vsync ? 1 : 0;
    if (has_extension(extensions, "GLX_EXT_swap_control")) {
        auto swap_interval = reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
        if (swap_interval) swap_interval(dpy_, glx_window_, interval);
    } else if (has_extension(extensions, "GLX_MESA_swap_control")) {
        auto swap_interval = reinterpret_cast<PFNGLXSWAPINTERVALMESAPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
        if (swap_interval) swap_interval(unsigned(interval));
    }
    make_not_current();
    XSync(dpy_, False);
    x_errors::take_error(dpy_);
    reached(setup_faults::Step::SwapInterval);
    if (!connection_ok()) return lost_or("");
    return {};
}

void WindowThread::load_keymap() {
    const xcb_setup_t* setup = xcb_get_setup(conn_);
    min_keycode_ = setup->min_keycode;
    const uint8_t count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* reply =
        xcb_get_keyboard_mapping_reply(conn_, xcb_get_keyboard_mapping(conn_, min_keycode_, count), nullptr);
    keysyms_.clear();
    syms_per_code_ = 0;
    if (!reply) return;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
    syms_per_code_ = reply->keysyms_per_keycode;
    free(reply);
}

bool WindowThread::connection_ok() {
    if (lost_) return false;
    // xcb and Xlib learn of a broken connection only when they next read or
    // write it; a server that died since then shows as a hang-up on the socket.
    pollfd socket{xcb_get_file_descriptor(conn_), POLLRDHUP, 0};
    const bool hung_up = poll(&socket, 1, 0) > 0 && (socket.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
    if (hung_up || xcb_connection_has_error(conn_) != 0 || x_errors::connection_lost(dpy_)) lost_ = true;
    return !lost_;
}

void WindowThread::reached(setup_faults::Step step) {
    int armed = int(step);
    if (setup_faults::cut_step.compare_exchange_strong(armed, -1))
        ::shutdown(xcb_get_file_descriptor(conn_), SHUT_RDWR);
}

// A failed step's own message, unless the failure came from a lost connection.
std::unexpected<std::string> WindowThread::lost_or(std::string message) {
    if (!connection_ok() || message.empty()) return std::unexpected(std::string("the connection to the X server was lost"));
    return std::unexpected(std::move(message));
}

bool WindowThread::make_current() {
    if (!connection_ok() || !window_alive_) return false;
    return glXMakeContextCurrent(dpy_, glx_window_, glx_window_, context_) == True;
}

void WindowThread::make_not_current() {
    if (connection_ok()) glXMakeContextCurrent(dpy_, None, None, nullptr);
}

void WindowThread::swap_buffers() {
    if (connection_ok() && window_alive_) glXSwapBuffers(dpy_, glx_window_);
}

void WindowThread::resize(double width, double height) {
    width_ = width;
    height_ = height;
    if (!connection_ok() || !window_alive_) return;
    const uint32_t values[] = {to_pixels(width, unit_), to_pixels(height, unit_)};
    xcb_configure_window(conn_, window_id_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(conn_);
}

// The default cursor is none of our own: the window shows its parent's,
// the host's own arrow.
void WindowThread::set_cursor(uint8_t cursor) {
    if (!connection_ok() || !window_alive_) return;
    xcb_cursor_t id = XCB_CURSOR_NONE;
    for (size_t i = 0; i < kCursorLooks.size(); ++i) {
        if (kCursorLooks[i].number != cursor) continue;
        if (!cursors_[i]) cursors_[i] = make_cursor(kCursorLooks[i]);
        id = cursors_[i];
    }
    xcb_change_window_attributes(conn_, window_id_, XCB_CW_CURSOR, &id);
    xcb_flush(conn_);
}

xcb_cursor_t WindowThread::make_cursor(const CursorLook& shape) {
    if (const LoadCursorFn load = xcursor_load()) {
        for (const char* name : shape.names) {
            if (!name) break;
            if (const unsigned long id = load(dpy_, name)) return xcb_cursor_t(id);
        }
    }
    if (!cursor_font_) {
        cursor_font_ = xcb_generate_id(conn_);
        static constexpr std::string_view kFont = "cursor";
        xcb_open_font(conn_, cursor_font_, uint16_t(kFont.size()), kFont.data());
    }
    const xcb_cursor_t id = xcb_generate_id(conn_);
    // Black glyph on a white mask, the usual look of font cursors.
    xcb_create_glyph_cursor(conn_, id, cursor_font_, cursor_font_, shape.glyph, uint16_t(shape.glyph + 1), 0, 0, 0,
                            0xffff, 0xffff, 0xffff);
    return id;
}

void WindowThread::deliver(const Event& event) {
    if (std::holds_alternative<WillClose>(event)) {
        if (close_delivered_) return;
        close_delivered_ = true;
    }
    handler_->on_event(window_, event);
}

void WindowThread::handle(const xcb_generic_event_t* event) {
    switch (event->response_type & 0x7f) {
        case XCB_MOTION_NOTIFY: {
            auto* e = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
            deliver(MouseMoved{e->event_x / unit_, e->event_y / unit_, modifiers_of(e->state)});
            break;
        }
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: {
            auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event);
            const bool press = (event->response_type & 0x7f) == XCB_BUTTON_PRESS;
            const Modifiers mods = modifiers_of(e->state);
            const double x = e->event_x / unit_, y = e->event_y / unit_;
            // Buttons 4 to 7 are the wheel: one line per press, none on release.
            if (e->detail >= 4 && e->detail <= 7) {
                if (!press) break;
                static constexpr double kDx[] = {0.0, 0.0, -1.0, 1.0};
                static constexpr double kDy[] = {1.0, -1.0, 0.0, 0.0};
                deliver(WheelScrolled{kDx[e->detail - 4], kDy[e->detail - 4], WheelUnit::Lines, mods, x, y});
            } else if (press) {
                deliver(ButtonPressed{button_of(e->detail), e->detail, mods, e->time, x, y});
            } else {
                deliver(ButtonReleased{button_of(e->detail), e->detail, mods, e->time, x, y});
            }
            break;
        }
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            auto* e = reinterpret_cast<const xcb_key_press_event_t*>(event);
            const size_t at = size_t(e->detail - min_keycode_) * size_t(syms_per_code_);
            const uint32_t sym = at < keysyms_.size() ? keysyms_[at] : 0;
            deliver(KeyChanged{key_of(sym), (event->response_type & 0x7f) == XCB_KEY_PRESS, modifiers_of(e->state)});
            break;
        }
        case XCB_ENTER_NOTIFY:
        case XCB_LEAVE_NOTIFY: {
            auto* e = reinterpret_cast<const xcb_enter_notify_event_t*>(event);
            // While-grabbed crossings are real pointer movements under someone's grab.
            const Crossing mode = e->mode == XCB_NOTIFY_MODE_GRAB     ? Crossing::Grab
                                  : e->mode == XCB_NOTIFY_MODE_UNGRAB ? Crossing::Ungrab
                                                                      : Crossing::Normal;
            const double x = e->event_x / unit_, y = e->event_y / unit_;
            if ((event->response_type & 0x7f) == XCB_ENTER_NOTIFY)
                deliver(CursorEntered{mode, x, y});
            else
                deliver(CursorLeft{mode, x, y});
            break;
        }
        case XCB_FOCUS_IN: deliver(Focused{}); break;
        case XCB_FOCUS_OUT: deliver(Unfocused{}); break;
        case XCB_EXPOSE: damaged_ = true; break;
        case XCB_CONFIGURE_NOTIFY: {
            auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            if (e->window != window_id_) break;
            // Whether the server kept, moved or dropped the pixels, the GL
            // drawable now has this geometry.
            damaged_ = true;
            if (e->width == pixel_width_ && e->height == pixel_height_) break;
            pixel_width_ = e->width;
            pixel_height_ = e->height;
            width_ = pixel_width_ / unit_;
            height_ = pixel_height_ / unit_;
            deliver(Resized{width_, height_, pixel_width_, pixel_height_, scale_});
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
            if (e->window != window_id_) break;
            window_alive_ = false;
            deliver(WillClose{});
            break;
        }
        case XCB_MAPPING_NOTIFY: {
            auto* e = reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
            if (e->request == XCB_MAPPING_KEYBOARD) load_keymap();
            break;
        }
        default: break;  // errors of requests on a vanishing window
    }
}

// Hands every queued event to the handler; false once the window is gone.
bool WindowThread::drain_events() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
        track_visibility(event);
        handle(event);
        free(event);
    }
    if (!connection_ok()) deliver(WillClose{});
    return window_alive_ && !lost_;
}

// Whether anything of the window can be seen. Our window's own map state
// says nothing when a window above it is unmapped (a host that closes its
// plug-in window by unmapping it, or a minimised toplevel), so every
// ancestor's structure events are watched and each map change asks the server
// for our window's map state, which is "viewable" only when the whole chain
// is mapped. Visibility events would be the cheaper signal, but none comes
// when a window turns unviewable, and under a compositor every window counts
// as unobscured. A window manager reparents the host's toplevel into a frame
// of its own, so a reparent walks the chain anew (a window that has left the
// chain keeps our mask; its map changes only cost a needless question).
void WindowThread::watch_ancestors() {
    xcb_window_t w = window_id_;
    while (true) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, w), nullptr);
        if (!tree) return;  // the chain is going away; our window's destruction follows
        w = tree->parent;
        free(tree);
        if (w == XCB_WINDOW_NONE || w == root_) return;
        // Our own mask on another client's window: theirs is left alone.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(conn_, w, XCB_CW_EVENT_MASK, &mask);
    }
}

void WindowThread::refresh_viewable() {
    xcb_get_window_attributes_reply_t* attrs =
        xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, window_id_), nullptr);
    viewable_ = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attrs);
}

void WindowThread::track_visibility(const xcb_generic_event_t* event) {
    switch (event->response_type & 0x7f) {
        case XCB_REPARENT_NOTIFY: watch_ancestors(); [[fallthrough]];
        case XCB_MAP_NOTIFY:
            // A window mapped anew has no contents of its own until it is drawn.
            damaged_ = true;
            refresh_viewable();
            break;
        case XCB_UNMAP_NOTIFY: refresh_viewable(); break;
        default: break;
    }
}

void WindowThread::loop() {
    // Selected before the state is read, so that no change falls between.
    watch_ancestors();
    refresh_viewable();
    Clock::time_point next_frame = Clock::now();
    bool paused = false;
    pollfd fds[2] = {{xcb_get_file_descriptor(conn_), POLLIN, 0}, {shared_.wake_fd, POLLIN, 0}};
    auto take_wake = [&] {
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] auto n = ::read(shared_.wake_fd, &count, sizeof count);
        }
    };
    while (!shared_.stop.load()) {
        if (!drain_events()) return;
        if (!viewable_ || !shared_.shown.load()) {
            // Nothing drawn could be seen: no frames until the window is
            // seen again, only events and the handler's idle call.
            paused = true;
            handler_->on_idle(window_);
            xcb_flush(conn_);
            poll(fds, 2, kPausedWaitMs);
            take_wake();
            continue;
        }
        const Clock::time_point now = Clock::now();
        if (std::exchange(paused, false)) {
            next_frame = now;  // what shows now is stale or blank
            damaged_ = true;
        }
        if (now >= next_frame) {
            handler_->on_frame(window_);
            // A late frame moves the schedule instead of bursting to catch up.
            next_frame = std::max(next_frame + kFramePeriod, now);
            continue;  // drain what the frame's requests brought in before waiting
        }
        xcb_flush(conn_);
        const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(next_frame - now);
        const timespec timeout{time_t(wait.count() / 1'000'000'000), long(wait.count() % 1'000'000'000)};
        ppoll(fds, 2, &timeout, nullptr);
        take_wake();
    }
}

void WindowThread::teardown() {
    if (!dpy_) return;
    if (handler_) {
        // The handler may release GL objects, so it goes with its context current.
        if (!make_current() && connection_ok()) glXMakeContextCurrent(dpy_, None, None, context_);
        handler_.reset();
    }
    // On a lost connection every request would fail; what it held is gone
    // with it on the server's side.
    if (connection_ok()) {
        make_not_current();
        if (glx_window_) glXDestroyWindow(dpy_, glx_window_);
        if (context_) glXDestroyContext(dpy_, context_);
        for (xcb_cursor_t id : cursors_)
            if (id) xcb_free_cursor(conn_, id);
        if (cursor_font_) xcb_close_font(conn_, cursor_font_);
        if (window_alive_) xcb_destroy_window(conn_, window_id_);
        if (colormap_) xcb_free_colormap(conn_, colormap_);
        XSync(dpy_, False);
    }
    XCloseDisplay(dpy_);
    if (watched_) x_errors::unwatch(dpy_);
    dpy_ = nullptr;
}

namespace {

void run_window(std::shared_ptr<Shared> shared, uint64_t parent, WindowOptions options, BuildHandler build) {
    pthread_setname_np(pthread_self(), "zorvik window");  // shown by debuggers and profilers
    {
        WindowThread thread(*shared, parent, std::move(options));
        if (auto ready = thread.setup(build); !ready) {
            {
                std::lock_guard lock(shared->mutex);
                shared->error = std::move(ready.error());
            }
            thread.teardown();  // nothing is left once the opener hears of the failure
            shared->set_phase(Shared::Phase::Failed);
            return;
        }
        {
            std::lock_guard lock(shared->mutex);
            shared->xid = thread.xid();
            shared->phase = Shared::Phase::Running;
            shared->changed.notify_all();
        }
        thread.loop();
    }
    shared->set_phase(Shared::Phase::Stopped);
}

}  // namespace

bool Window::make_current() { return thread_.make_current(); }
void Window::make_not_current() { thread_.make_not_current(); }
void Window::swap_buffers() { thread_.swap_buffers(); }
bool Window::take_damage() { return thread_.take_damage(); }
void* Window::get_proc_address(const char* name) {
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}
void Window::resize(double width, double height) { thread_.resize(width, height); }
void Window::set_cursor(uint8_t cursor) { thread_.set_cursor(cursor); }
double Window::scale() const { return thread_.scale(); }
double Window::width() const { return thread_.width(); }
double Window::height() const { return thread_.height(); }
uint32_t Window::x11_window() const { return thread_.xid(); }

WindowHandle::WindowHandle(std::shared_ptr<Shared> shared, std::thread thread)
    : shared_(std::move(shared)), thread_(std::move(thread)) {}
WindowHandle::WindowHandle(WindowHandle&& other) noexcept = default;
WindowHandle& WindowHandle::operator=(WindowHandle&& other) noexcept {
    if (this != &other) {
        close();
        shared_ = std::move(other.shared_);
        thread_ = std::move(other.thread_);
    }
    return *this;
}
WindowHandle::~WindowHandle() { close(); }

void WindowHandle::close() {
    if (!shared_) return;
    shared_->stop.store(true);
    shared_->wake();
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();  // the loop ends after the current callback
    } else {
        std::unique_lock lock(shared_->mutex);
        const bool stopped = shared_->changed.wait_for(
            lock, kCloseTimeout, [&] { return shared_->phase == Shared::Phase::Stopped; });
        lock.unlock();
        if (stopped) {
            thread_.join();
        } else {
            framework::log(framework::LogLevel::Warn, "the window thread did not stop in time; leaving it");
            thread_.detach();
        }
    }
    shared_.reset();
}

void WindowHandle::set_visible(bool visible) {
    if (!shared_) return;
    shared_->shown.store(visible);
    shared_->wake();
}

void WindowHandle::wake() const {
    if (shared_) shared_->wake();
}

bool WindowHandle::is_open() const {
    if (!shared_) return false;
    std::lock_guard lock(shared_->mutex);
    return shared_->phase == Shared::Phase::Running;
}

uint32_t WindowHandle::x11_window() const {
    if (!shared_) return 0;
    std::lock_guard lock(shared_->mutex);
    return shared_->xid;
}

bool WindowHandle::wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) const {
    const Clock::time_point deadline = Clock::now() + limit;
    while (!done()) {
        if (!is_open() || Clock::now() >= deadline) return done();
        std::this_thread::yield();
    }
    return true;
}

std::expected<WindowHandle, std::string> open_child(uint64_t parent, const WindowOptions& options,
                                                    BuildHandler build) {
    auto fail = [](std::string message) -> std::unexpected<std::string> {
        message = "cannot open the editor window: " + message;
        framework::log(framework::LogLevel::Error, message);
        return std::unexpected(std::move(message));
    };
    if (parent == 0 || parent > 0xffffffffu) return fail("the parent window " + hex(parent) + " is not an X11 window");
    auto shared = std::make_shared<Shared>();
    shared->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (shared->wake_fd < 0) return fail("cannot create the window thread's wake-up descriptor");
    std::thread thread;
    try {
        thread = std::thread(run_window, shared, parent, options, std::move(build));
    } catch (const std::system_error&) {
        return fail("cannot start the window thread");
    }
    std::unique_lock lock(shared->mutex);
    shared->changed.wait_for(lock, kOpenTimeout, [&] { return shared->phase != Shared::Phase::Starting; });
    const Shared::Phase phase = shared->phase;
    std::string error = shared->error;
    lock.unlock();
    if (phase == Shared::Phase::Running) return WindowHandle(std::move(shared), std::move(thread));
    if (phase == Shared::Phase::Starting) {
        // The thread closes the window by itself once its setup ends.
        shared->stop.store(true);
        shared->wake();
        thread.detach();
        return fail("the window thread did not answer in time");
    }
    thread.join();
    return fail(error);
}

double scale_from_resources(const char* resources) {
    static constexpr std::string_view kKey = "Xft.dpi:";
    static constexpr double kBaseDpi = 96.0;
    std::string_view text = resources ? resources : "";
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.starts_with(kKey)) continue;
        line.remove_prefix(kKey.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        double dpi = 0.0;
        const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), dpi);
        if (ec == std::errc{} && std::isfinite(dpi) && dpi > 0.0) return dpi / kBaseDpi;
        return 1.0;
    }
    return 1.0;
}

}  // namespace zorvik::window
