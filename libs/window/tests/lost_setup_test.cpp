// The X connection breaks right after each synchronous step of a window's
// set-up: the open fails with the lost-connection message, and the host, its
// own connection and later windows carry on with nothing left behind.
#include "zorvik/window/window.h"

#include "setup_faults.h"
#include "testing/wait.h"

// GoogleTest before the X headers, whose macros (None, Bool) clash with it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "testing/x_clients.h"
#include "testing/x_display.h"

namespace zw = zorvik::window;
namespace faults = zorvik::window::setup_faults;
using testsupport::entries;
using testsupport::threads;
using namespace std::chrono_literals;

namespace {

constexpr auto kPatience = 20s;

struct Counts {
    std::atomic<int> frames{0};
};

class Counting : public zw::WindowHandler {
public:
    explicit Counting(std::shared_ptr<Counts> counts) : counts_(std::move(counts)) {}
    void on_frame(zw::Window& window) override {
        if (window.make_current()) {
            window.swap_buffers();
            window.make_not_current();
        }
        ++counts_->frames;
    }
    zw::EventStatus on_event(zw::Window&, const zw::Event&) override { return zw::EventStatus::Handled; }

private:
    std::shared_ptr<Counts> counts_;
};

zw::BuildHandler counting(std::shared_ptr<Counts> counts) {
    return [counts](zw::Window&) { return std::make_unique<Counting>(counts); };
}

bool host_lost = false;
void note_host_lost(Display*, void*) { host_lost = true; }

struct Named {
    faults::Step step;
    const char* name;
};
// Names the case in failures instead of its bytes.
void PrintTo(const Named& named, std::ostream* out) { *out << named.name; }
constexpr Named kSteps[] = {
    {faults::Step::OpenDisplay, "OpenDisplay"},
    {faults::Step::ParentGeometry, "ParentGeometry"},
    {faults::Step::GlxVersion, "GlxVersion"},
    {faults::Step::GlxExtensions, "GlxExtensions"},
    {faults::Step::FramebufferConfig, "FramebufferConfig"},
    {faults::Step::Context, "Context"},
    {faults::Step::ChildWindow, "ChildWindow"},
    {faults::Step::GlxWindow, "GlxWindow"},
    {faults::Step::MakeCurrent, "MakeCurrent"},
    {faults::Step::SwapInterval, "SwapInterval"},
    {faults::Step::Keymap, "Keymap"},
};
static_assert(std::size(kSteps) == size_t(faults::kSteps), "every step is cut once");

// A host's side of the display: its own connection, which must survive, and a parent window.
class LostDuringSetup : public ::testing::TestWithParam<Named> {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        host_ = testsupport::open_display();
        ASSERT_NE(host_, nullptr);
        XSetIOErrorExitHandler(host_, note_host_lost, nullptr);
        XSetWindowAttributes attrs{};
        attrs.override_redirect = True;
        parent_ = XCreateWindow(host_, DefaultRootWindow(host_), 0, 0, 320, 320, 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWOverrideRedirect, &attrs);
        XMapWindow(host_, parent_);
        XSync(host_, False);
    }
    void TearDown() override {
        faults::cut_after(std::nullopt);
        if (!host_) return;
        if (!host_lost) {
            XDestroyWindow(host_, parent_);
            XCloseDisplay(host_);
        }
    }

    // Opens a window and waits for its first frame; false when either fails.
    bool open_and_draw() {
        auto counts = std::make_shared<Counts>();
        auto window = zw::open_child(parent_, {}, counting(counts));
        if (!window) {
            ADD_FAILURE() << window.error();
            return false;
        }
        const bool drew = testsupport::eventually([&] { return counts->frames.load() > 0; }, kPatience);
        window->close();
        return drew;
    }

    // Connections this process holds to the server, seen from the server.
    int own_connections() { return testsupport::own_connections(host_); }

    int children() {
        ::Window root = 0, parent = 0, *list = nullptr;
        unsigned n = 0;
        if (!XQueryTree(host_, parent_, &root, &parent, &list, &n)) return -1;
        if (list) XFree(list);
        return int(n);
    }

    Display* host_ = nullptr;
    ::Window parent_ = 0;
};

TEST_P(LostDuringSetup, FailsTheOpenAndLeavesTheHostAsItWas) {
    // The GL driver's one-time set-up and its threads come with the first window.
    ASSERT_TRUE(open_and_draw());
    const size_t threads_before = threads(), fds_before = entries("/proc/self/fd");
    const XErrorHandler handler_before = XSetErrorHandler(nullptr);
    XSetErrorHandler(handler_before);

    faults::cut_after(GetParam().step);
    auto counts = std::make_shared<Counts>();
    auto window = zw::open_child(parent_, {}, counting(counts));
    ASSERT_FALSE(window.has_value()) << "the open did not notice the connection it lost";
    EXPECT_EQ(window.error(), "cannot open the editor window: the connection to the X server was lost");
    EXPECT_EQ(counts->frames.load(), 0);

    // Nothing of the failed window is left in this process or on the server.
    EXPECT_EQ(threads(), threads_before);
    EXPECT_EQ(entries("/proc/self/fd"), fds_before);
    const XErrorHandler handler_after = XSetErrorHandler(nullptr);
    XSetErrorHandler(handler_after);
    EXPECT_EQ(handler_after, handler_before);
    EXPECT_TRUE(testsupport::eventually([&] { return own_connections() == 1; }, kPatience));
    EXPECT_EQ(children(), 0);
    EXPECT_FALSE(host_lost);

    // The server is still there for the host, and the next window opens and draws.
    EXPECT_TRUE(open_and_draw());
    EXPECT_FALSE(host_lost);
}

INSTANTIATE_TEST_SUITE_P(EveryStep, LostDuringSetup, ::testing::ValuesIn(kSteps),
                         [](const ::testing::TestParamInfo<Named>& info) { return std::string(info.param.name); });

}  // namespace
