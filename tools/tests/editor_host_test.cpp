// The built plug-in's editor inside our CLAP and VST3 hosts, under an X
// server: the window in the host's parent, its size, what it draws, pointer
// input turned into parameter gestures on the host's threads, and repeated
// opening and closing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "clap_flush.h"
#include "clap_host.h"
#include "framework/param.h"
#include "testing/private_dir.h"
#include "vst3_host.h"
#include "x_desk.h"

using namespace testhost;
using namespace std::chrono_literals;
namespace vst3 = framework::vst3;

namespace {

// Where the parent window sits on the screen, and its size.
constexpr int kParentX = 0, kParentY = 0;
constexpr unsigned kParentSide = 600;

// The editor's background once its colours settled (Dark scheme: the byte 59,
// shown as linear (59/255)² on the X server's visual), and where it shows.
constexpr uint32_t kBackground = 0x0e0e0e;
constexpr std::pair<int, int> kBackgroundAt{10, 10};
// The extra button, and the mix row of the extra panel it opens (window units).
constexpr std::pair<int, int> kExtraAt{47, 445}, kMixAt{40, 358};

const uint32_t kMixId = framework::param_hash("mix");

// The plug-in and its preferences see a home of their own.
[[maybe_unused]] auto* const home = ::testing::AddGlobalTestEnvironment(new testsupport::PrivateDir("HOME"));

class EditorHost : public ::testing::Test {
protected:
    void SetUp() override {
        // Preferences under the private home, whatever the runner's environment says.
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        if (!desk_.ok()) GTEST_SKIP() << "no X display";
        // Away from the parent, so nothing is hovered.
        desk_.move(kParentX + 1000, kParentY + 900);
        parent_ = desk_.make_parent(kParentX, kParentY, kParentSide, kParentSide);
    }
    void TearDown() override {
        if (parent_) desk_.destroy(parent_);
    }

    // The editor's one child window of the parent, once it has drawn.
    uint64_t drawn_child() {
        const auto kids = desk_.children(parent_);
        if (kids.size() != 1) return 0;
        const uint64_t child = kids[0];
        if (!eventually([&] { return desk_.pixel(child, kBackgroundAt.first, kBackgroundAt.second) == kBackground; }))
            return 0;
        return child;
    }

    // Opens the extra panel and waits for it to slide in.
    void open_extra_panel() {
        desk_.move(kParentX + kExtraAt.first, kParentY + kExtraAt.second);
        desk_.sync();
        std::this_thread::sleep_for(50ms);
        desk_.button(1, true);
        std::this_thread::sleep_for(50ms);
        desk_.button(1, false);
        desk_.sync();
        std::this_thread::sleep_for(500ms);
    }

    // A vertical drag of `dy` window units from (x, y) of the parent, in steps.
    void drag(int x, int y, int dy) {
        desk_.move(kParentX + x, kParentY + y);
        desk_.sync();
        std::this_thread::sleep_for(50ms);
        desk_.button(1, true);
        std::this_thread::sleep_for(50ms);
        for (int step = 1; step <= 4; ++step) {
            desk_.move(kParentX + x, kParentY + y + dy * step / 4);
            std::this_thread::sleep_for(50ms);
        }
        desk_.button(1, false);
        desk_.sync();
    }

    // `cycle` opens the editor, waits for a drawn frame and closes it: after
    // each, no window or X connection is left, and after all no thread or descriptor.
    void expect_fifty_cycles_leave_nothing(const std::function<bool()>& cycle) {
        ASSERT_TRUE(cycle());  // the GL driver's one-time set-up happens here
        const size_t threads_before = threads(), fds = entries("/proc/self/fd");
        for (int i = 0; i < 50; ++i) {
            ASSERT_TRUE(cycle()) << i;
            ASSERT_TRUE(desk_.children(parent_).empty()) << i;
            ASSERT_EQ(desk_.own_connections(), 1) << i;
        }
        EXPECT_EQ(threads(), threads_before);
        EXPECT_EQ(entries("/proc/self/fd"), fds);
    }

    // A parent over the whole screen, so a scaled editor is all on it, with
    // the pointer at its far corner, away from what the checks read.
    void use_screen_parent() {
        desk_.destroy(parent_);
        parent_ = desk_.make_parent(0, 0, kScreenW, kScreenH);
        desk_.move(kScreenW - 1, kScreenH - 1);
    }

