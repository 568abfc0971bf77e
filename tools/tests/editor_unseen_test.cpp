// The built plug-in's editor in our CLAP and VST3 hosts under an X server,
// its frames counted at the buffer swap.
//
// Shown with nothing changing, it stops drawing once its animations settle,
// and draws again at once for what changes its picture: the pointer over a
// widget, a host's parameter change, audio reaching the spectrum, an
// exposure, a resize; the picture then is the one it would draw afresh.
//
// Unseen (the host's parent window unmapped, or the editor hidden by the
// host: CLAP gui hide, VST3's view removed), it draws no frame even while
// its parameters change, draws afresh at once when seen again, and closes
// cleanly while paused.
//
// The process's CPU in each state is recorded as a test property; the
// figures are in bench/README.md.
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "editor_session.h"
#include "framework/param.h"

using namespace testhost;
using namespace std::chrono_literals;

// The editor's frames, counted where the GL library sees them: this program
// exports its symbols, so the plug-in's glXSwapBuffers resolves to this one,
// which counts and hands on to the GL library's.
namespace {
std::atomic<int> swaps{0};
}  // namespace

extern "C" [[gnu::visibility("default")]] void glXSwapBuffers(void* display, unsigned long drawable) {
    using Swap = void (*)(void*, unsigned long);
    static const Swap real = [] {
        void* gl = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
        return gl ? reinterpret_cast<Swap>(dlsym(gl, "glXSwapBuffers")) : nullptr;
    }();
    swaps.fetch_add(1);
    if (real) real(display, drawable);
}

namespace {

// The plug-in logs here (read at its first load); a warning names a close
// that had to wait out its bound.
const std::filesystem::path kLog = std::filesystem::temp_directory_path() /
                                   ("pemrix_unseen_" + std::to_string(getpid()) + ".log");
[[maybe_unused]] const bool log_set = setenv("PEMRIX_LOG", kLog.c_str(), 1) == 0;

class RemoveLog : public ::testing::Environment {
    void TearDown() override { std::filesystem::remove(kLog); }
};
[[maybe_unused]] auto* const remove_log = ::testing::AddGlobalTestEnvironment(new RemoveLog);

std::string log_text() {
    std::ifstream in(kLog);
    return {std::istreambuf_iterator<char>(in), {}};
}

[[maybe_unused]] auto* const data_dir = ::testing::AddGlobalTestEnvironment(new PrivateDataDir);

// The editor's background once its colours settled, and where it shows.
constexpr uint32_t kBackground = 0x0e0e0e;
constexpr int kBackgroundX = 10, kBackgroundY = 10;
// The drive value in the top row (window units), and where the hint line
// below the curve names what the pointer is over.
constexpr int kDriveX = 290, kDriveY = 45;
constexpr int kHintTop = 428, kHintBottom = 460;

const uint32_t kCutoff = framework::param_hash("fr");
const uint32_t kResonance = framework::param_hash("re");

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

std::string percent_text(double value) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    return std::string(buf, end);
}

// Pixels that differ between two pictures in rows [top, bottom); pictures of
// different sizes differ everywhere.
size_t differing(const XDesk::Image& a, const XDesk::Image& b, int top = 0, int bottom = 1 << 20) {
    if (a.width != b.width || a.height != b.height) return a.rgb.size() + b.rgb.size();
    size_t n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, a.height); ++y)
        for (int x = 0; x < a.width; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
}

size_t count_of(const XDesk::Image& img, uint32_t colour) { return size_t(std::ranges::count(img.rgb, colour)); }

