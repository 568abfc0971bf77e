#include "zorvik/window/window.h"

#include "testing/wait.h"

// GoogleTest before the X headers, whose macros (None, Bool) clash with it.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/cursor_theme.h"
#include "testing/x_clients.h"
#include "testing/x_display.h"

namespace zw = zorvik::window;
using testsupport::entries;
using testsupport::threads;
using testsupport::eventually;
using namespace std::chrono_literals;

namespace {

[[maybe_unused]] auto* const cursor_theme = ::testing::AddGlobalTestEnvironment(new testsupport::CursorTheme);

// Guards every wait so a broken window fails the test instead of hanging it.
constexpr auto kPatience = 20s;

// What the window thread reported, read by the test thread.
struct Record {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<zw::Event> events;
    int frames = 0;
    int idles = 0;  // on_idle calls: the loop woke with frames paused
    std::vector<int> damaged_frames;  // frames whose take_damage() answered true
    bool built = false;
    bool callback_before_build = false;
    bool destroyed = false;
    std::thread::id build_thread, frame_thread, event_thread, destroy_thread;
    std::array<uint8_t, 3> pixel{};
    int gl_major = 0, gl_minor = 0, gl_profile = 0;
    std::optional<std::pair<double, double>> resize_to;  // asks the next frame to resize
    std::vector<uint8_t> cursors;                        // asks the next frame to set these
    // The editor's close handshake: frames stop drawing once open is false
    // and say so through closed_seen.
    std::atomic<bool> open{true};
    std::atomic<bool> closed_seen{false};
    std::optional<int> frames_at_will_close;
    bool stall = false;    // holds the next frame until cleared
    bool stalled = false;  // a frame is being held

    template <class Pred>
    bool wait(Pred pred) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kPatience, [&] { return pred(*this); });
    }
    template <class T>
    size_t all_count_unlocked() const {
        size_t n = 0;
        for (const zw::Event& e : events) n += std::holds_alternative<T>(e);
        return n;
    }
    template <class T>
    std::vector<T> all() {
        std::lock_guard lock(mutex);
        std::vector<T> out;
        for (const zw::Event& e : events)
            if (auto* v = std::get_if<T>(&e)) out.push_back(*v);
        return out;
    }
};

// Clears to a fixed colour each frame and reads one pixel back.
class RecordingHandler : public zw::WindowHandler {
public:
    static constexpr float kClear[3] = {51 / 255.0f, 102 / 255.0f, 153 / 255.0f};