    // The background, or nearly: a large window draws few frames a second on
    // the software renderer, so its colours may still be gliding to their palette.
    static bool near_background(std::optional<uint32_t> p) {
        if (!p) return false;
        for (int shift : {0, 8, 16})
            if (std::abs(int((*p >> shift) & 0xff) - int((kBackground >> shift) & 0xff)) > 3) return false;
        return true;
    }

    // The editor's window at host scale `s`: its size and, read back from the
    // screen, the frame's content at its UI positions times s, not black: the
    // background at the top left and the product name's light ink.
    void expect_scaled_frame(float s) {
        const std::pair<int, int> size{int(460.0f * s), int(470.0f * s)};
        uint64_t child = 0;
        const auto at = [&](float x_ui, float y_ui) -> std::optional<uint32_t> {
            const int x = int(x_ui * s), y = int(y_ui * s);
            return x < kScreenW && y < kScreenH ? desk_.pixel(child, x, y) : std::nullopt;
        };
        // The first frame may still be drawn at the size the window opened with.
        ASSERT_TRUE(eventually([&] {
            const auto kids = desk_.children(parent_);
            if (kids.size() != 1) return false;
            child = kids[0];
            return desk_.size_of(child) == size && near_background(at(10, 10));
        })) << "scale " << s << ": size " << testing::PrintToString(desk_.size_of(child)) << ", background "
            << testing::PrintToString(at(10, 10));
        // "pemrix" spans about 30..150 by 42..66 units; every channel of its ink is light.
        int ink = 0, seen = 0;
        for (float y = 42; y < 66; y += 2)
            for (float x = 30; x < 150; x += 2)
                if (const auto p = at(x, y)) {
                    ++seen;
                    ink += ((*p >> 16) & 0xff) > 0x80 && ((*p >> 8) & 0xff) > 0x80 && (*p & 0xff) > 0x80;
                }
        ASSERT_GT(seen, 0) << s;
        EXPECT_GT(ink, seen / 6) << "scale " << s << ": the name's ink";
        if (size.first <= kScreenW && size.second <= kScreenH) {
            EXPECT_TRUE(near_background(at(230, 250))) << s;  // open canvas between the name and the curve
        }
    }

    static constexpr int kScreenW = 1280, kScreenH = 1024;
    XDesk desk_;
    uint64_t parent_ = 0;
};

// Scale factors a host may send, and the size answer each leads to: a factor
// that means nothing (not finite, not positive) is ignored, so the editor stays
// at 460 x 470; a huge one is held at 8, the largest the editor takes
// (460 x 8 = 3680 by 470 x 8 = 3760, answered one less).
struct AbsurdScale {
    double scale;
    uint32_t width, height;
};
const AbsurdScale kAbsurdScales[] = {
    {66.0, 3679, 3759}, {1e30, 3679, 3759}, {HUGE_VAL, 459, 469}, {NAN, 459, 469},
    {0.0, 459, 469},   {-2.0, 459, 469}, {8.0, 3679, 3759},
};

// ---- CLAP ----

class ClapEditor : public EditorHost {
protected:
    static void SetUpTestSuite() { lib_ = new ClapLibrary(PEMRIX_CLAP_PATH); }
    static void TearDownTestSuite() { delete lib_; }
    void SetUp() override {
        EditorHost::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(lib_->ok()) << lib_->error();
        inst_ = std::make_unique<ClapInstance>(*lib_, "zorvik.pemrix");
        ASSERT_TRUE(inst_->ok());
        gui_ = inst_->ext<clap::PluginGui>(clap::kExtGui);
        params_ = inst_->ext<clap::PluginParams>(clap::kExtParams);
        ASSERT_NE(gui_, nullptr);
    }
    void TearDown() override {
        inst_.reset();
        EditorHost::TearDown();
    }

