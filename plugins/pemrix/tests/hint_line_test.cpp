// Clicks on the hint line: the support message stores its preference and
// opens the support page, the update notice opens the download page, and
// nothing else reacts. The whole program keeps its preferences in a private
// data directory and hands addresses to a recording opener.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ui/tooltip.h"
#include "spawn_recorder.h"
#include "widget_frames.h"
#include "zorvik/gui/text.h"
#include "zorvik/util/config.h"

using namespace widget_test;
using namespace pemrix::ui;

namespace {

struct PrivateData {
    std::filesystem::path dir;
    PrivateData() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pemrix-hint-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    }
    ~PrivateData() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};
PrivateData g_data;

std::filesystem::path pemrix_prefs() { return g_data.dir / "zorvik" / "pemrix" / "config.json"; }

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using spawn_test::wait_for;
constexpr auto record_spawn = &spawn_test::record<true>;

Tooltip of(Tooltip::Kind kind) {
    Tooltip t;
    t.kind = kind;
    return t;
}

struct HintLine : ::testing::Test, Frames {
    const BrushSolid white{255, 255, 255, 255};
    bool donate = true;
    HintText text;

    HintLine() {
        engine.window_size = {460.0f, 470.0f};
        engine.url_spawn = record_spawn;
    }
    uint8_t step(const Tooltip& t) {
        return frame([&] { hint_line(t, false, white, donate, text); });
    }
    // The drawn text's rectangle: left-aligned at (170, 445), size 9, the block
    // centred vertically on the anchor.
    static zorvik::gui::text::Rect bounds(const Tooltip& t) {
        zorvik::gui::text::TextOptions o;
        o.x = 170.0f;
        o.y = 445.0f;
        o.size = 9.0f;
        o.align_v = 2;
        return zorvik::gui::text::text_measure(Tooltip::render(t, false), o);
    }
    void click() {
        press();
        last_cursor = step(current);
        release();
        step(current);
    }
    Tooltip current;
    uint8_t last_cursor = 0;
};

}  // namespace

TEST_F(HintLine, OnlyAClickOnALinkHintActs) {
    const auto prefs = pemrix_prefs();
    const size_t spawns_before = wait_for(0).size();
    std::filesystem::create_directories(prefs.parent_path());
    std::ofstream(prefs, std::ios::binary) << R"({"user_scale": 1.5})";

    // Beside the support text, or with the pointer outside the window: nothing.
    current = of(Tooltip::Kind::Support);
    const auto r = bounds(current);
    move(r.x1, (r.y0 + r.y1) / 2);
    EXPECT_EQ(step(current), cursor::arrow);
    click();
    move(r.x0 + 1, r.y0 - 0.01f);
    click();
    move(r.x0 + 1, (r.y0 + r.y1) / 2);
    leave();
    click();
    EXPECT_EQ(last_cursor, cursor::arrow);
    // Over a hint that is no link: nothing either.
    current = of(Tooltip::Kind::ModRate);
    move(bounds(current).x0 + 1, 445);
    click();
    EXPECT_EQ(last_cursor, cursor::arrow);
    EXPECT_TRUE(donate);
    EXPECT_EQ(read_file(prefs), R"({"user_scale": 1.5})");

    // Pointing at the support message shows the hand; a click dismisses it for
    // good, keeps the file's other members, and opens the support page.
    current = of(Tooltip::Kind::Support);
    move(r.x0 + 1, r.y1 - 0.01f);
    EXPECT_EQ(step(current), cursor::pointing_hand);
    EXPECT_TRUE(donate) << "pointing is not clicking";
    click();
    EXPECT_EQ(last_cursor, cursor::pointing_hand);
    EXPECT_FALSE(donate);
    EXPECT_EQ(read_file(prefs), "{\n  \"donate_message\": false,\n  \"user_scale\": 1.5\n}");
    EXPECT_EQ(zorvik::config::load_pref<bool>("pemrix.donate_message"), false);

    const auto argvs = wait_for(spawns_before + 1);
    ASSERT_EQ(argvs.size(), spawns_before + 1) << "only the click on the support message opened anything";
    EXPECT_EQ(argvs.back(), (std::vector<std::string>{"xdg-open", "https://zorvik.example/pemrix/support"}));
}

TEST_F(HintLine, UpdateNoticeOpensTheDownloadPageAndStays) {
    const std::string prefs_before = read_file(pemrix_prefs());
    const size_t spawns_before = wait_for(0).size();
    current.kind = Tooltip::Kind::Update;
    current.version = std::make_shared<const std::string>("1.2.0");
    const auto r = bounds(current);
    move((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    click();
    EXPECT_EQ(last_cursor, cursor::pointing_hand);
    EXPECT_TRUE(donate) << "the update notice leaves the support preference alone";
    EXPECT_EQ(read_file(pemrix_prefs()), prefs_before);
    const auto argvs = wait_for(spawns_before + 1);
    ASSERT_EQ(argvs.size(), spawns_before + 1);
    EXPECT_EQ(argvs.back(), (std::vector<std::string>{"xdg-open", "https://zorvik.example/pemrix/download"}));
}
