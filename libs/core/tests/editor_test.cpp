// The editor host: size answers and measuring, and, under an X server, a real
// window whose frames see synthetic X input through the context, with the
// gestures and the close handshake the host relies on.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/params/params.h"
#include "testing/wait.h"
#include "zorvik/gui/context.h"
#include "zorvik/gui/editor.h"

// Last: the X headers define macros that clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "testing/x_display.h"

using namespace zorvik::gui;
namespace ctx = zorvik::gui::context;
using namespace std::chrono_literals;

namespace {

// ---- size answers without a window ----

TEST(EditorSize, MeasuresTheUiAndAnswersOneLessThanTheStoredSize) {
    struct Case {
        const char* what;
        float host_scale;
        float user_scale;  // 0: the UI sets none
        float width, height;  // NaN: the UI sets no size
        float stored_w, stored_h;
        uint32_t answer_w, answer_h;
    };
    const float none = std::nanf("");
    const Case cases[] = {
        {"500 x 500", 1.0f, 0.0f, 500.0f, 500.0f, 500.0f, 500.0f, 499, 499},
        {"no size", 1.0f, 0.0f, none, none, 1.0f, 1.0f, 0, 0},
        {"scaled and zoomed", 2.0f, 1.5f, 460.0f, 470.0f, 1380.0f, 1410.0f, 1379, 1409},
        {"fractions floor", 1.0f, 0.0f, 300.7f, 200.2f, 300.0f, 200.0f, 299, 199},
        {"NaN size", 1.0f, 0.0f, none, 10.0f, 1.0f, 10.0f, 0, 9},
        // No side beyond the 16384 pixels GL drivers draw.
        {"beyond the largest window", 8.0f, 4.0f, 1e6f, 600.0f, 16384.0f, 16384.0f, 16383, 16383},
        {"infinite size", 1.0f, 0.0f, INFINITY, 20.0f, 16384.0f, 20.0f, 16383, 19},
    };
    for (const Case& c : cases) {
        EditorState state = EditorState::create();
        state.set_host_scale(c.host_scale);
        int built = 0;
        EditorImpl editor = state.open([&, c]() -> FrameFn {
            ++built;
            return [c] {
                if (c.user_scale > 0.0f) ctx::set_user_scale(c.user_scale);
                if (!std::isnan(c.width) || !std::isnan(c.height)) ctx::set_size(c.width, c.height);
                // A measurement reads neutral values.
                EXPECT_EQ(ctx::scale(), 1.0f);
                EXPECT_EQ(ctx::width(), 0.0f);
            };
        });
        EXPECT_EQ(editor.size(), (std::pair<uint32_t, uint32_t>{c.answer_w, c.answer_h})) << c.what;
        EXPECT_EQ(state.size(), (std::pair{c.stored_w, c.stored_h})) << c.what;
        EXPECT_EQ(built, 1) << c.what;
    }
}

TEST(EditorSize, AnOpenEditorAnswersTheStoredSizeWithoutRunningTheUi) {
    EditorState state = EditorState::create();
    int built = 0;
    EditorImpl editor = state.open([&]() -> FrameFn {
        ++built;
        return [] { ctx::set_size(10.0f, 10.0f); };
    });
    state.set_size(640.0f, 480.0f);
    state.set_open(true);
    EXPECT_EQ(editor.size(), (std::pair<uint32_t, uint32_t>{639, 479}));
    EXPECT_EQ(built, 0);
}

TEST(EditorSize, TheHostScaleIsStoredAndAnsweredFalse) {
    EditorState state = EditorState::create();
    EditorImpl editor = state.open([] { return FrameFn([] { ctx::set_size(100.0f, 50.0f); }); });
    EXPECT_FALSE(editor.set_scale_factor(2.0f));
    EXPECT_EQ(state.scale(), 2.0f);
    EXPECT_EQ(editor.size(), (std::pair<uint32_t, uint32_t>{199, 99}));
    // The window system's own factor no longer replaces the host's.
    state.offer_window_scale(1.0f);
    EXPECT_EQ(state.scale(), 2.0f);
}

TEST(EditorSize, HostScalesAreBoundedAndMeaninglessOnesIgnored) {
    struct Case {
        float factor;
        float kept;  // after a first factor of 2
    };
    const Case cases[] = {
        {66.0f, 8.0f}, {1e30f, 8.0f}, {8.0f, 8.0f}, {1.5f, 1.5f}, {0.25f, 0.25f}, {0.01f, 0.25f},
        {std::nanf(""), 2.0f}, {INFINITY, 2.0f}, {-INFINITY, 2.0f}, {0.0f, 2.0f}, {-3.0f, 2.0f},
    };
    for (const Case& c : cases) {
        EditorState state = EditorState::create();
        EditorImpl editor = state.open([] { return FrameFn([] { ctx::set_size(100.0f, 50.0f); }); });
        EXPECT_FALSE(editor.set_scale_factor(2.0f));
        EXPECT_FALSE(editor.set_scale_factor(c.factor));
        EXPECT_EQ(state.scale(), c.kept) << c.factor;
        const auto [w, h] = editor.size();
        EXPECT_EQ(w, uint32_t(100.0f * c.kept) - 1) << c.factor;
        EXPECT_EQ(h, uint32_t(50.0f * c.kept) - 1) << c.factor;

        // The window system's factor is held to the same range.
        EditorState fresh = EditorState::create();
        fresh.offer_window_scale(c.factor);
        EXPECT_EQ(fresh.scale(), c.kept == 2.0f ? 1.0f : c.kept) << c.factor;
    }
}

// ---- a real window ----

using testsupport::threads;
using testsupport::eventually;

// What one frame saw through the context.
struct Seen {
    float mouse_x, mouse_y, mouse_dy, scroll_y, width, height, scale;
    bool left, pressed_left, double_click, hover;
};

// Everything the window thread reports, behind one lock.
struct Log {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Seen> frames;
    std::vector<std::string> host_calls;
    std::vector<std::thread::id> threads;  // of every frame and host call
    int built = 0;
    bool edit = false;   // the frame edits the parameter while set
    bool stall = false;  // the frame waits while set
    bool stalled = false;