    bool attach() {
        const clap::Window w{clap::kWindowApiX11, {static_cast<unsigned long>(parent_)}};
        return gui_->set_parent(inst_->plugin(), &w);
    }
    void expect_size_answer(uint32_t width, uint32_t height) {
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(gui_->get_size(inst_->plugin(), &w, &h));
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
    }
    // Creates the editor in the parent and waits for its first drawn frame.
    bool open_drawn() { return gui_->create(inst_->plugin(), "x11", false) && attach() && drawn_child() != 0; }
    // Flushes on this (the main) thread until the host has seen a gesture end.
    std::vector<clap::EventParamValue> flush_until_end() { return flush_until_gesture_end(params_, inst_->plugin()); }
    // One gesture on the mix: begin, at least one value, end; answers the last value.
    static double check_gesture(const std::vector<clap::EventParamValue>& events) {
        EXPECT_GE(events.size(), 3u);
        if (events.size() < 3) return NAN;
        EXPECT_EQ(events.front().header.type, clap::kEventParamGestureBegin);
        EXPECT_EQ(events.back().header.type, clap::kEventParamGestureEnd);
        for (size_t i = 1; i + 1 < events.size(); ++i) EXPECT_EQ(events[i].header.type, clap::kEventParamValue) << i;
        for (const auto& e : events) EXPECT_EQ(e.param_id, kMixId);
        return events[events.size() - 2].value;
    }

    static ClapLibrary* lib_;
    std::unique_ptr<ClapInstance> inst_;
    const clap::PluginGui* gui_ = nullptr;
    const clap::PluginParams* params_ = nullptr;
};
ClapLibrary* ClapEditor::lib_ = nullptr;

TEST_F(ClapEditor, OpensInTheParentAtItsSizeAndDrawsTheFrame) {
    const clap::Plugin* p = inst_->plugin();
    ASSERT_TRUE(gui_->create(p, "x11", false));
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui_->get_size(p, &w, &h));
    EXPECT_EQ(w, 459u);
    EXPECT_EQ(h, 469u);
    ASSERT_TRUE(attach());

    const uint64_t child = drawn_child();
    ASSERT_NE(child, 0u);
    EXPECT_EQ(desk_.size_of(child), (std::pair{460, 470}));
    ASSERT_TRUE(gui_->get_size(p, &w, &h));
    EXPECT_EQ(w, 459u);
    EXPECT_EQ(inst_->calls().request_resize, 0);  // the frame asked for the size it has

    gui_->destroy(p);
    EXPECT_TRUE(desk_.children(parent_).empty());
}

TEST_F(ClapEditor, TheHostScaleIsAnsweredFalseAndScalesTheSize) {
    const clap::Plugin* p = inst_->plugin();
    ASSERT_TRUE(gui_->create(p, "x11", false));
    EXPECT_FALSE(gui_->set_scale(p, 2.0));
    expect_size_answer(919, 939);
    gui_->destroy(p);
}

TEST_F(ClapEditor, AtHostScales2And1Point5TheFrameFillsTheScaledWindow) {
    const clap::Plugin* p = inst_->plugin();
    use_screen_parent();
    for (const double s : {2.0, 1.5}) {
        ASSERT_TRUE(gui_->create(p, "x11", false));
        EXPECT_FALSE(gui_->set_scale(p, s));
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(gui_->get_size(p, &w, &h));
        EXPECT_EQ(w, uint32_t(460 * s) - 1);
        EXPECT_EQ(h, uint32_t(470 * s) - 1);
        ASSERT_TRUE(attach());
        expect_scaled_frame(float(s));
        gui_->destroy(p);
    }
}

// A desktop scaled by its resources (Xft.dpi 192, twice the base 96) and a host
// that sends no scale: the editor takes the desktop's factor once, so the
// window grows to twice the canvas and the frame fills it.
TEST_F(ClapEditor, AtADesktopScaleOf2TheFrameFillsTheScaledWindow) {
    struct Resources {
        XDesk& desk;
        ~Resources() { desk.set_resources(""); }
    } restore{desk_};
    desk_.set_resources("Xft.dpi:\t192\n");
    const clap::Plugin* p = inst_->plugin();
    use_screen_parent();
    ASSERT_TRUE(gui_->create(p, "x11", false));
    ASSERT_TRUE(attach());
    expect_scaled_frame(2.0f);
    expect_size_answer(919, 939);
    gui_->destroy(p);
}

