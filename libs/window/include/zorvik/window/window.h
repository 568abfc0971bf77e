#pragma once
// A child window inside a host's X11 window, with an OpenGL context and a
// thread of its own that runs the event loop and a frame timer.
//
// open_child() starts the window thread, which opens its own display
// connection, creates the window and the GL context, and calls the build
// callback to get the handler. From then on the thread calls the handler's
// on_event() and on_frame() (never both at once) until the window is closed
// through its handle or goes away with its parent. The handler is destroyed
// on the window thread, with the GL context current while the window exists.
//
// Frames pause while nothing of the window can be seen: while it or any
// window above it is unmapped, or while its owner hides it. Events are still
// delivered then, and each time the paused loop wakes the handler's on_idle()
// runs instead of a frame. The first frame after a pause comes at once.
//
// A handler may leave the last picture it swapped on screen instead of
// drawing the same one again; Window::take_damage() tells it when the window
// system may have lost that picture.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <variant>

namespace zorvik::window {

// What the window asks of OpenGL. The defaults are what the editor needs.
struct GlRequest {
    int major = 3;
    int minor = 3;
    bool core_profile = true;
    int red_bits = 8;
    int green_bits = 8;
    int blue_bits = 8;
    int alpha_bits = 0;
    int depth_bits = 0;
    int stencil_bits = 0;
    int samples = 0;             // 0: no multisampling
    bool srgb_capable = true;    // asked for; a framebuffer without it is still taken
    bool double_buffer = true;
    bool vsync = false;
};

struct WindowOptions {
    std::string title = "zorvik";
    double width = 500.0;   // logical units
    double height = 500.0;
    GlRequest gl;
    std::string display;    // X display name; empty: $DISPLAY
    // Sizes and positions in device pixels instead of logical units, for a
    // caller that applies the window system's scale itself; scale() and
    // Resized::scale still report that factor.
    bool pixel_units = false;
};

// Modifier bits, in the order the toolkit keeps them in its input flags.
enum Modifier : uint32_t {
    kAlt = 1u << 0,
    kControl = 1u << 1,
    kMeta = 1u << 2,
    kShift = 1u << 3,
    kCapsLock = 1u << 4,
    kNumLock = 1u << 5,
    kScrollLock = 1u << 6,  // X has no standard modifier for it; never set here
};
using Modifiers = uint32_t;

enum class MouseButton : uint8_t { Left, Middle, Right, Back, Forward, Other };
enum class Key : uint8_t { Alt, Control, Meta, Shift, Other };
enum class WheelUnit : uint8_t { Lines, Pixels };

// Positions and sizes are in logical units: device pixels divided by the
// window system's scale factor (device pixels with WindowOptions::pixel_units).
// Times are the X server's milliseconds, which wrap around; compare them by
// unsigned difference.
struct MouseMoved {
    double x, y;
    Modifiers modifiers;
    bool operator==(const MouseMoved&) const = default;
};
// Button and wheel events carry the pointer's position, as motion does: a
// crossing before them (a window manager's grab around a click) may have been
// the last word on where the pointer is.
struct ButtonPressed {
    MouseButton button;
    uint8_t x_button;
    Modifiers modifiers;
    uint32_t time_ms;
    double x = 0.0, y = 0.0;
    bool operator==(const ButtonPressed&) const = default;
};
struct ButtonReleased {
    MouseButton button;
    uint8_t x_button;
    Modifiers modifiers;
    uint32_t time_ms;
    double x = 0.0, y = 0.0;
    bool operator==(const ButtonReleased&) const = default;
};
// Positive y scrolls up (away from the user), positive x to the right.
struct WheelScrolled {
    double dx, dy;
    WheelUnit unit;
    Modifiers modifiers;
    double x = 0.0, y = 0.0;
    bool operator==(const WheelScrolled&) const = default;
};
struct KeyChanged {
    Key key;
    bool down;
    Modifiers modifiers;
    bool operator==(const KeyChanged&) const = default;
};
// Why the pointer crossed the window's edge. Grab and Ungrab come from a
// pointer grab starting or ending (a window manager's click-to-focus wraps
// every click in them, a host may grab too), not from the pointer moving: a
// Grab leave does not mean the pointer is elsewhere.
enum class Crossing : uint8_t { Normal, Grab, Ungrab };
struct CursorEntered {
    Crossing mode = Crossing::Normal;
    double x = 0.0, y = 0.0;
    bool operator==(const CursorEntered&) const = default;
};
struct CursorLeft {
    Crossing mode = Crossing::Normal;
    double x = 0.0, y = 0.0;
    bool operator==(const CursorLeft&) const = default;
};
struct Focused { bool operator==(const Focused&) const = default; };
struct Unfocused { bool operator==(const Unfocused&) const = default; };
struct Resized {
    double width, height;
    uint32_t physical_width, physical_height;
    double scale;
    bool operator==(const Resized&) const = default;
};
// The window is going away without being asked to: its parent was destroyed
// or the display connection was lost. No frame follows.
struct WillClose { bool operator==(const WillClose&) const = default; };

using Event = std::variant<MouseMoved, ButtonPressed, ButtonReleased, WheelScrolled, KeyChanged,
                           CursorEntered, CursorLeft, Focused, Unfocused, Resized, WillClose>;

enum class EventStatus { Handled, Ignored, AcceptDrop };

// Cursor numbers as the toolkit requests them; any other number shows the
// default cursor.
enum Cursor : uint8_t {
    kCursorDefault = 0,
    kCursorHand = 1,
    kCursorGrabbing = 2,
    kCursorResizeVertical = 28,
    kCursorResizeDiagonal = 29,  // lower left to upper right
};

class WindowThread;

// The open window as its handler sees it; valid on the window thread only.
class Window {
public:
    // False when the context cannot be made current (e.g. the window is gone).
    bool make_current();
    void make_not_current();
    void swap_buffers();
    // True once after anything that may have spoilt or lost what the window
    // shows: an exposure, a change of its geometry, a map of it or of a
    // window above it, being seen again after a pause; true before the first
    // frame. A frame that answers it draws and swaps in full.
    bool take_damage();
    // Address of a GL function of this context, or null.
    void* get_proc_address(const char* name);
    // Resizes to a logical size; device pixels = ceil(logical x scale)
    // (the size itself with WindowOptions::pixel_units).
    void resize(double width, double height);
    void set_cursor(uint8_t cursor);
    double scale() const;
    double width() const;   // logical
    double height() const;
    uint32_t x11_window() const;

private:
    friend class WindowThread;
    explicit Window(WindowThread& thread) : thread_(thread) {}
    WindowThread& thread_;
};

class WindowHandler {
public:
    virtual ~WindowHandler() = default;
    virtual void on_frame(Window& window) = 0;
    virtual EventStatus on_event(Window& window, const Event& event) = 0;
    // Runs instead of frames while they are paused, whenever the loop wakes
    // (an event, WindowHandle::wake()), so that the handler can answer its
    // owner without drawing.
    virtual void on_idle(Window&) {}
};

// Runs on the window thread before any frame or event; null fails the open.
using BuildHandler = std::function<std::unique_ptr<WindowHandler>(Window&)>;

struct Shared;

// Owner's side of an open window. Destroying it closes the window.
class WindowHandle {
public:
    // Time close() gives the window thread to stop before leaving it behind.
    static constexpr std::chrono::milliseconds kCloseTimeout{2000};