class EditorFrames : public EditorSession {
protected:
    // Frames drawn and the process's CPU (percent of one core) over 1.5 s in
    // which this thread only sleeps or, when `changing`, moves the resonance
    // every 50 ms as a host's automation does.
    struct Span {
        int frames;
        double cpu_percent;
    };
    Span watch(bool changing) {
        const int frames = swaps.load();
        const double cpu = cpu_seconds();
        const auto from = std::chrono::steady_clock::now();
        for (int i = 0; i < 30; ++i) {
            if (changing) host_->set_value(kResonance, i % 2 ? 0.25 : 0.75);
            std::this_thread::sleep_for(50ms);
        }
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - from;
        return {swaps.load() - frames, 100.0 * (cpu_seconds() - cpu) / spent.count()};
    }
    // Until a while passes with no frame: what was under way has ended.
    bool frames_stop() {
        return eventually([&] {
            const int frames = swaps.load();
            std::this_thread::sleep_for(300ms);
            host_->pump();
            return swaps.load() == frames;
        });
    }
    // The editor's one window, once it shows its settled background.
    uint64_t drawn_child() {
        uint64_t child = 0;
        eventually([&] {
            host_->pump();
            const auto kids = desk_.children(parent_);
            child = kids.size() == 1 ? kids[0] : 0;
            return child && desk_.pixel(child, kBackgroundX, kBackgroundY) == kBackground;
        });
        return child;
    }
    // The picture once frames have stopped, checked to be the one the editor
    // would draw now: an exposure makes it draw in full, which changes nothing.
    XDesk::Image settled(uint64_t child) {
        EXPECT_TRUE(frames_stop());
        const XDesk::Image shown = desk_.grab(child);
        const int frames = swaps.load();
        desk_.expose(child);
        EXPECT_TRUE(eventually([&] { return swaps.load() > frames; })) << "no frame after an exposure";
        EXPECT_TRUE(frames_stop());
        EXPECT_EQ(differing(shown, desk_.grab(child)), 0u) << "the picture shown was out of date";
        return shown;
    }
    void record(const char* state, const Span& span) {
        RecordProperty(std::string("cpu_percent_") + state, percent_text(span.cpu_percent));
        std::fputs(("cpu " + std::string(state) + ": " + percent_text(span.cpu_percent) + " % of a core, " +
                    std::to_string(span.frames) + " frames\n")
                       .c_str(),
                   stdout);
    }
};

class IdleEditor : public EditorFrames {
protected:
    // `act` makes the editor draw again without waiting for anything else;
    // answers the picture once it has settled.
    XDesk::Image after(const std::function<void()>& act) {
        const int frames = swaps.load();
        act();
        EXPECT_TRUE(eventually([&] {
            host_->pump();
            return swaps.load() > frames;
        })) << "no frame";
        return settled(child_);
    }
    uint64_t child_ = 0;
};

TEST_P(IdleEditor, StopsDrawingOnceSettledAndDrawsAgainForWhatChangesItsPicture) {
    ASSERT_NE(open(), 0u);
    child_ = drawn_child();
    ASSERT_NE(child_, 0u);
    const XDesk::Image start = settled(child_);
    screenshot(child_, "idle_settled");
    const Span idle = watch(false);
    EXPECT_EQ(idle.frames, 0);
    record("shown_idle", idle);

    {
        SCOPED_TRACE("the pointer over the drive value and away");
        XDesk::Image img = after([&] { place(kDriveX, kDriveY); });
        screenshot(child_, "idle_hover");
        EXPECT_GT(differing(start, img, kHintTop, kHintBottom), 100u);  // the hint names drive
        img = after([&] {
            desk_.move(1200, 1000);
            desk_.sync();
        });
        EXPECT_EQ(differing(start, img), 0u);
    }
    XDesk::Image before = start;
    {
        SCOPED_TRACE("the host's parameter change");
        const XDesk::Image img = after([&] { host_->set_value(kCutoff, 0.0); });
        screenshot(child_, "idle_cutoff");
        EXPECT_GT(differing(before, img, 0, kHintTop), 1000u);  // the curve falls
        before = img;
    }
    {
        SCOPED_TRACE("audio reaching the spectrum");
        // 0.2 s of white noise at -12 dBFS, in blocks as the host's audio thread sends them.
        uint32_t seed = 1;
        std::vector<float> left(480), right(480);
        float* channels[2] = {left.data(), right.data()};
        const int frames = swaps.load();
        for (int block = 0; block < 20; ++block) {
            for (size_t i = 0; i < left.size(); ++i) {
                seed = seed * 1664525u + 1013904223u;
                left[i] = right[i] = 0.25f * (float(seed >> 8) / float(1u << 24) * 2.0f - 1.0f);
            }
            ASSERT_TRUE(host_->process(channels, uint32_t(left.size())));
        }
        EXPECT_TRUE(eventually([&] { return swaps.load() > frames; })) << "no frame";
        XDesk::Image img;
        EXPECT_TRUE(eventually([&] {
            img = desk_.grab(child_);
            return differing(before, img, 0, kHintTop) > 500;
        })) << "no spectrum";
        XDesk::save_png(img, std::string(EDITOR_SCREENSHOT_DIR) + "/idle_spectrum_" +
                                 (GetParam() == Standard::Clap ? "clap" : "vst3") + ".png");
        // Once it has faded out, the picture is the one from before.
        EXPECT_EQ(differing(before, settled(child_)), 0u);
    }
    {
        SCOPED_TRACE("an exposure: a window over the editor goes away");
        const uint64_t over = desk_.make_parent(100, 100, 200, 150);
        ASSERT_NE(over, 0u);
        const int frames = swaps.load();
        desk_.destroy(over);
        EXPECT_TRUE(eventually([&] { return swaps.load() > frames; })) << "no frame";
        const XDesk::Image img = settled(child_);
        EXPECT_EQ(count_of(img, XDesk::kParentColour), 0u);
        EXPECT_EQ(differing(before, img), 0u);
    }
    {
        SCOPED_TRACE("a resize: the host's scale");
        XDesk::Image img = after([&] { host_->set_scale(1.5); });
        EXPECT_TRUE(eventually([&] {
            host_->pump();
            return desk_.size_of(child_) == std::pair{690, 705};
        }));
        img = settled(child_);
        screenshot(child_, "idle_scaled");
        EXPECT_EQ(img.width, 690);
        EXPECT_EQ(count_of(img, XDesk::kParentColour), 0u);  // no part left undrawn
        EXPECT_EQ(img.at(kBackgroundX, kBackgroundY), kBackground);
        img = after([&] { host_->set_scale(1.0); });
        EXPECT_EQ(differing(before, img), 0u);
    }
}