TEST_F(ClapEditor, AbsurdHostScalesAreIgnoredOrBoundedAndTheEditorStillOpens) {
    for (const AbsurdScale& c : kAbsurdScales) {
        ClapInstance inst(*lib_, "zorvik.pemrix");
        ASSERT_TRUE(inst.ok());
        const auto* gui = inst.ext<clap::PluginGui>(clap::kExtGui);
        ASSERT_TRUE(gui->create(inst.plugin(), "x11", false));
        EXPECT_FALSE(gui->set_scale(inst.plugin(), c.scale)) << c.scale;
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(gui->get_size(inst.plugin(), &w, &h));
        EXPECT_EQ(w, c.width) << c.scale;
        EXPECT_EQ(h, c.height) << c.scale;
        gui->destroy(inst.plugin());
    }
    // Opened at the largest, the window has the size it answered and draws.
    const clap::Plugin* p = inst_->plugin();
    use_screen_parent();
    ASSERT_TRUE(gui_->create(p, "x11", false));
    gui_->set_scale(p, 66.0);
    ASSERT_TRUE(attach());
    expect_scaled_frame(8.0f);
    expect_size_answer(3679, 3759);
    gui_->destroy(p);
}

TEST_F(ClapEditor, DragsAndDoubleClicksReachTheHostAsGesturesThroughTheMainThreadsFlush) {
    const clap::Plugin* p = inst_->plugin();
    ASSERT_TRUE(open_drawn());

    // 40 units down the mix row take the mix from 1.0 to 0.8.
    open_extra_panel();
    drag(kMixAt.first, kMixAt.second, 40);
    EXPECT_TRUE(eventually([&] { return inst_->calls().request_flush > 0; }));
    const double last = check_gesture(flush_until_end());
    EXPECT_NEAR(last, 0.8, 1e-6);
    double value = 0.0;
    ASSERT_TRUE(params_->get_value(p, kMixId, &value));
    EXPECT_NEAR(value, 0.8, 1e-6);

    // A double click puts the default back, as one more gesture.
    // (Each state held for a frame or two: the editor samples input once a frame.)
    desk_.move(kParentX + kMixAt.first, kParentY + kMixAt.second);
    desk_.sync();
    std::this_thread::sleep_for(50ms);
    for (int i = 0; i < 2; ++i) {
        desk_.button(1, true);
        desk_.sync();
        std::this_thread::sleep_for(35ms);
        desk_.button(1, false);
        desk_.sync();
        std::this_thread::sleep_for(35ms);
    }
    desk_.sync();
    EXPECT_NEAR(check_gesture(flush_until_end()), 1.0, 1e-6);

    // Closing during a gesture ends it.
    const int asked = inst_->calls().request_flush;
    drag(kMixAt.first, kMixAt.second, 20);
    ASSERT_TRUE(eventually([&] { return inst_->calls().request_flush > asked; }));
    gui_->destroy(p);  // well within the frames a gesture stays open
    EventList events;
    params_->flush(p, events.input(), events.output());
    EXPECT_NEAR(check_gesture(events.pushed()), 0.9, 1e-6);
}

TEST_F(ClapEditor, FiftyOpensAndClosesLeaveNothingBehind) {
    const clap::Plugin* p = inst_->plugin();
    auto cycle = [&] {
        const bool drew = open_drawn();
        EXPECT_EQ(desk_.own_connections(), 2);
        gui_->destroy(p);
        return drew;
    };
    expect_fifty_cycles_leave_nothing(cycle);
}

TEST_F(ClapEditor, AParentThatIsGoneFailsTheCallAndTheHostCarriesOn) {
    const clap::Plugin* p = inst_->plugin();
    ASSERT_TRUE(gui_->create(p, "x11", false));
    const uint64_t gone = desk_.make_parent(0, 0, 10, 10);
    desk_.destroy(gone);
    const clap::Window w{clap::kWindowApiX11, {static_cast<unsigned long>(gone)}};
    EXPECT_FALSE(gui_->set_parent(p, &w));
    // The editor still opens in a window that exists.
    ASSERT_TRUE(attach());
    EXPECT_NE(drawn_child(), 0u);
    gui_->destroy(p);
}

