// The editor's own handlers: the modulator rate over its free and synced
// parameters, and the discrete choices of the ui panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ui/editor_handlers.h"
#include "widget_frames.h"

using namespace pemrix;
using ui::ParamDiscrete;
using ui::ParamModulatorFreq;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::string text_of(const zorvik::gui::imp::widgets::ParamHandler& h, float v) {
    return h.get_text(v, [](std::string_view s) { return std::string(s); });
}

struct Discrete : ::testing::Test {
    std::vector<uint32_t> set;
    std::function<void(uint32_t)> setter = [this](uint32_t i) { set.push_back(i); };
    std::function<std::string_view(uint32_t)> label = [](uint32_t i) { return i == 0 ? "a" : i == 1 ? "b" : "c"; };
    ParamDiscrete three{setter, label, "mode", 1, 3};
    ParamDiscrete two{setter, label, "guides", 1, 2};
};

}  // namespace

TEST_F(Discrete, IndexRoundsHalfAwayAndStaysInRange) {
    // index = min(round(x·m), m), negative or NaN products give 0; m = count − 1.
    const std::pair<float, uint32_t> cases[] = {{0.0f, 0}, {0.24f, 0}, {0.25f, 1}, {0.74f, 1}, {0.75f, 2},
                                                {1.0f, 2}, {1.3f, 2},  {-0.4f, 0}, {kNaN, 0}};
    for (const auto& [x, i] : cases) {
        EXPECT_EQ(three.index(x), i) << x;
        three.set_value(x);
        EXPECT_EQ(set.back(), i) << x;
        EXPECT_EQ(text_of(three, x), std::string(1, char('a' + i))) << x;
    }
    EXPECT_EQ(two.index(0.49f), 0u);
    EXPECT_EQ(two.index(0.5f), 1u);
}