    size_t count() {
        std::lock_guard lock(mutex);
        return frames.size();
    }
    std::vector<Seen> since(size_t first) {
        std::lock_guard lock(mutex);
        return {frames.begin() + long(std::min(first, frames.size())), frames.end()};
    }
};

// A host edit context that logs each call with its thread.
struct LoggingHost final : framework::HostEditContext {
    explicit LoggingHost(std::shared_ptr<Log> log) : log(std::move(log)) {}
    void add(std::string call) {
        std::lock_guard lock(log->mutex);
        log->host_calls.push_back(std::move(call));
        log->threads.push_back(std::this_thread::get_id());
    }
    bool request_resize() override {
        add("resize");
        return true;
    }
    void begin_set_parameter(const framework::Param&) override { add("begin"); }
    void set_parameter_normalized(const framework::Param&, float n) override { add("set " + std::to_string(n)); }
    void end_set_parameter(const framework::Param&) override { add("end"); }
    std::shared_ptr<Log> log;
};

class EditorWindow : public ::testing::Test {
protected:
    static constexpr int kParentX = 0, kParentY = 0;

    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        dpy_ = testsupport::open_display();
        ASSERT_NE(dpy_, nullptr);
        XSetWindowAttributes attrs{};
        attrs.override_redirect = True;
        parent_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), kParentX, kParentY, 700, 500, 0, CopyFromParent,
                                InputOutput, CopyFromParent, CWOverrideRedirect, &attrs);
        XMapRaised(dpy_, parent_);
        XSync(dpy_, False);
    }
    void TearDown() override {
        if (!dpy_) return;
        XDestroyWindow(dpy_, parent_);
        XCloseDisplay(dpy_);
    }

    // A UI asking for 300 x 200 at zoom 2, logging what each frame sees.
    EditorImpl editor() {
        return state_.open([log = log_, param = &param_]() -> FrameFn {
            {
                std::lock_guard lock(log->mutex);
                ++log->built;
            }
            return [log, param] {
                ctx::set_size(300.0f, 200.0f);
                ctx::set_user_scale(2.0f);
                Seen s{ctx::mouse_x(), ctx::mouse_y(), ctx::mouse_dy(), ctx::scroll_y(), ctx::width(),
                       ctx::height(), ctx::scale(), ctx::active(Action::MouseLeft),
                       ctx::pressed(Action::MouseLeft), ctx::active(Action::DoubleClick), ctx::active(Action::Hover)};
                std::unique_lock lock(log->mutex);
                log->frames.push_back(s);
                log->threads.push_back(std::this_thread::get_id());
                const bool edit = log->edit;
                if (log->stall) {
                    log->stalled = true;
                    log->changed.notify_all();
                    log->changed.wait(lock, [&] { return !log->stall; });
                }
                lock.unlock();
                if (edit) ctx::edit_param(*param, 0.25f);
            };
        });
    }

    std::unique_ptr<framework::EditorHandle> open(EditorImpl& e) {
        return e.spawn({framework::ParentWindow::Api::X11, parent_, nullptr}, std::make_shared<LoggingHost>(log_));
    }

    std::vector<::Window> children() {
        ::Window root = 0, parent = 0, *list = nullptr;
        unsigned n = 0;
        std::vector<::Window> out;
        if (XQueryTree(dpy_, parent_, &root, &parent, &list, &n)) out.assign(list, list + n);
        if (list) XFree(list);
        return out;
    }

    // Pointer to a point of the parent (its window units are pixels here).
    void move(int x, int y) {
        XTestFakeMotionEvent(dpy_, -1, kParentX + x, kParentY + y, 0);
        XFlush(dpy_);
    }
    void button(unsigned b, bool down) {
        XTestFakeButtonEvent(dpy_, b, down ? True : False, 0);
        XFlush(dpy_);
    }
    void click(unsigned b) {
        button(b, true);
        button(b, false);
    }
    // Waits for a few frames after everything sent so far was handled.
    void settle() {
        XSync(dpy_, False);
        const size_t n = log_->count();
        ASSERT_TRUE(eventually([&] { return log_->count() >= n + 3; }));
    }

    Display* dpy_ = nullptr;
    ::Window parent_ = 0;
    EditorState state_ = EditorState::create();
    std::shared_ptr<Log> log_ = std::make_shared<Log>();
    framework::FloatParam param_{"P", 0.0f, framework::FloatRange::linear(0.0f, 1.0f), {}};
};