// Run by its own CTest entry with Mesa told to offer no more than GL 3.2.
TEST_F(ClapEditor, AnOldGlFailsTheOpenAndTheHostCarriesOn) {
    if (!std::getenv("MESA_GL_VERSION_OVERRIDE")) GTEST_SKIP() << "needs an old GL forced";
    const clap::Plugin* p = inst_->plugin();
    const size_t threads_before = threads();
    ASSERT_TRUE(gui_->create(p, "x11", false));
    EXPECT_FALSE(attach());
    EXPECT_TRUE(desk_.children(parent_).empty());
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui_->get_size(p, &w, &h));  // measured again: no window counts as open
    EXPECT_EQ(w, 459u);
    gui_->destroy(p);
    EXPECT_EQ(threads(), threads_before);

    vst3::IPlugView* view = nullptr;
    {
        Vst3Library vst(PEMRIX_VST3_PATH);
        ASSERT_TRUE(vst.ok());
        Vst3Instance vi(vst);
        ASSERT_TRUE(vi.ok());
        view = vi.controller->createView("editor");
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t(parent_)), vst3::kPlatformTypeX11),
                  vst3::kResultFalse);
        EXPECT_EQ(view->release(), 0u);
    }
    EXPECT_TRUE(desk_.children(parent_).empty());
}

// ---- VST3 ----

class Vst3Editor : public EditorHost {
protected:
    static void SetUpTestSuite() { lib_ = new Vst3Library(PEMRIX_VST3_PATH); }
    static void TearDownTestSuite() { delete lib_; }
    void SetUp() override {
        EditorHost::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(lib_->ok()) << lib_->error();
        inst_ = std::make_unique<Vst3Instance>(*lib_);
        ASSERT_TRUE(inst_->ok());
        ASSERT_EQ(inst_->controller->setComponentHandler(&handler_), vst3::kResultOk);
    }
    void TearDown() override {
        if (inst_) inst_->controller->setComponentHandler(nullptr);
        inst_.reset();
        EditorHost::TearDown();
    }

    // A view in its frame, attached to the parent.
    vst3::IPlugView* open_view() {
        vst3::IPlugView* view = inst_->controller->createView("editor");
        if (view) attach(view);
        return view;
    }
    void close_view(vst3::IPlugView* view) {
        EXPECT_EQ(view->removed(), vst3::kResultOk);
        EXPECT_EQ(view->setFrame(nullptr), vst3::kResultOk);
        EXPECT_EQ(view->release(), 0u);
    }
    // Fires the run loop's timer on this (the UI) thread until a gesture has ended.
    bool tick_until_end() {
        return eventually([&] {
            frame_.tick();
            return !handler_.edits.empty() && handler_.edits.back().first == "end";
        });
    }
    // One gesture on the mix, every call on this thread; answers the last value.
    double check_gesture(size_t from) {
        const auto& e = handler_.edits;
        EXPECT_GE(e.size(), from + 3);
        if (e.size() < from + 3) return NAN;
        EXPECT_EQ(e[from].first, "begin");
        EXPECT_EQ(e.back().first, "end");
        for (size_t i = from + 1; i + 1 < e.size(); ++i) EXPECT_EQ(e[i].first, "perform") << i;
        for (size_t i = from; i < e.size(); ++i) {
            EXPECT_EQ(e[i].second.first, kMixId);
            EXPECT_EQ(handler_.edit_threads[i], std::this_thread::get_id());
        }
        return e[e.size() - 2].second.second;
    }

    // The host's content scale notice, through the interface a host asks the view for.
    static vst3::tresult set_content_scale(vst3::IPlugView* view, float factor) {
        void* scale = nullptr;
        if (view->queryInterface(tuid(published::IPlugViewContentScaleSupport), &scale) != vst3::kResultOk || !scale)
            return vst3::kNoInterface;
        auto* support = static_cast<vst3::IPlugViewContentScaleSupport*>(scale);
        const vst3::tresult result = support->setContentScaleFactor(factor);
        support->release();
        return result;
    }
    static std::pair<int32_t, int32_t> size_of(vst3::IPlugView* view) {
        vst3::ViewRect rect{-1, -1, -1, -1};
        EXPECT_EQ(view->getSize(&rect), vst3::kResultOk);
        return {rect.right - rect.left, rect.bottom - rect.top};
    }
    void attach(vst3::IPlugView* view) {
        EXPECT_EQ(view->setFrame(&frame_), vst3::kResultOk);
        EXPECT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t(parent_)), vst3::kPlatformTypeX11),
                  vst3::kResultOk);
    }

    static Vst3Library* lib_;
    std::unique_ptr<Vst3Instance> inst_;
    ComponentHandler handler_;
    PlugFrame frame_;
};
Vst3Library* Vst3Editor::lib_ = nullptr;