    explicit RecordingHandler(std::shared_ptr<Record> record) : record_(std::move(record)) {}
    ~RecordingHandler() override {
        std::lock_guard lock(record_->mutex);
        record_->destroyed = true;
        record_->destroy_thread = std::this_thread::get_id();
        record_->changed.notify_all();
    }
    void on_frame(zw::Window& window) override {
        if (!record_->open.load()) {
            record_->closed_seen.store(true);
            return;
        }
        std::optional<std::pair<double, double>> resize_to;
        std::vector<uint8_t> cursors;
        {
            std::unique_lock lock(record_->mutex);
            record_->stalled = record_->stall;
            record_->changed.notify_all();
            record_->changed.wait(lock, [&] { return !record_->stall; });
            resize_to = std::exchange(record_->resize_to, std::nullopt);
            cursors = std::exchange(record_->cursors, {});
        }
        const bool damaged = window.take_damage();
        std::array<uint8_t, 4> rgba{};
        GLint major = 0, minor = 0, profile = 0;
        if (window.make_current()) {
            glGetIntegerv(0x821B, &major);  // GL_MAJOR_VERSION
            glGetIntegerv(0x821C, &minor);  // GL_MINOR_VERSION
            glGetIntegerv(0x9126, &profile);  // GL_CONTEXT_PROFILE_MASK
            glClearColor(kClear[0], kClear[1], kClear[2], 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            window.swap_buffers();
            window.make_not_current();
        }
        if (resize_to) window.resize(resize_to->first, resize_to->second);
        for (uint8_t c : cursors) window.set_cursor(c);
        std::lock_guard lock(record_->mutex);
        record_->callback_before_build |= !record_->built;
        ++record_->frames;
        if (damaged) record_->damaged_frames.push_back(record_->frames);
        record_->frame_thread = std::this_thread::get_id();
        record_->pixel = {rgba[0], rgba[1], rgba[2]};
        record_->gl_major = major;
        record_->gl_minor = minor;
        record_->gl_profile = profile;
        record_->changed.notify_all();
    }
    // Paused frames: the handshake is answered here, and nothing is drawn.
    void on_idle(zw::Window&) override {
        if (!record_->open.load()) record_->closed_seen.store(true);
        std::lock_guard lock(record_->mutex);
        ++record_->idles;
        record_->changed.notify_all();
    }
    zw::EventStatus on_event(zw::Window&, const zw::Event& event) override {
        std::lock_guard lock(record_->mutex);
        if (std::holds_alternative<zw::WillClose>(event)) record_->frames_at_will_close = record_->frames;
        record_->callback_before_build |= !record_->built;
        record_->events.push_back(event);
        record_->event_thread = std::this_thread::get_id();
        record_->changed.notify_all();
        return zw::EventStatus::Handled;
    }

private:
    std::shared_ptr<Record> record_;
};

zw::BuildHandler recording(std::shared_ptr<Record> record) {
    return [record](zw::Window&) {
        auto handler = std::make_unique<RecordingHandler>(record);
        std::lock_guard lock(record->mutex);
        record->built = true;
        record->build_thread = std::this_thread::get_id();
        return handler;
    };
}

zw::WindowOptions sized(double width, double height) {
    zw::WindowOptions options;
    options.width = width;
    options.height = height;
    return options;
}

// A host's side of the display: its own connection and a mapped parent window.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        host_ = testsupport::open_display();
        ASSERT_NE(host_, nullptr);
        parent_ = make_parent(0, 0, 640, 640);
        scale_ = zw::scale_from_resources(XResourceManagerString(host_));
    }
    void TearDown() override {
        if (!host_) return;
        if (parent_) XDestroyWindow(host_, parent_);
        XCloseDisplay(host_);
    }

    ::Window make_parent(int x, int y, unsigned w, unsigned h) {
        XSetWindowAttributes attrs{};
        attrs.override_redirect = True;
        attrs.background_pixel = 0;
        ::Window w_id = XCreateWindow(host_, DefaultRootWindow(host_), x, y, w, h, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &attrs);
        XMapRaised(host_, w_id);
        XSync(host_, False);
        return w_id;
    }

    // Opens a window in parent_ and waits for its first frame.
    std::expected<zw::WindowHandle, std::string> open_running(const std::shared_ptr<Record>& record) {
        auto window = zw::open_child(parent_, {}, recording(record));
        if (window && !record->wait([](Record& r) { return r.frames >= 1; }))
            return std::unexpected("no frame came");
        return window;
    }

    std::vector<::Window> children(::Window of) {
        ::Window root = 0, parent = 0, *list = nullptr;
        unsigned n = 0;
        std::vector<::Window> out;
        if (XQueryTree(host_, of, &root, &parent, &list, &n)) out.assign(list, list + n);
        if (list) XFree(list);
        return out;
    }

    Display* host_ = nullptr;
    ::Window parent_ = 0;
    double scale_ = 1.0;
};

TEST(ScaleFromResources, ReadsXftDpi) {
    struct Case { const char* text; double scale; };
    const Case cases[] = {
        {nullptr, 1.0},
        {"", 1.0},
        {"Xft.dpi:\t96\n", 1.0},
        {"Xcursor.size:\t24\nXft.dpi:\t192\nXft.antialias:\t1\n", 2.0},
        {"Xft.dpi: 120", 1.25},
        {"Xft.dpi:\tlots\n", 1.0},
        {"Xft.dpi:\t-96\n", 1.0},
        {"Xft.dpi:\t0\n", 1.0},
        {"Xft.dpi:\tnan\n", 1.0},
        {"NotXft.dpi:\t192\n", 1.0},
    };
    for (const Case& c : cases) EXPECT_EQ(zw::scale_from_resources(c.text), c.scale) << (c.text ? c.text : "null");
}

TEST_F(WindowTest, OpensAChildWithTheRequestAndRunsFramesOnItsOwnThread) {
    // A parent of its own, which no other test's window covers, for the screen read-back.
    const ::Window parent = make_parent(660, 0, 340, 260);
    auto record = std::make_shared<Record>();
    const zw::WindowOptions options = sized(320.0, 240.0);
    auto window = zw::open_child(parent, options, recording(record));
    ASSERT_TRUE(window.has_value()) << window.error();
    ASSERT_TRUE(window->is_open());
    const ::Window child = window->x11_window();
    ASSERT_NE(child, 0u);

    // open_child returns only once the window exists, inside the parent.
    EXPECT_EQ(children(parent), std::vector<::Window>{child});
    XWindowAttributes attrs{};
    ASSERT_TRUE(XGetWindowAttributes(host_, child, &attrs));
    EXPECT_EQ(attrs.width, int(std::ceil(320.0 * scale_)));
    EXPECT_EQ(attrs.height, int(std::ceil(240.0 * scale_)));
    EXPECT_EQ(attrs.map_state, IsViewable);
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(host_, child, &name));
    EXPECT_STREQ(name, "zorvik");
    XFree(name);

    ASSERT_TRUE(record->wait([](Record& r) { return r.frames >= 3; }));
    {
        std::lock_guard lock(record->mutex);
        EXPECT_FALSE(record->callback_before_build);
        EXPECT_NE(record->frame_thread, std::this_thread::get_id());
        EXPECT_EQ(record->frame_thread, record->build_thread);
        // An OpenGL 3.3 core context, cleared to the frame's colour.
        EXPECT_GE(record->gl_major * 10 + record->gl_minor, 33);
        EXPECT_EQ(record->gl_profile & 1, 1);  // GL_CONTEXT_CORE_PROFILE_BIT
        EXPECT_EQ(record->pixel, (std::array<uint8_t, 3>{51, 102, 153}));
    }
    // The swapped frame reached the window itself.
    XImage* image = XGetImage(host_, child, 5, 5, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(XGetPixel(image, 0, 0) & 0xffffff, 0x336699u);
    XDestroyImage(image);

    window->close();
    EXPECT_FALSE(window->is_open());
    EXPECT_TRUE(children(parent).empty());
    XDestroyWindow(host_, parent);
    std::lock_guard lock(record->mutex);
    EXPECT_TRUE(record->destroyed);
    EXPECT_EQ(record->destroy_thread, record->build_thread);
}