TEST_F(EditorWindow, FramesResizeToTheRequestAndInputReachesTheContext) {
    EditorImpl e = editor();
    auto closer = open(e);
    ASSERT_NE(closer, nullptr);
    EXPECT_TRUE(state_.is_open());
    ASSERT_EQ(children().size(), 1u);
    const ::Window child = children()[0];

    // The first frame asks for 300 x 200 at zoom 2: the window and the stored size follow.
    ASSERT_TRUE(eventually([&] { return state_.size() == std::pair{600.0f, 400.0f}; }));
    ASSERT_TRUE(eventually([&] {
        XWindowAttributes a{};
        XGetWindowAttributes(dpy_, child, &a);
        return a.width == 600 && a.height == 400;
    }));
    EXPECT_EQ(e.size(), (std::pair<uint32_t, uint32_t>{599, 399}));
    {
        std::lock_guard lock(log_->mutex);
        EXPECT_EQ(log_->built, 1);
        ASSERT_FALSE(log_->host_calls.empty());
        EXPECT_EQ(log_->host_calls.front(), "resize");
    }

    // Position: window (300, 100) at zoom 2 is (150, 50) in UI units; the canvas is 300 x 200.
    move(300, 100);
    settle();
    Seen last = log_->since(0).back();
    EXPECT_EQ(last.mouse_x, 150.0f);
    EXPECT_EQ(last.mouse_y, 50.0f);
    EXPECT_TRUE(last.hover);
    EXPECT_EQ(last.width, 300.0f);
    EXPECT_EQ(last.height, 200.0f);
    EXPECT_EQ(last.scale, 2.0f);

    // A drag of 40 window units down moves 20 UI units over the frames it spans.
    size_t from = log_->count();
    button(1, true);
    settle();
    for (int y = 110; y <= 140; y += 10) {
        move(300, y);
        settle();
    }
    button(1, false);
    settle();
    float dy = 0.0f;
    int presses = 0;
    for (const Seen& s : log_->since(from)) {
        if (s.left) dy += s.mouse_dy;
        presses += s.pressed_left;
    }
    EXPECT_EQ(dy, 20.0f);
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(log_->since(0).back().left);

    // Two quick presses of one button make a double click; left then right does not.
    from = log_->count();
    click(1);
    click(1);
    settle();
    int doubles = 0;
    for (const Seen& s : log_->since(from)) doubles += s.double_click;
    EXPECT_EQ(doubles, 1);
    std::this_thread::sleep_for(250ms);  // beyond the double-click time
    from = log_->count();
    click(1);
    click(3);
    settle();
    for (const Seen& s : log_->since(from)) EXPECT_FALSE(s.double_click);

    // Wheel: three steps up and one down add up per frame and are gone the frame after.
    from = log_->count();
    for (int i = 0; i < 3; ++i) click(4);
    click(5);
    settle();
    float scrolled = 0.0f;
    for (const Seen& s : log_->since(from)) scrolled += s.scroll_y;
    EXPECT_EQ(scrolled, 2.0f);
    EXPECT_EQ(log_->since(0).back().scroll_y, 0.0f);

    closer.reset();
    EXPECT_FALSE(state_.is_open());
    EXPECT_TRUE(children().empty());
}