TEST_F(Vst3Editor, AttachesAtItsSizeDrawsAndSendsEditsOnTheRunLoop) {
    vst3::IPlugView* view = inst_->controller->createView("editor");
    ASSERT_NE(view, nullptr);
    vst3::ViewRect rect{};
    ASSERT_EQ(view->getSize(&rect), vst3::kResultOk);
    EXPECT_EQ(rect.right - rect.left, 459);
    EXPECT_EQ(rect.bottom - rect.top, 469);
    // The factor is taken, but the editor does not claim to scale by it.
    EXPECT_EQ(set_content_scale(view, 1.0f), vst3::kResultFalse);
    EXPECT_EQ(view->release(), 0u);

    view = open_view();
    ASSERT_NE(view, nullptr);
    const uint64_t child = drawn_child();
    ASSERT_NE(child, 0u);
    EXPECT_EQ(desk_.size_of(child), (std::pair{460, 470}));

    open_extra_panel();
    drag(kMixAt.first, kMixAt.second, 40);
    ASSERT_TRUE(tick_until_end());
    EXPECT_NEAR(check_gesture(0), 0.8, 1e-6);
    EXPECT_NEAR(inst_->controller->getParamNormalized(kMixId), 0.8, 1e-6);

    // Closing during a gesture ends it; the end reaches the host as the view goes.
    const size_t before = handler_.edits.size();
    drag(kMixAt.first, kMixAt.second, 20);
    ASSERT_TRUE(eventually([&] {
        frame_.tick();
        return handler_.edits.size() > before;
    }));
    close_view(view);
    EXPECT_TRUE(desk_.children(parent_).empty());
    EXPECT_NEAR(check_gesture(before), 0.7, 1e-6);
}

TEST_F(Vst3Editor, AtContentScales2And1Point5TheFrameFillsTheScaledWindow) {
    use_screen_parent();
    for (const float s : {2.0f, 1.5f}) {
        vst3::IPlugView* view = inst_->controller->createView("editor");
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(set_content_scale(view, s), vst3::kResultFalse);
        EXPECT_EQ(size_of(view), (std::pair{int32_t(460 * s) - 1, int32_t(470 * s) - 1}));
        attach(view);
        expect_scaled_frame(s);
        close_view(view);
    }
}

TEST_F(Vst3Editor, AbsurdContentScalesAreIgnoredOrBoundedAndTheViewStillOpens) {
    for (const AbsurdScale& c : kAbsurdScales) {
        Vst3Instance inst(*lib_);
        ASSERT_TRUE(inst.ok());
        vst3::IPlugView* view = inst.controller->createView("editor");
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(set_content_scale(view, float(c.scale)), vst3::kResultFalse) << c.scale;
        EXPECT_EQ(size_of(view), (std::pair{int32_t(c.width), int32_t(c.height)})) << c.scale;
        EXPECT_EQ(view->release(), 0u);
    }
    // Opened at the largest, the window has the size it answered and draws.
    use_screen_parent();
    vst3::IPlugView* view = inst_->controller->createView("editor");
    ASSERT_NE(view, nullptr);
    set_content_scale(view, 66.0f);
    attach(view);
    expect_scaled_frame(8.0f);
    EXPECT_EQ(size_of(view), (std::pair{3679, 3759}));
    close_view(view);
}

TEST_F(Vst3Editor, FiftyAttachesAndRemovalsLeaveNothingBehind) {
    auto cycle = [&] {
        vst3::IPlugView* view = open_view();
        if (!view) return false;
        const bool drew = drawn_child() != 0;
        close_view(view);
        return drew;
    };
    expect_fifty_cycles_leave_nothing(cycle);
}

}  // namespace