    WindowHandle(WindowHandle&& other) noexcept;
    WindowHandle& operator=(WindowHandle&& other) noexcept;
    ~WindowHandle();

    // Stops the window thread and destroys the window. Once it returns no
    // callback runs, unless the thread failed to stop within kCloseTimeout
    // (logged). Safe to call more than once, and from the window thread,
    // where it only asks the loop to stop.
    void close();
    // True while the window thread runs its loop.
    bool is_open() const;
    // Shown (the default) or hidden by the owner; a hidden window draws no
    // frames, as an unmapped one, and draws one at once when shown again.
    void set_visible(bool visible);
    // Interrupts the window thread's wait: a paused window runs on_idle().
    void wake() const;
    uint32_t x11_window() const;
    // Waits until done() holds, the window thread has stopped, or the limit
    // has passed; answers done(). For a close handshake with the frame code.
    bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) const;

private:
    friend std::expected<WindowHandle, std::string> open_child(uint64_t, const WindowOptions&, BuildHandler);
    WindowHandle(std::shared_ptr<Shared> shared, std::thread thread);
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

// Opens a child window of the X11 window `parent` and returns once it exists.
// On failure the reason is logged and returned; nothing is left behind.
std::expected<WindowHandle, std::string> open_child(uint64_t parent, const WindowOptions& options,
                                                    BuildHandler build);

// The window system's scale factor from the X resource database text
// (Xft.dpi / 96); 1.0 when it is absent or not a usable number.
double scale_from_resources(const char* resources);

}  // namespace zorvik::window
