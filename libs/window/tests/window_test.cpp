#include "zorvik/window/window.h"

// GoogleTest before the X headers, whose macros (None, Bool) clash with it.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace zw = zorvik::window;
using namespace std::chrono_literals;

namespace {

// Guards every wait so a broken window fails the test instead of hanging it.
constexpr auto kPatience = 20s;

// What the window thread reported, read by the test thread.
struct Record {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<zw::Event> events;
    int frames = 0;
    bool built = false;
    bool callback_before_build = false;
    bool destroyed = false;
    std::thread::id build_thread, frame_thread, event_thread, destroy_thread;
    std::array<uint8_t, 3> pixel{};
    int gl_major = 0, gl_minor = 0, gl_profile = 0;
    std::optional<std::pair<double, double>> resize_to;  // asks the next frame to resize
    std::vector<uint8_t> cursors;                        // asks the next frame to set these

    template <class Pred>
    bool wait(Pred pred) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kPatience, [&] { return pred(*this); });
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
        std::optional<std::pair<double, double>> resize_to;
        std::vector<uint8_t> cursors;
        {
            std::lock_guard lock(record_->mutex);
            resize_to = std::exchange(record_->resize_to, std::nullopt);
            cursors = std::exchange(record_->cursors, {});
        }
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
        record_->frame_thread = std::this_thread::get_id();
        record_->pixel = {rgba[0], rgba[1], rgba[2]};
        record_->gl_major = major;
        record_->gl_minor = minor;
        record_->gl_profile = profile;
        record_->changed.notify_all();
    }
    zw::EventStatus on_event(zw::Window&, const zw::Event& event) override {
        std::lock_guard lock(record_->mutex);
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

size_t entries(const char* dir) {
    size_t n = 0;
    if (DIR* d = opendir(dir)) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// A host's side of the display: its own connection and a mapped parent window.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        host_ = XOpenDisplay(nullptr);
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

    std::vector<::Window> children(::Window of) {
        ::Window root = 0, parent = 0, *list = nullptr;
        unsigned n = 0;
        std::vector<::Window> out;
        if (XQueryTree(host_, of, &root, &parent, &list, &n)) out.assign(list, list + n);
        if (list) XFree(list);
        return out;
    }

    int x_clients() {
        int n = 0;
        XResClient* clients = nullptr;
        XResQueryClients(host_, &n, &clients);
        if (clients) XFree(clients);
        return n;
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
    auto record = std::make_shared<Record>();
    zw::WindowOptions options;
    options.width = 320.0;
    options.height = 240.0;
    auto window = zw::open_child(parent_, options, recording(record));
    ASSERT_TRUE(window.has_value()) << window.error();
    ASSERT_TRUE(window->is_open());
    const ::Window child = window->x11_window();
    ASSERT_NE(child, 0u);

    // open_child returns only once the window exists, inside the parent.
    EXPECT_EQ(children(parent_), std::vector<::Window>{child});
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
    EXPECT_TRUE(children(parent_).empty());
    std::lock_guard lock(record->mutex);
    EXPECT_TRUE(record->destroyed);
    EXPECT_EQ(record->destroy_thread, record->build_thread);
}

TEST_F(WindowTest, ResizesInLogicalUnitsAndReportsIt) {
    auto record = std::make_shared<Record>();
    zw::WindowOptions options;
    options.width = 200.0;
    options.height = 100.0;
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

}  // namespace