TEST_F(EditorWindow, ClosingEndsOpenGesturesAndNoFrameRunsAfterIt) {
    EditorImpl e = editor();
    auto closer = open(e);
    ASSERT_NE(closer, nullptr);
    ASSERT_TRUE(eventually([&] { return log_->count() > 0; }));  // past the first frame's resize
    {
        std::lock_guard lock(log_->mutex);
        log_->edit = true;
    }
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(log_->mutex);
        return log_->host_calls.size() >= 3;  // resize, begin, set
    }));
    closer.reset();
    EXPECT_TRUE(state_.inner().closed_seen.load());
    const size_t frames = log_->count();
    std::lock_guard lock(log_->mutex);
    EXPECT_EQ(log_->host_calls,
              (std::vector<std::string>{"resize", "begin", "set " + std::to_string(0.25f), "end"}));
    // Every frame and host call came from the one window thread.
    for (std::thread::id t : log_->threads) {
        EXPECT_EQ(t, log_->threads.front());
        EXPECT_NE(t, std::this_thread::get_id());
    }
    EXPECT_EQ(log_->frames.size(), frames);
}

TEST_F(EditorWindow, ReopeningStartsFromTheStoredSizeWithANewFrameFunction) {
    EditorImpl e = editor();
    for (int round = 1; round <= 2; ++round) {
        const size_t before = log_->count();  // frames of the earlier round
        auto closer = open(e);
        ASSERT_NE(closer, nullptr);
        const ::Window child = children().at(0);
        XWindowAttributes a{};
        XGetWindowAttributes(dpy_, child, &a);
        // The first window opens at the default 500 x 500, the second at what the first stored.
        EXPECT_EQ(a.width, round == 1 ? 500 : 600) << round;
        ASSERT_TRUE(eventually([&] { return log_->count() > before; }));
        closer.reset();
        std::lock_guard lock(log_->mutex);
        EXPECT_EQ(log_->built, round);
    }
}

TEST_F(EditorWindow, CloseDoesNotWaitForeverOnAStalledFrame) {
    const size_t threads_before = threads();
    EditorImpl e = editor();
    auto closer = open(e);
    ASSERT_NE(closer, nullptr);
    {
        std::unique_lock lock(log_->mutex);
        log_->stall = true;
        ASSERT_TRUE(log_->changed.wait_for(lock, 10s, [&] { return log_->stalled; }));
    }
    closer.reset();  // returns although the frame never ends
    EXPECT_FALSE(state_.is_open());
    {
        std::lock_guard lock(log_->mutex);
        log_->stall = false;
        log_->changed.notify_all();
    }
    // The thread left behind closes its window and ends once the frame is over.
    EXPECT_TRUE(eventually([&] { return children().empty(); }));
    EXPECT_TRUE(eventually([&] { return threads() == threads_before; }));
}

TEST_F(EditorWindow, AParentThatIsNoWindowFailsTheOpen) {
    EditorImpl e = editor();
    const ::Window gone = XCreateSimpleWindow(dpy_, parent_, 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(dpy_, gone);
    XSync(dpy_, False);
    EXPECT_EQ(e.spawn({framework::ParentWindow::Api::X11, gone, nullptr}, std::make_shared<LoggingHost>(log_)),
              nullptr);
    EXPECT_EQ(e.spawn({framework::ParentWindow::Api::Cocoa, 0, nullptr}, std::make_shared<LoggingHost>(log_)),
              nullptr);
    EXPECT_FALSE(state_.is_open());
    EXPECT_EQ(log_->count(), 0u);
}

}  // namespace