TEST_F(Discrete, ValueDragScrollAndNext) {
    EXPECT_FLOAT_EQ(three.get_value(), 0.5f);
    EXPECT_FLOAT_EQ(ParamDiscrete(setter, label, "x", 7, 3).get_value(), 1.0f);
    EXPECT_FLOAT_EQ(two.get_value(), 1.0f);
    EXPECT_EQ(three.reset(), 0.0f);
    EXPECT_FALSE(three.parse_value("b").has_value());
    EXPECT_EQ(three.get_title([](std::string_view s) { return std::string(s); }), "mode");

    // Drag: (v·m + d·0.01)/m, 0.002 when fine, clamped to 0..1.
    EXPECT_FLOAT_EQ(three.drag_value(false, 0.5f, 10.0f), 1.1f / 2.0f);
    EXPECT_FLOAT_EQ(three.drag_value(true, 0.5f, 10.0f), 1.02f / 2.0f);
    EXPECT_FLOAT_EQ(three.drag_value(false, 1.0f, 10.0f), 1.0f);
    EXPECT_FLOAT_EQ(three.drag_value(false, 0.0f, -10.0f), 0.0f);
    EXPECT_FLOAT_EQ(two.drag_value(false, 0.0f, 30.0f), 0.3f);

    // Wheel: one index per call whatever the amount; exactly 0 keeps v; NaN only rounds.
    EXPECT_FLOAT_EQ(three.scroll_value(false, 0.3f, 0.0f), 0.3f);
    EXPECT_FLOAT_EQ(three.scroll_value(true, 0.5f, 3.0f), 1.0f);
    EXPECT_FLOAT_EQ(three.scroll_value(false, 0.5f, -0.2f), 0.0f);
    EXPECT_FLOAT_EQ(three.scroll_value(false, 0.3f, kNaN), 0.5f);
    EXPECT_FLOAT_EQ(two.scroll_value(false, 1.0f, 1.0f), 1.0f);  // "on" scrolled up stays "on"

    // A click steps to the next choice, after the last the first.
    const std::pair<float, float> next3[] = {{0.0f, 0.5f}, {0.5f, 1.0f}, {1.0f, 0.0f}, {-0.5f, 0.5f}};
    for (const auto& [x, y] : next3) EXPECT_FLOAT_EQ(three.next_value(x), y) << x;
    EXPECT_FLOAT_EQ(two.next_value(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(two.next_value(0.0f), 1.0f);
}

struct ModulatorFreq : ::testing::Test {
    PlugParams p;
    ParamModulatorFreq h{p};
    const framework::FloatParam& freq = p.mod_freq;
    float plain(float v) const { return freq.preview_plain(v); }
};

TEST_F(ModulatorFreq, FreeAndSyncedDragAndWheel) {
    EXPECT_FALSE(h.synced());
    EXPECT_FLOAT_EQ(h.drag_value(false, 0.3f, 10.0f), 0.31f);
    EXPECT_FLOAT_EQ(h.drag_value(true, 0.3f, 10.0f), 0.301f);
    EXPECT_FLOAT_EQ(h.drag_value(false, 0.9f, 200.0f), 1.1f);  // not clamped here

    // Free wheel: the rate plus delta·step, snapped to the step, where
    // step = max(0.1·10^n, 0.01) (0.01·10^n fine) and n = trunc(log10(rate)).
    struct Case {
        float rate;
        bool fine;
        float delta, expected;
    };
    const Case cases[] = {
        {2.5f, false, 1.0f, 2.6f},    {2.5f, true, 1.0f, 2.51f},  {25.0f, false, 1.0f, 26.0f},
        {250.0f, false, -2.0f, 230.0f}, {0.05f, false, 1.0f, 0.06f}, {0.5f, false, 1.0f, 0.6f},
        {0.05f, true, 1.0f, 0.06f},   {9.9f, false, 1.0f, 10.0f},  {2.53f, false, 1.0f, 2.6f},
    };
    for (const Case& c : cases) {
        const float got = plain(h.scroll_value(c.fine, freq.preview_normalized(c.rate), c.delta));
        EXPECT_NEAR(got, c.expected, c.expected * 1e-4f) << c.rate << (c.fine ? " fine" : "");
    }

    // Synced: one integer step per call, whatever the amount; drag twice as fast.
    ASSERT_TRUE(p.mod_sync.set_plain(4.0f));
    ASSERT_TRUE(h.synced());
    const float four = 4.0f / 64.0f;
    EXPECT_FLOAT_EQ(h.get_value(), four);
    EXPECT_FLOAT_EQ(h.scroll_value(false, four, 0.3f), 5.0f / 64.0f);
    EXPECT_FLOAT_EQ(h.scroll_value(true, four, -5.0f), 3.0f / 64.0f);
    EXPECT_FLOAT_EQ(h.scroll_value(false, four, kNaN), four);
    EXPECT_FLOAT_EQ(h.drag_value(false, 0.3f, 10.0f), 0.32f);
    EXPECT_FLOAT_EQ(h.drag_value(true, 0.3f, 10.0f), 0.302f);
}

TEST_F(ModulatorFreq, TextFollowsTheSyncStateAndTheTitleIsFreq) {
    EXPECT_EQ(h.get_title([](std::string_view s) { return std::string(s); }), "freq");
    const float n = freq.preview_normalized(2.5f);
    std::string free_text = freq.normalized_to_text(n, true);
    for (char& c : free_text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(text_of(h, n), free_text);
    EXPECT_FLOAT_EQ(h.get_value(), freq.modulated_normalized());

    ASSERT_TRUE(p.mod_sync.set_plain(8.0f));
    // A synced text never shows "free": an index below 1 reads as 1.
    std::string one = p.mod_sync.normalized_to_text(1.0f / 64.0f, true);
    for (char& c : one) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(text_of(h, 0.0f), one);
    std::string eight = p.mod_sync.normalized_to_text(8.0f / 64.0f, true);
    for (char& c : eight) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(text_of(h, 8.0f / 64.0f), eight);
}

// set_value reads the sync gesture from the frame's input: Alt, or the right
// button held now or in the previous frame.
TEST_F(ModulatorFreq, SetValueEditsTheRateTheGestureChooses) {
    using namespace widget_test;
    Frames f;
    auto set = [&](float x) {
        f.frame([&] { h.set_value(x); });
        return f.host->take();
    };
    const std::string freq_name(freq.name()), sync_name(p.mod_sync.name());
    const float x = freq.preview_normalized(4.0f);
    auto calls = set(x);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], "begin " + freq_name);
    EXPECT_EQ(calls[1].rfind("set " + freq_name + " ", 0), 0u) << calls[1];
    EXPECT_EQ(calls[2], "begin " + sync_name);
    EXPECT_EQ(calls[3], "set " + sync_name + " " + std::to_string(0.0f));

    struct Gesture {
        const char* name;
        std::function<void()> before, after;
    };
    const Gesture gestures[] = {
        {"alt", [&] { f.key(zorvik::gui::Key::Alt, zorvik::gui::Action::Alt, true); },
         [&] { f.key(zorvik::gui::Key::Alt, zorvik::gui::Action::Alt, false); }},
        {"right held", [&] { f.press(MouseButton::Right); }, [&] { f.release(MouseButton::Right); }},
        {"right released this frame",
         [&] {
             f.press(MouseButton::Right);
             f.frame([] {});
             f.release(MouseButton::Right);
         },
         [] {}},
    };
    for (const Gesture& g : gestures) {
        g.before();
        // From a value below one sync step the edit is one step; elsewhere its own step.
        std::vector<std::string> got;
        f.frame([&] {
            h.set_value(0.0f);
            h.set_value(10.0f / 64.0f);
        });
        got = f.host->take();
        g.after();
        f.frame([] {});
        f.host->take();
        ASSERT_GE(got.size(), 2u) << g.name;
        // The free rate is not touched ("Modulator Frequency" is a prefix of the synced one's name).
        const std::string free_set = "set " + freq_name + " ";
        for (const auto& c : got) {
            EXPECT_NE(c, "begin " + freq_name) << g.name;
            EXPECT_FALSE(c.starts_with(free_set) && std::isdigit(static_cast<unsigned char>(c[free_set.size()])))
                << g.name << ": " << c;
        }
        EXPECT_NE(std::find(got.begin(), got.end(), "set " + sync_name + " " + std::to_string(1.0f / 64.0f)),
                  got.end())
            << g.name;
        EXPECT_NE(std::find(got.begin(), got.end(), "set " + sync_name + " " + std::to_string(10.0f / 64.0f)),
                  got.end())
            << g.name;
        // Let the gestures end before the next case.
        for (int i = 0; i < 20; ++i) f.frame([] {});
        f.host->take();
    }
}