TEST_F(WindowTest, ResizesInLogicalUnitsAndReportsIt) {
    auto record = std::make_shared<Record>();
    const zw::WindowOptions options = sized(200.0, 100.0);
    auto window = zw::open_child(parent_, options, recording(record));
    ASSERT_TRUE(window.has_value()) << window.error();
    {
        std::lock_guard lock(record->mutex);
        record->resize_to = std::pair{300.5, 150.0};
        // Every cursor the toolkit asks for, back to the default, and one it never asks for.
        record->cursors = {zw::kCursorHand, zw::kCursorGrabbing, zw::kCursorResizeVertical,
                           zw::kCursorResizeDiagonal, zw::kCursorDefault, 200, zw::kCursorHand};
    }
    ASSERT_TRUE(record->wait([](Record& r) {
        for (const zw::Event& e : r.events)
            if (std::holds_alternative<zw::Resized>(e)) return true;
        return false;
    }));
    const zw::Resized resized = record->all<zw::Resized>().back();
    const uint32_t w = uint32_t(std::ceil(300.5 * scale_)), h = uint32_t(std::ceil(150.0 * scale_));
    EXPECT_EQ(resized.physical_width, w);
    EXPECT_EQ(resized.physical_height, h);
    EXPECT_DOUBLE_EQ(resized.width, w / scale_);
    EXPECT_DOUBLE_EQ(resized.height, h / scale_);
    EXPECT_DOUBLE_EQ(resized.scale, scale_);
    XWindowAttributes attrs{};
    ASSERT_TRUE(XGetWindowAttributes(host_, window->x11_window(), &attrs));
    EXPECT_EQ(attrs.width, int(w));
    EXPECT_EQ(attrs.height, int(h));
    // Frames go on after the resize and the cursor changes.
    int seen = 0;
    {
        std::lock_guard lock(record->mutex);
        seen = record->frames;
    }
    EXPECT_TRUE(record->wait([seen](Record& r) { return r.frames > seen + 2; }));
    EXPECT_TRUE(window->is_open());
}