INSTANTIATE_EDITOR_SESSION(IdleEditor);

class UnseenEditor : public EditorFrames {
protected:
    // Seen again through `show` after a cutoff change made while unseen:
    // frames come, and the picture is the editor's, no longer the one from before.
    void expect_drawn_afresh(const std::function<void()>& show, const XDesk::Image& before, const std::string& shot) {
        const int frames = swaps.load();
        show();
        EXPECT_TRUE(eventually([&] { return swaps.load() > frames; }));
        const uint64_t child = drawn_child();
        ASSERT_NE(child, 0u);
        EXPECT_TRUE(eventually([&] {
            const XDesk::Image now = desk_.grab(child);
            return !now.rgb.empty() && now.at(kBackgroundX, kBackgroundY) == kBackground &&
                   differing(before, now) > 1000;
        }));
        screenshot(child, shot);
    }
};

// While unseen, the host's automation goes on: a shown editor would draw.
TEST_P(UnseenEditor, DrawsNoFrameWhileUnseenAndDrawsAfreshWhenSeen) {
    ASSERT_NE(open(), 0u);
    uint64_t child = drawn_child();
    ASSERT_NE(child, 0u);
    const Span shown = watch(true);
    EXPECT_GT(shown.frames, 0);
    record("shown_changing", shown);
    XDesk::Image before = settled(child);
    screenshot(child, "unseen_before");

    // The host unmaps its window, keeping it.
    desk_.set_mapped(parent_, false);
    EXPECT_TRUE(frames_stop());
    const Span unmapped = watch(true);
    EXPECT_EQ(unmapped.frames, 0);
    record("parent_unmapped", unmapped);
    host_->set_value(kCutoff, 0.0);
    expect_drawn_afresh([&] { desk_.set_mapped(parent_, true); }, before, "unseen_after_map");
    child = drawn_child();
    ASSERT_NE(child, 0u);
    before = settled(child);

    // The host hides the editor.
    ASSERT_TRUE(host_->set_shown(false));
    EXPECT_TRUE(frames_stop());
    const Span hidden = watch(true);
    EXPECT_EQ(hidden.frames, 0);
    record("hidden", hidden);
    host_->set_value(kCutoff, 1.0);
    expect_drawn_afresh([&] { ASSERT_TRUE(host_->set_shown(true)); }, before, "unseen_after_show");
}

// Closing a paused editor: the close is answered at once, not after the
// handshake's bound with a warning, and the window goes.
TEST_P(UnseenEditor, ClosesCleanlyWhilePaused) {
    struct Case {
        const char* name;
        std::function<void()> hide;
    };
    const Case cases[] = {
        {"parent unmapped", [&] { desk_.set_mapped(parent_, false); }},
        {"hidden by the host", [&] { host_->set_shown(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(open(), 0u);
        c.hide();
        EXPECT_TRUE(frames_stop());
        const size_t logged = log_text().size();
        host_->close();
        EXPECT_EQ(log_text().substr(logged), "");
        EXPECT_TRUE(desk_.children(parent_).empty());
        desk_.set_mapped(parent_, true);
    }
}

INSTANTIATE_EDITOR_SESSION(UnseenEditor);

}  // namespace
