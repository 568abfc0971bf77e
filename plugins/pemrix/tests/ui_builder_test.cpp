// The editor's builder reading its preferences, and the ui panel writing them,
// with the preferences in a private data directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "plug.h"
#include "testing/private_dir.h"
#include "ui/state.h"
#include "widget_frames.h"

using namespace pemrix;
using namespace pemrix::ui;

namespace {

// The data directory is fixed at its first use: set before any test.
[[maybe_unused]] auto* const data = ::testing::AddGlobalTestEnvironment(new testsupport::PrivateDir("XDG_DATA_HOME"));

std::filesystem::path prefs_file() {
    return std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "zorvik" / "pemrix" / "config.json";
}

void write_prefs(const std::string& json) {
    std::filesystem::create_directories(prefs_file().parent_path());
    std::ofstream(prefs_file(), std::ios::binary) << json;
}
std::optional<std::string> read_prefs() {
    std::ifstream in(prefs_file(), std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Built inside a size measurement, as the editor host measures a closed editor.
TEST(UiBuilder, ReadsTheFivePreferencesWithTheirDefaults) {
    struct Case {
        const char* file;  // null: no file
        float zoom;
        UiStyle style;
        GainRange range;
        bool guides, donate;
    };
    const Case cases[] = {
        {nullptr, 1.0f, UiStyle::Dark, GainRange::Medium, false, true},
        {R"({"user_scale": 2, "ui_style": "Simple", "gain_scale": "Small", "show_guides": true, "donate_message": false})",
         2.0f, UiStyle::Simple, GainRange::Small, true, false},
        {R"({"user_scale": 1.25, "ui_style": "Light", "gain_scale": "Large"})", 1.25f, UiStyle::Light,
         GainRange::Large, false, true},
        // Wrong case, wrong types: the defaults.
        {R"({"user_scale": "2", "ui_style": "dark", "gain_scale": 2, "show_guides": "true", "donate_message": 0})",
         1.0f, UiStyle::Dark, GainRange::Medium, false, true},
        // The zoom stays in the editor's range; a value that is not finite reads 1.
        {R"({"user_scale": 0})", 0.5f, UiStyle::Dark, GainRange::Medium, false, true},
        {R"({"user_scale": -3})", 0.5f, UiStyle::Dark, GainRange::Medium, false, true},
        {R"({"user_scale": 100})", 4.0f, UiStyle::Dark, GainRange::Medium, false, true},
        {R"({"user_scale": 1e999})", 1.0f, UiStyle::Dark, GainRange::Medium, false, true},
        {R"({"user_scale": null})", 1.0f, UiStyle::Dark, GainRange::Medium, false, true},
        {"not json", 1.0f, UiStyle::Dark, GainRange::Medium, false, true},
    };
    auto shared = std::make_shared<PlugShared>();
    for (const Case& c : cases) {
        std::filesystem::remove(prefs_file());
        if (c.file) write_prefs(c.file);
        zorvik::gui::context::MeasureCells cells;
        zorvik::gui::context::State measure{zorvik::gui::context::Measure{&cells}};
        zorvik::gui::context::Scope scope(measure);
        const auto state = build(shared);
        EXPECT_EQ(cells.scale, c.zoom) << (c.file ? c.file : "no file");
        EXPECT_EQ(state->ui_style, c.style) << (c.file ? c.file : "no file");
        EXPECT_EQ(state->gain_range, c.range) << (c.file ? c.file : "no file");
        EXPECT_EQ(state->show_guides, c.guides) << (c.file ? c.file : "no file");
        EXPECT_EQ(state->donate_message, c.donate) << (c.file ? c.file : "no file");
        // Every opening starts closed and at rest, the axis at 0.75 whatever the range.
        EXPECT_FALSE(state->mod_panel_open || state->extra_panel_open || state->ui_panel_open || state->menu_open);
        EXPECT_EQ(state->panel_mod + state->panel_extra + state->panel_ui, 0.0f);
        EXPECT_EQ(state->gain.scale, 0.75f);
        // The frame asks for the canvas.
        frame(*state);
        EXPECT_EQ(cells.width, 460.0f);
        EXPECT_EQ(cells.height, 470.0f);
    }
    std::filesystem::remove(prefs_file());
}

// A drag on the style row calls its setter every frame; the file is written
// when the choice changes, not while the drag stays on one choice.
TEST(UiBuilder, TheUiPanelWritesAPreferenceOnlyWhenItsChoiceChanges) {
    using namespace widget_test;
    std::filesystem::remove(prefs_file());
    Plug plug;  // initialises the support services the hint line asks
    Frames f;
    f.engine.window_size = {460.0f, 470.0f};
    std::shared_ptr<UiState> state;
    f.frame([&] { state = build(plug.shared()); });
    state->ui_panel_open = true;
    for (int i = 0; i < 30; ++i) f.frame([&] { frame(*state); });  // the panel slides fully in

    // The style row is row 1: y = 438 − 20; its index moves 0.01 per unit (m = 2).
    const float x = 40.0f, y = 418.0f;
    f.move(x, y);
    f.frame([&] { frame(*state); });
    f.press();
    f.frame([&] { frame(*state); });
    auto drag_to = [&](float dy) {
        f.after(20ms);
        f.move(x, y - dy);
        f.frame([&] { frame(*state); });
        f.frame([&] { frame(*state); });
    };
    drag_to(60.0f);  // round(0.6) = 1: Light
    EXPECT_EQ(state->ui_style, UiStyle::Light);
    EXPECT_EQ(read_prefs(), "{\n  \"ui_style\": \"Light\"\n}");
    std::filesystem::remove(prefs_file());
    for (float dy : {70.0f, 80.0f, 140.0f, 100.0f}) drag_to(dy);  // still Light (round(0.7 … 1.4) = 1)
    EXPECT_FALSE(read_prefs().has_value()) << *read_prefs();
    drag_to(150.0f);  // round(1.5) = 2: Simple
    EXPECT_EQ(state->ui_style, UiStyle::Simple);
    EXPECT_EQ(read_prefs(), "{\n  \"ui_style\": \"Simple\"\n}");
    f.release();
    f.frame([&] { frame(*state); });
}
