// The built plug-in's editor while nothing of it can be seen, in our CLAP and
// VST3 hosts under an X server: with the host's parent window unmapped, and
// hidden by the host (CLAP gui hide; VST3's view removed). It draws no frame
// then, draws afresh at once when seen again, and closes cleanly while paused.
// The process's CPU in each state is recorded as a test property; the
// figures are in bench/README.md.
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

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

const uint32_t kCutoff = framework::param_hash("fr");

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

size_t differing(const XDesk::Image& a, const XDesk::Image& b) {
    if (a.width != b.width || a.height != b.height) return a.rgb.size() + b.rgb.size();
    size_t n = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) n += a.rgb[i] != b.rgb[i];
    return n;
}

class UnseenEditor : public EditorSession {
protected:
    // Frames drawn and the process's CPU (percent of one core) over a span
    // in which this thread only sleeps.
    struct Span {
        int frames;
        double cpu_percent;
    };
    static Span watch() {
        const int frames = swaps.load();
        const double cpu = cpu_seconds();
        const auto from = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(1500ms);
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - from;
        return {swaps.load() - frames, 100.0 * (cpu_seconds() - cpu) / spent.count()};
    }
    // Until a while passes with no frame: what was under way when the
    // editor went out of sight has ended.
    static bool frames_stop() {
        return eventually([] {
            const int frames = swaps.load();
            std::this_thread::sleep_for(300ms);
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
    // Seen again after a cutoff change made while unseen: frames come, and
    // the picture is the editor's, no longer the one from before.
    void expect_drawn_afresh(const XDesk::Image& before, const std::string& shot) {
        const int frames = swaps.load();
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
    void record(const char* state, const Span& span) {
        RecordProperty(std::string("cpu_percent_") + state, percent_text(span.cpu_percent));
        std::fputs(("cpu " + std::string(state) + ": " + percent_text(span.cpu_percent) + " % of a core, " +
                    std::to_string(span.frames) + " frames\n")
                       .c_str(),
                   stdout);
    }
};

TEST_P(UnseenEditor, DrawsNoFrameWhileUnseenAndDrawsAfreshWhenSeen) {
    ASSERT_NE(open(), 0u);
    uint64_t child = drawn_child();
    ASSERT_NE(child, 0u);
    std::this_thread::sleep_for(500ms);  // the colours' fade-in settles
    XDesk::Image before = screenshot(child, "unseen_before");

    const Span shown = watch();
    EXPECT_GT(shown.frames, 0);
    record("shown", shown);

    // The host unmaps its window, keeping it.
    desk_.set_mapped(parent_, false);
    EXPECT_TRUE(frames_stop());
    const Span unmapped = watch();
    EXPECT_EQ(unmapped.frames, 0);
    record("parent_unmapped", unmapped);
    host_->set_value(kCutoff, 0.0);
    desk_.set_mapped(parent_, true);
    expect_drawn_afresh(before, "unseen_after_map");
    child = drawn_child();
    ASSERT_NE(child, 0u);
    std::this_thread::sleep_for(500ms);
    before = desk_.grab(child);

    // The host hides the editor.
    ASSERT_TRUE(host_->set_shown(false));
    EXPECT_TRUE(frames_stop());
    const Span hidden = watch();
    EXPECT_EQ(hidden.frames, 0);
    record("hidden", hidden);
    host_->set_value(kCutoff, 1.0);
    ASSERT_TRUE(host_->set_shown(true));
    expect_drawn_afresh(before, "unseen_after_show");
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