// A desktop whose cursor theme has only the X names of the shapes, chosen
// through the server's resources with a size: each cursor number shows that
// theme's shape at that size (the server's cursor read back through XFixes);
// the default and unknown numbers show the parent's own cursor.
TEST_F(WindowTest, CursorNumbersShowTheDesktopThemesShapes) {
    const Atom resources = XInternAtom(host_, "RESOURCE_MANAGER", False);
    const std::string_view text = "Xcursor.theme:\tThemed\nXcursor.size:\t32\n";
    XChangeProperty(host_, DefaultRootWindow(host_), resources, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    const ::Window parent = make_parent(900, 700, 200, 200);
    const Cursor parent_cursor = XCreateFontCursor(host_, XC_X_cursor);
    XDefineCursor(host_, parent, parent_cursor);
    auto record = std::make_shared<Record>();
    auto window = zw::open_child(parent, sized(150.0, 150.0), recording(record));
    XDeleteProperty(host_, DefaultRootWindow(host_), resources);  // read as the window opened
    ASSERT_TRUE(window.has_value()) << window.error();
    ASSERT_TRUE(record->wait([](Record& r) { return r.frames >= 1; }));

    struct Shown {
        std::string name;
        unsigned long serial = 0;
        int width = 0;
    };
    auto shown = [&] {
        Shown s;
        if (XFixesCursorImage* image = XFixesGetCursorImage(host_)) {
            s = {image->name ? image->name : "", image->cursor_serial, image->width};
            XFree(image);
        }
        return s;
    };
    XTestFakeMotionEvent(host_, -1, 900 + 180, 700 + 180, 0);  // on the parent only
    XSync(host_, False);
    const unsigned long parents = shown().serial;
    XTestFakeMotionEvent(host_, -1, 900 + 30, 700 + 40, 0);
    XSync(host_, False);

    struct Case {
        uint8_t number;
        const char* name;  // null: the parent's cursor
    };
    const Case cases[] = {{zw::kCursorHand, "hand2"},       {zw::kCursorGrabbing, "grabbing"},
                          {zw::kCursorResizeVertical, "v_double_arrow"},
                          {zw::kCursorResizeDiagonal, "fd_double_arrow"},
                          {zw::kCursorDefault, nullptr}, {zw::kCursorHand, "hand2"}, {200, nullptr}};
    for (const Case& c : cases) {
        {
            std::lock_guard lock(record->mutex);
            record->cursors = {c.number};
        }
        Shown s;
        EXPECT_TRUE(eventually([&] {
            s = shown();
            return c.name ? s.name == c.name && s.width == 32 : s.serial == parents;
        })) << int(c.number) << ": \"" << s.name << "\" " << s.width;
    }
    window->close();
    XDestroyWindow(host_, parent);
    XFreeCursor(host_, parent_cursor);
}

// Sends an event to the child from the host's connection, as the server would deliver it.
struct Sent {
    int type;
    unsigned detail;  // button, or keysym for key events
    int x, y;
    unsigned state;
    Time time;
    int mode = NotifyNormal;  // crossing events
};

TEST_F(WindowTest, MapsPointerKeyboardAndFocusEvents) {
    auto record = std::make_shared<Record>();
    auto window = zw::open_child(parent_, {}, recording(record));
    ASSERT_TRUE(window.has_value()) << window.error();
    const ::Window child = window->x11_window();

    const unsigned all_mods = ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod4Mask;
    const zw::Modifiers all = zw::kShift | zw::kCapsLock | zw::kControl | zw::kAlt | zw::kNumLock | zw::kMeta;
    const double s = scale_;
    using B = zw::MouseButton;
    struct Case { Sent sent; std::optional<zw::Event> expected; };
    const Case cases[] = {
        {{MotionNotify, 0, 100, 50, ShiftMask, 0}, zw::MouseMoved{100 / s, 50 / s, zw::kShift}},
        {{MotionNotify, 0, 7, 9, all_mods, 0}, zw::MouseMoved{7 / s, 9 / s, all}},
        {{ButtonPress, 1, 12, 34, ControlMask, 1000}, zw::ButtonPressed{B::Left, 1, zw::kControl, 1000, 12 / s, 34 / s}},
        {{ButtonRelease, 1, 13, 35, Button1Mask, 1150}, zw::ButtonReleased{B::Left, 1, 0, 1150, 13 / s, 35 / s}},
        {{ButtonPress, 2, 0, 0, 0, 1200}, zw::ButtonPressed{B::Middle, 2, 0, 1200}},
        {{ButtonPress, 3, 0, 0, Mod1Mask, 1300}, zw::ButtonPressed{B::Right, 3, zw::kAlt, 1300}},
        {{ButtonRelease, 3, 0, 0, 0, 1310}, zw::ButtonReleased{B::Right, 3, 0, 1310}},
        {{ButtonPress, 8, 0, 0, 0, 1400}, zw::ButtonPressed{B::Back, 8, 0, 1400}},
        {{ButtonPress, 9, 0, 0, 0, 1500}, zw::ButtonPressed{B::Forward, 9, 0, 1500}},
        {{ButtonPress, 10, 0, 0, 0, 1600}, zw::ButtonPressed{B::Other, 10, 0, 1600}},
        // The wheel: one line per press; releases carry nothing.
        {{ButtonPress, 4, 20, 22, 0, 0}, zw::WheelScrolled{0.0, 1.0, zw::WheelUnit::Lines, 0, 20 / s, 22 / s}},
        {{ButtonRelease, 4, 0, 0, 0, 0}, std::nullopt},
        {{ButtonPress, 5, 0, 0, ShiftMask, 0}, zw::WheelScrolled{0.0, -1.0, zw::WheelUnit::Lines, zw::kShift}},
        {{ButtonPress, 6, 0, 0, 0, 0}, zw::WheelScrolled{-1.0, 0.0, zw::WheelUnit::Lines, 0}},
        {{ButtonPress, 7, 0, 0, 0, 0}, zw::WheelScrolled{1.0, 0.0, zw::WheelUnit::Lines, 0}},
        {{KeyPress, XK_Shift_L, 0, 0, 0, 0}, zw::KeyChanged{zw::Key::Shift, true, 0}},
        {{KeyRelease, XK_Shift_L, 0, 0, ShiftMask, 0}, zw::KeyChanged{zw::Key::Shift, false, zw::kShift}},
        {{KeyPress, XK_Control_R, 0, 0, 0, 0}, zw::KeyChanged{zw::Key::Control, true, 0}},
        {{KeyPress, XK_Alt_L, 0, 0, 0, 0}, zw::KeyChanged{zw::Key::Alt, true, 0}},
        {{KeyPress, XK_a, 0, 0, Mod4Mask, 0}, zw::KeyChanged{zw::Key::Other, true, zw::kMeta}},
        {{EnterNotify, 0, 0, 0, 0, 0}, zw::CursorEntered{}},
        {{LeaveNotify, 0, 0, 0, 0, 0}, zw::CursorLeft{}},
        // A window manager's click-to-focus grab around a press: the crossings
        // say so, and the entry says where the pointer is.
        {{LeaveNotify, 0, 40, 41, 0, 0, NotifyGrab}, zw::CursorLeft{zw::Crossing::Grab, 40 / s, 41 / s}},
        {{EnterNotify, 0, 40, 41, 0, 0, NotifyUngrab}, zw::CursorEntered{zw::Crossing::Ungrab, 40 / s, 41 / s}},
        {{EnterNotify, 0, 5, 6, 0, 0, NotifyWhileGrabbed}, zw::CursorEntered{zw::Crossing::Normal, 5 / s, 6 / s}},
        {{FocusIn, 0, 0, 0, 0, 0}, zw::Focused{}},
        {{FocusOut, 0, 0, 0, 0, 0}, zw::Unfocused{}},
    };
    std::vector<zw::Event> expected;
    for (const Case& c : cases) {
        XEvent e{};
        e.type = c.sent.type;
        long mask = 0;
        switch (c.sent.type) {
            case MotionNotify:
                e.xmotion = {MotionNotify, 0, True, host_, child, DefaultRootWindow(host_), None, c.sent.time,
                             c.sent.x, c.sent.y, c.sent.x, c.sent.y, c.sent.state, NotifyNormal, True};
                mask = PointerMotionMask;
                break;
            case ButtonPress:
            case ButtonRelease:
                e.xbutton = {c.sent.type, 0, True, host_, child, DefaultRootWindow(host_), None, c.sent.time,
                             c.sent.x, c.sent.y, c.sent.x, c.sent.y, c.sent.state, c.sent.detail, True};
                mask = c.sent.type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
                break;
            case KeyPress:
            case KeyRelease:
                e.xkey = {c.sent.type, 0, True, host_, child, DefaultRootWindow(host_), None, c.sent.time,
                          0, 0, 0, 0, c.sent.state, XKeysymToKeycode(host_, c.sent.detail), True};
                mask = c.sent.type == KeyPress ? KeyPressMask : KeyReleaseMask;
                break;
            case EnterNotify:
            case LeaveNotify:
                e.xcrossing = {c.sent.type, 0, True, host_, child, DefaultRootWindow(host_), None, 0,
                               c.sent.x, c.sent.y, c.sent.x, c.sent.y, c.sent.mode, NotifyAncestor, True, False, 0};
                mask = c.sent.type == EnterNotify ? EnterWindowMask : LeaveWindowMask;
                break;
            default:
                e.xfocus = {c.sent.type, 0, True, host_, child, NotifyNormal, NotifyAncestor};
                mask = FocusChangeMask;
                break;
        }
        XSendEvent(host_, child, False, mask, &e);
        if (c.expected) expected.push_back(*c.expected);
    }
    XSync(host_, False);

    // Other programs may move the real pointer across the window meanwhile, so
    // the sent events are looked for in order among whatever arrived.
    auto delivered_in_order = [&](Record& r) {
        size_t next = 0;
        for (const zw::Event& e : r.events)
            if (next < expected.size() && e == expected[next]) ++next;
        return next == expected.size();
    };
    EXPECT_TRUE(record->wait(delivered_in_order));
    EXPECT_EQ(record->all<zw::WheelScrolled>().size(), 4u);
    std::lock_guard lock(record->mutex);
    EXPECT_EQ(record->event_thread, record->build_thread);
}

TEST_F(WindowTest, RealPointerInputArrivesInWindowUnits) {
    // A parent of its own, away from the other tests' windows.
    const ::Window parent = make_parent(900, 700, 200, 200);
    auto record = std::make_shared<Record>();
    const zw::WindowOptions options = sized(150.0, 150.0);
    auto window = zw::open_child(parent, options, recording(record));
    ASSERT_TRUE(window.has_value()) << window.error();
    ASSERT_TRUE(record->wait([](Record& r) { return r.frames >= 1; }));

    XTestFakeMotionEvent(host_, -1, 900 + 30, 700 + 40, 0);
    XTestFakeButtonEvent(host_, 1, True, 0);
    XTestFakeButtonEvent(host_, 1, False, 0);
    XTestFakeButtonEvent(host_, 4, True, 0);
    XTestFakeButtonEvent(host_, 4, False, 0);
    XSync(host_, False);
    EXPECT_TRUE(record->wait([s = scale_](Record& r) {
        bool moved = false, pressed = false, released = false, wheel = false;
        for (const zw::Event& e : r.events) {
            if (auto* m = std::get_if<zw::MouseMoved>(&e)) moved |= m->x == 30 / s && m->y == 40 / s;
            if (auto* p = std::get_if<zw::ButtonPressed>(&e)) pressed |= moved && p->button == zw::MouseButton::Left;
            if (auto* p = std::get_if<zw::ButtonReleased>(&e))
                released |= pressed && p->button == zw::MouseButton::Left && p->time_ms != 0;
            if (auto* w = std::get_if<zw::WheelScrolled>(&e)) wheel |= released && w->dy == 1.0;
        }
        return wheel;
    }));
    window->close();
    XDestroyWindow(host_, parent);
}

// A pointer grab by the host (or a window manager) while the pointer rests
// in the window: the window hears a leave of mode Grab, then an entry of mode
// Ungrab with the pointer's position, as a real server sends them.
TEST_F(WindowTest, AGrabAroundThePointerArrivesAsGrabCrossingsWithThePosition) {
    const ::Window parent = make_parent(900, 700, 200, 200);
    auto record = std::make_shared<Record>();
    auto window = zw::open_child(parent, sized(150.0, 150.0), recording(record));
    ASSERT_TRUE(window.has_value()) << window.error();
    ASSERT_TRUE(record->wait([](Record& r) { return r.frames >= 1; }));
    XTestFakeMotionEvent(host_, -1, 900 + 30, 700 + 40, 0);
    XSync(host_, False);
    ASSERT_TRUE(record->wait([](Record& r) { return r.all_count_unlocked<zw::MouseMoved>() > 0; }));

    ASSERT_EQ(XGrabPointer(host_, parent, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                           CurrentTime),
              GrabSuccess);
    XSync(host_, False);
    XUngrabPointer(host_, CurrentTime);
    XSync(host_, False);
    const double s = scale_;
    const zw::Event left = zw::CursorLeft{zw::Crossing::Grab, 30 / s, 40 / s};
    const zw::Event entered = zw::CursorEntered{zw::Crossing::Ungrab, 30 / s, 40 / s};
    EXPECT_TRUE(record->wait([&](Record& r) {
        bool seen_left = false;
        for (const zw::Event& e : r.events) {
            if (e == left) seen_left = true;
            if (seen_left && e == entered) return true;
        }
        return false;
    }));
    window->close();
    XDestroyWindow(host_, parent);
}

TEST_F(WindowTest, CloseHandshakeWaitsForTheNextFrame) {
    auto record = std::make_shared<Record>();
    auto window = open_running(record);
    ASSERT_TRUE(window.has_value()) << window.error();

    record->open.store(false);
    EXPECT_TRUE(window->wait_until([&] { return record->closed_seen.load(); }, kPatience));
    int frames = 0;
    {
        std::lock_guard lock(record->mutex);
        frames = record->frames;
    }
    window->close();
    std::lock_guard lock(record->mutex);
    EXPECT_EQ(record->frames, frames);  // nothing was drawn after the flag went down
    EXPECT_TRUE(record->destroyed);
}

// Nothing of the window can be seen: its parent unmapped, a window further up
// unmapped (one that became an ancestor after the window opened, as a window
// manager's frame does), or hidden by its owner. Frames stop, events still
// come, the handler's idle call runs instead; frames come again once the
// window is seen, and a close while paused is answered without a frame.
TEST_F(WindowTest, FramesPauseWhileNothingOfTheWindowCanBeSeen) {
    struct Case {
        const char* name;
        std::function<void()> prepare;  // with the window open and drawing
        std::function<void(zw::WindowHandle&)> hide, show;
    };
    ::Window frame = 0;  // the window manager's stand-in
    const Case cases[] = {
        {"parent unmapped", [] {}, [&](zw::WindowHandle&) { XUnmapWindow(host_, parent_); },
         [&](zw::WindowHandle&) { XMapWindow(host_, parent_); }},
        {"frame above the parent unmapped",
         [&] {
             frame = make_parent(0, 0, 700, 700);
             XReparentWindow(host_, parent_, frame, 10, 10);
         },
         [&](zw::WindowHandle&) { XUnmapWindow(host_, frame); }, [&](zw::WindowHandle&) { XMapWindow(host_, frame); }},
        {"hidden by its owner", [] {}, [](zw::WindowHandle& w) { w.set_visible(false); },
         [](zw::WindowHandle& w) { w.set_visible(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = std::make_shared<Record>();
        auto window = open_running(record);
        ASSERT_TRUE(window.has_value()) << window.error();
        const auto count = [&](int Record::*field) {
            std::lock_guard lock(record->mutex);
            return (*record).*field;
        };
        c.prepare();
        XSync(host_, False);
        const int prepared = count(&Record::frames);
        ASSERT_TRUE(record->wait([&](Record& r) { return r.frames > prepared + 2; }));

        const int idles_before = count(&Record::idles);
        c.hide(*window);
        XSync(host_, False);
        ASSERT_TRUE(record->wait([&](Record& r) { return r.idles > idles_before; }));
        const int paused_at = count(&Record::frames);
        // Events still reach the handler.
        XResizeWindow(host_, window->x11_window(), 123, 45);
        XSync(host_, False);
        EXPECT_TRUE(record->wait([](Record& r) {
            for (const zw::Event& e : r.events)
                if (auto* resized = std::get_if<zw::Resized>(&e); resized && resized->physical_width == 123)
                    return true;
            return false;
        }));
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(count(&Record::frames), paused_at);

        c.show(*window);
        XSync(host_, False);
        EXPECT_TRUE(record->wait([&](Record& r) { return r.frames > paused_at; }));

        // Paused again, then closed: the handshake is answered with no frame.
        const int idles = count(&Record::idles);
        c.hide(*window);
        XSync(host_, False);
        ASSERT_TRUE(record->wait([&](Record& r) { return r.idles > idles; }));
        const int closed_at = count(&Record::frames);
        record->open.store(false);
        window->wake();
        EXPECT_TRUE(window->wait_until([&] { return record->closed_seen.load(); }, kPatience));
        window->close();
        EXPECT_EQ(count(&Record::frames), closed_at);
        if (frame) {
            XReparentWindow(host_, parent_, DefaultRootWindow(host_), 0, 0);
            XDestroyWindow(host_, std::exchange(frame, 0));
        }
        XMapWindow(host_, parent_);
        XSync(host_, False);
    }
}

// What may have spoilt or lost the window's picture is reported to the next
// frame, once: the first frame, an exposure, a window over it going away, a
// resize, a move, being seen again after its parent was unmapped or its owner
// hid it.
TEST_F(WindowTest, DamageIsReportedOnceToTheNextFrame) {
    auto record = std::make_shared<Record>();
    auto window = open_running(record);
    ASSERT_TRUE(window.has_value()) << window.error();
    const ::Window child = window->x11_window();
    const auto count = [&] {
        std::lock_guard lock(record->mutex);
        return record->damaged_frames.size();
    };
    // Three frames in a row without damage.
    const auto quiet = [&] {
        return record->wait([](Record& r) { return r.frames >= r.damaged_frames.back() + 3; });
    };
    const auto paused = [&](const std::function<void()>& hide) {
        std::unique_lock lock(record->mutex);
        const int idles = record->idles;
        lock.unlock();
        hide();
        XSync(host_, False);
        ASSERT_TRUE(record->wait([&](Record& r) { return r.idles > idles; }));
    };
    {
        std::lock_guard lock(record->mutex);
        ASSERT_FALSE(record->damaged_frames.empty());
        EXPECT_EQ(record->damaged_frames.front(), 1);
    }
    ASSERT_TRUE(quiet());

    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"exposed", [&] { XClearArea(host_, child, 10, 10, 20, 20, True); }},
        {"covered and uncovered",
         [&] {
             const ::Window over = make_parent(30, 30, 100, 100);
             XDestroyWindow(host_, over);
         }},
        {"resized", [&] { XResizeWindow(host_, child, 300, 200); }},
        {"moved", [&] { XMoveWindow(host_, child, 4, 4); }},
        {"parent unmapped and mapped",
         [&] {
             paused([&] { XUnmapWindow(host_, parent_); });
             XMapWindow(host_, parent_);
         }},
        {"hidden and shown by its owner",
         [&] {
             paused([&] { window->set_visible(false); });
             window->set_visible(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = count();
        c.act();
        XSync(host_, False);
        EXPECT_TRUE(record->wait([&](Record& r) { return r.damaged_frames.size() > before; }));
        EXPECT_TRUE(quiet());
    }
}

TEST_F(WindowTest, ParentDestroyedUnderAnOpenWindowClosesItCleanly) {
    auto record = std::make_shared<Record>();
    auto window = open_running(record);
    ASSERT_TRUE(window.has_value()) << window.error();

    XDestroyWindow(host_, parent_);
    XSync(host_, False);
    parent_ = 0;
    // A handshake waiting on frames that no longer come ends once the thread has stopped.
    EXPECT_FALSE(window->wait_until([] { return false; }, kPatience));
    EXPECT_FALSE(window->is_open());
    window->close();
    std::lock_guard lock(record->mutex);
    EXPECT_EQ(record->all_count_unlocked<zw::WillClose>(), 1u);
    ASSERT_TRUE(record->frames_at_will_close.has_value());
    EXPECT_EQ(record->frames, *record->frames_at_will_close);
    EXPECT_TRUE(record->destroyed);
}

TEST_F(WindowTest, LostDisplayConnectionClosesTheWindowAndSparesTheHost) {
    auto record = std::make_shared<Record>();
    auto window = open_running(record);
    ASSERT_TRUE(window.has_value()) << window.error();

    // The server drops the window's connection, as when it dies or kills the client.
    XKillClient(host_, window->x11_window());
    XSync(host_, False);
    EXPECT_FALSE(window->wait_until([] { return false; }, kPatience));
    window->close();
    {
        std::lock_guard lock(record->mutex);
        EXPECT_EQ(record->all_count_unlocked<zw::WillClose>(), 1u);
        EXPECT_TRUE(record->destroyed);
    }
    // This process and its own connection live on, and windows still open.
    EXPECT_TRUE(children(parent_).empty());
    auto again = zw::open_child(parent_, {}, recording(std::make_shared<Record>()));
    EXPECT_TRUE(again.has_value());
}

TEST_F(WindowTest, WindowsThatCannotBeHadFailWithAReason) {
    const ::Window gone = make_parent(0, 0, 10, 10);
    XDestroyWindow(host_, gone);
    XSync(host_, False);
    struct Case {
        const char* what;
        uint64_t parent;
        zw::WindowOptions options;
        bool null_handler;
        const char* message;
    };
    zw::WindowOptions no_display, too_new;
    no_display.display = ":4095";
    too_new.gl.major = 9;
    too_new.gl.minor = 9;
    const Case cases[] = {
        {"no display", parent_, no_display, false, "cannot open the X display \":4095\""},
        {"no parent", 0, {}, false, "is not an X11 window"},
        {"destroyed parent", gone, {}, false, "does not exist"},
        {"GL too old", parent_, too_new, false, "OpenGL 9.9 core context"},
        {"no handler", parent_, {}, true, "handler could not be built"},
    };
    const size_t threads_before = threads();
    for (const Case& c : cases) {
        auto record = std::make_shared<Record>();
        zw::BuildHandler build = c.null_handler ? zw::BuildHandler([](zw::Window&) {
            return std::unique_ptr<zw::WindowHandler>();
        })
                                                : recording(record);
        auto window = zw::open_child(c.parent, c.options, build);
        ASSERT_FALSE(window.has_value()) << c.what;
        EXPECT_NE(window.error().find(c.message), std::string::npos) << c.what << ": " << window.error();
        EXPECT_EQ(record->frames, 0) << c.what;
        EXPECT_TRUE(children(parent_).empty()) << c.what;
        EXPECT_EQ(threads(), threads_before) << c.what;
    }
}

TEST_F(WindowTest, FiftyOpensAndClosesLeaveNothingBehind) {
    // Connections this process holds to the server: the host's, plus the window's while it is open.
    auto own_connections = [&] { return testsupport::own_connections(host_); };
    auto cycle = [&] {
        auto record = std::make_shared<Record>();
        auto window = open_running(record);
        if (!window) return false;
        EXPECT_EQ(own_connections(), 2);
        window->close();
        return true;
    };
    ASSERT_TRUE(cycle());  // the GL driver's one-time set-up happens here
    const size_t threads_before = threads(), fds = entries("/proc/self/fd");
    const XErrorHandler handler = XSetErrorHandler(nullptr);
    XSetErrorHandler(handler);

    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(cycle()) << i;
        ASSERT_TRUE(children(parent_).empty()) << i;
        // The window's connection is closed, and with it all it held on the server.
        ASSERT_EQ(own_connections(), 1) << i;
    }
    EXPECT_EQ(threads(), threads_before);
    EXPECT_EQ(entries("/proc/self/fd"), fds);
    // The X error handlers are the process's own again.
    const XErrorHandler after = XSetErrorHandler(nullptr);
    XSetErrorHandler(after);
    EXPECT_EQ(after, handler);
}

TEST_F(WindowTest, CloseGivesUpOnAWindowThreadThatDoesNotStop) {
    const size_t threads_before = threads();
    auto record = std::make_shared<Record>();
    auto window = open_running(record);
    ASSERT_TRUE(window.has_value()) << window.error();
    {
        std::lock_guard lock(record->mutex);
        record->stall = true;
    }
    ASSERT_TRUE(record->wait([](Record& r) { return r.stalled; }));

    window->close();  // returns although the frame never ends
    EXPECT_FALSE(window->is_open());
    {
        std::lock_guard lock(record->mutex);
        EXPECT_FALSE(record->destroyed);
        record->stall = false;
        record->changed.notify_all();
    }
    // The thread left behind still closes its window once the frame is over.
    EXPECT_TRUE(record->wait([](Record& r) { return r.destroyed; }));
    // Polled: no callback announces these.
    EXPECT_TRUE(eventually([&] { return children(parent_).empty(); }, kPatience));
    EXPECT_TRUE(eventually([&] { return threads() == threads_before; }, kPatience));
}

}  // namespace
