// The product's editor off-screen, driven as the editor host drives it, at
// zoom 1 and 2 in the dark and the light style: its longest hint ends before
// the resize grip, and with the channel or the modulator menu open what a
// panel row's value changes on screen stays left of the menu's items (x 100),
// inside the row. Each scene is saved as a PNG under the screenshot folder.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "offscreen_editor.h"
#include "ui/state.h"
#include "zorvik/gui/event.h"
#include "zorvik/util/config.h"

namespace {

namespace event = zorvik::gui::event;
using pemrix::ui::UiStyle;
using zorvik::gui::Clock;
using zorvik::gui::MouseButton;
using Pixels = std::vector<std::array<uint8_t, 4>>;

struct Case {
    float zoom;
    UiStyle style;
};

class EditorText : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        pemrix::offscreen::private_preferences(zoom);
        zorvik::config::save_pref(pemrix::ui::pref::ui_style, GetParam().style);
        editor = std::make_unique<pemrix::offscreen::OffscreenEditor>(zoom);
        ASSERT_EQ(editor->error(), "");
        editor->frame();  // the first frame applies the stored zoom
        editor->event(event::CursorEntered{});
        frames(150);  // the colours glide from white on black to the style's
    }

    // Input at UI positions, each seen by a few frames.
    void frames(int n) {
        for (int i = 0; i < n; ++i) editor->frame();
    }
    void move(float x, float y) {
        editor->event(event::CursorMoved{x * zoom, y * zoom, {}});
        frames(3);
    }
    void press(MouseButton b) {
        editor->event(event::ButtonPressed{b, {}, Clock::now(), {}});
        frames(3);
    }
    void release(MouseButton b) {
        editor->event(event::ButtonReleased{b, {}, {}});
        frames(3);
    }
    // The colours, panels and hovers settled; the picture.
    Pixels settled(const std::string& name) {
        frames(40);
        editor->finish();
        Pixels p = editor->pixels();
        save(p, name);
        return p;
    }
    void save(const Pixels& p, const std::string& name) const {
        std::vector<uint8_t> rgb;
        for (const auto& px : p) rgb.insert(rgb.end(), {px[0], px[1], px[2]});
        std::filesystem::create_directories(EDITOR_SCREENSHOT_DIR);
        const std::string file = std::string(EDITOR_SCREENSHOT_DIR) + "/" + name + "_" +
                                 (GetParam().style == UiStyle::Light ? "light" : "dark") + "_zoom" +
                                 std::to_string(int(zoom)) + ".png";
        stbi_write_png(file.c_str(), editor->width(), editor->height(), 3, rgb.data(), editor->width() * 3);
    }
    // UI x of the leftmost pixel that differs between a and b inside the UI
    // rectangle [x0, x1) by [y0, y1), or NAN when none does.
    float first_difference(const Pixels& a, const Pixels& b, float x0, float y0, float x1, float y1) const {
        const int w = editor->width();
        for (int px = int(x0 * zoom); px < int(x1 * zoom); ++px)
            for (int py = int(y0 * zoom); py < int(y1 * zoom); ++py)
                if (a[size_t(py * w + px)] != b[size_t(py * w + px)]) return float(px) / zoom;
        return NAN;
    }

    const float zoom = GetParam().zoom;
    std::unique_ptr<pemrix::offscreen::OffscreenEditor> editor;
};

// The distortion "subtle" gives the longest hint; with the pointer on its
// widget the strip between the text's limit (425) and the grip (430) looks as
// it does under the short support message.
TEST_P(EditorText, TheLongestHintEndsBeforeTheResizeGrip) {
    editor->plug.shared()->params.distortion.set_plain(1.0f);
    move(300, 200);
    const Pixels away = settled("hint_away");
    move(190, 50);
    const Pixels subtle = settled("hint_subtle");
    // The grip's antialiased edge reaches left of x = 429.
    EXPECT_TRUE(std::isnan(first_difference(away, subtle, 425, 430, 428, 460)))
        << "the hint reaches x = " << first_difference(away, subtle, 425, 430, 428, 460);
    EXPECT_FALSE(std::isnan(first_difference(away, subtle, 170, 430, 425, 460))) << "the hint changed";
}

// A middle press on a row opens its menu, the pointer then leaves every item;
// two values of the row's parameter are shown in turn while the menu stays
// open. Where the rows sit (y 346 to 422) they differ only left of x = 100.
TEST_P(EditorText, ARowsValueStaysLeftOfItsOpenMenu) {
    struct Panel {
        const char* name;
        float button_x;  // the button that opens the panel
        float row_y;     // the menu's row
        framework::Param& param;
        float wide, narrow;  // the longest value text, and a short one
    };
    auto& params = editor->plug.shared()->params;
    for (const Panel& panel : {Panel{"channel_menu", 47.5f, 398.0f, params.channel, 0.0f, 3.0f},
                               Panel{"modulator_menu", 127.5f, 418.0f, params.mod_type, 1.0f, 0.0f}}) {
        SCOPED_TRACE(panel.name);
        panel.param.set_plain(panel.wide);
        move(panel.button_x, 445);
        press(MouseButton::Left);
        release(MouseButton::Left);
        move(50, panel.row_y);
        press(MouseButton::Middle);
        move(440, 200);  // beside every item, the button still held
        const Pixels wide = settled(panel.name);
        panel.param.set_plain(panel.narrow);
        const Pixels narrow = settled(std::string(panel.name) + "_short");
        EXPECT_TRUE(std::isnan(first_difference(wide, narrow, 100, 346, 460, 422)))
            << "the row reaches x = " << first_difference(wide, narrow, 100, 346, 460, 422);
        EXPECT_FALSE(std::isnan(first_difference(wide, narrow, 0, 346, 100, 422))) << "the row shows its value";
        release(MouseButton::Middle);
        move(panel.button_x, 445);  // the panel closes again
        press(MouseButton::Left);
        release(MouseButton::Left);
        frames(30);
    }
}

INSTANTIATE_TEST_SUITE_P(Editor, EditorText,
                         ::testing::Values(Case{1.0f, UiStyle::Dark}, Case{2.0f, UiStyle::Dark},
                                           Case{1.0f, UiStyle::Light}, Case{2.0f, UiStyle::Light}),
                         [](const auto& info) {
                             return std::string(info.param.style == UiStyle::Light ? "Light" : "Dark") + "AtZoom" +
                                    std::to_string(int(info.param.zoom));
                         });

}  // namespace
