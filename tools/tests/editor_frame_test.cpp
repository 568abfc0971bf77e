// The product's editor run off-screen in this process as the editor host runs
// it, driven by scripted window events, with the visualizer records the audio
// side would publish written in by the test (or none, as before the first
// processed block), and a host edit context that records every gesture. With
// PEMRIX_SCENE_DIR set, each scene is also written there as a PPM for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_host.h"
#include "offscreen_editor.h"
#include "zorvik/gui/event.h"

namespace {

namespace event = zorvik::gui::event;
using zorvik::gui::Clock;
using zorvik::gui::MouseButton;
using namespace std::chrono_literals;

class EditorFrames {
public:
    // `limiter`: the mean limiter gain published before every frame, with
    // audio carrying signal `age` ago; none: nothing is ever published.
    EditorFrames(std::optional<float> limiter, std::chrono::steady_clock::duration age)
        : limiter_(limiter), age_(age) {}

    const std::string& error() const { return editor_.error(); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            if (limiter_) {
                auto slot = editor_.plug.shared()->visualizer.write();
                slot->limiter_reduction = *limiter_;
                slot->timestamp = std::chrono::steady_clock::now() - age_;
            }
            editor_.frame();
        }
    }
    void move(float x, float y) {
        editor_.event(event::CursorMoved{x, y, {}});
        frames(3);
    }
    void click() {
        editor_.event(event::ButtonPressed{MouseButton::Left, {}, Clock::now(), {}});
        frames(2);
        editor_.event(event::ButtonReleased{MouseButton::Left, {}, {}});
        frames(2);
    }
    void enter() { editor_.event(event::CursorEntered{}); }

    // Whether the host saw a gesture begin on the parameter named `name`.
    bool edited(const std::string& name) const {
        for (const std::string& c : host_->calls)
            if (c == "begin " + name) return true;
        return false;
    }

    // Pixels of a box (UI units at zoom 1, right and bottom exclusive) far
    // from the background, which shows alone at the top right corner.
    int ink(int x0, int y0, int x1, int y1) {
        editor_.finish();
        pixels_ = editor_.pixels();
        const auto at = [&](int x, int y) { return pixels_[size_t(y * editor_.width() + x)]; };
        const auto bg = at(455, 5);
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const auto p = at(x, y);
                int far = 0;
                for (int c = 0; c < 3; ++c) far = std::max(far, std::abs(int(p[size_t(c)]) - int(bg[size_t(c)])));
                n += far > 25;
            }
        return n;
    }
    // The pixels of a box (UI units at zoom 1, right and bottom exclusive).
    std::vector<std::array<uint8_t, 4>> box(int x0, int y0, int x1, int y1) {
        editor_.finish();
        pixels_ = editor_.pixels();
        std::vector<std::array<uint8_t, 4>> out;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) out.push_back(pixels_[size_t(y * editor_.width() + x)]);
        return out;
    }
    void save(const std::string& name) const {
        const char* dir = std::getenv("PEMRIX_SCENE_DIR");
        if (!dir) return;
        if (FILE* f = std::fopen((std::string(dir) + "/" + name + ".ppm").c_str(), "wb")) {
            std::fprintf(f, "P6 %d %d 255\n", editor_.width(), editor_.height());
            for (const auto& p : pixels_) std::fwrite(p.data(), 1, 3, f);
            std::fclose(f);
        }
    }

private:
    std::optional<float> limiter_;
    std::chrono::steady_clock::duration age_;
    std::shared_ptr<FakeHost> host_ = std::make_shared<FakeHost>();
    pemrix::offscreen::OffscreenEditor editor_{1.0f, host_};
    std::vector<std::array<uint8_t, 4>> pixels_;
};

class Editor : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pemrix::offscreen::private_preferences(1.0f); }
};

}  // namespace

// The limiter warning sits in row 1 of the lower-left corner (x 15..100,
// y 408..428), inside the curve's active band. While it is drawn, a click
// on it opens the extra panel and leaves the filter alone; while it is not,
// the corner is the curve's and the same click sets cutoff and resonance.
// Drawn from a 0.42 % reduction (level (1 − g)·48 above 0.2) while audio
// flows; not without reduction, not a second after the audio stopped, and
// not before any block was processed (no record: no reduction).
TEST_F(Editor, LimiterWarningAndTheCurvesCornerShareOneCondition) {
    const struct {
        const char* name;
        std::optional<float> limiter;
        std::chrono::steady_clock::duration age;
        bool warning;
    } cases[] = {
        {"reduction_0_6_percent", 0.994f, 0s, true},
        {"reduction_0_5_percent", 0.995f, 0s, true},
        {"reduction_2_percent", 0.98f, 0s, true},
        {"reduction_0_3_percent", 0.997f, 0s, false},
        {"no_reduction", 1.0f, 0s, false},
        {"reduction_audio_stopped", 0.98f, 1s, false},
        {"no_record_yet", std::nullopt, 0s, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorFrames editor(c.limiter, c.age);
        ASSERT_EQ(editor.error(), "");
        editor.enter();
        editor.move(60.0f, 415.0f);
        editor.frames(30);  // the colours settle
        const int warning = editor.ink(15, 410, 100, 427);
        editor.save(std::string("limiter_") + c.name);
        EXPECT_EQ(warning > 20, c.warning) << warning << " pixels of ink in the warning's row";
        // Rows 3 and 4 of a panel (quality and mix of the extra panel) are empty.
        EXPECT_EQ(editor.ink(10, 350, 100, 388), 0);

        editor.click();
        editor.frames(20);  // the panel slides in
        const int rows = editor.ink(10, 350, 100, 388);
        editor.save(std::string("limiter_") + c.name + "_clicked");
        EXPECT_EQ(rows > 50, c.warning) << rows << " pixels of ink in the panel's rows 3 and 4";
        EXPECT_EQ(editor.edited("Cutoff"), !c.warning);
        EXPECT_EQ(editor.edited("Resonance"), !c.warning);
    }
}

// The hint line under a hovered limiter warning explains the warning whenever
// it is drawn, also for a small reduction (0.6 %) that draws it faintly: the
// hint strip then reads exactly as it does for a large reduction, and not as
// it does with no warning at all.
TEST_F(Editor, AHoveredLimiterWarningExplainsItselfWheneverItIsDrawn) {
    const auto hint_strip = [](std::optional<float> limiter) {
        EditorFrames editor(limiter, 0s);
        EXPECT_EQ(editor.error(), "");
        editor.enter();
        editor.move(60.0f, 415.0f);
        editor.frames(30);
        return editor.box(10, 432, 425, 462);
    };
    const auto small = hint_strip(0.994f);
    const auto large = hint_strip(0.98f);
    const auto none = hint_strip(1.0f);
    EXPECT_TRUE(small == large);
    EXPECT_FALSE(large == none);
}
