// An open context menu drawn on Mesa's software renderer over a grey editor,
// read back. With PEMRIX_SCENE_DIR set, the frame is also written there as
// menu_open.ppm for a look.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "egl_context.h"
#include "params.h"
#include "ui/menu.h"
#include "widget_frames.h"
#include "zorvik/gui/geom.h"
#include "zorvik/gui/text.h"

using namespace widget_test;
using namespace pemrix::ui;

namespace {

constexpr int kWidth = 460, kHeight = 470;
const BrushSolid white{255, 255, 255, 255};
const BrushSolid black{0, 0, 0, 255};
const BrushSolid grey{160, 160, 160, 255};

using Pixels = std::vector<std::array<std::uint8_t, 4>>;

void write_ppm(const Pixels& pixels, const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    for (const auto& p : pixels) out.write(reinterpret_cast<const char*>(p.data()), 3);
}

struct MenuScene : ::testing::Test {
    tessaline::testing::EglContext egl{kWidth, kHeight};
    tessaline::opengl::OpenGl renderer{egl.loader(), false};
    Frames input{&renderer};
    ContextMenuState menu;
    bool anchor_hovered = false;
    Pixels pixels;
    static constexpr float x = 362.0f, y = 85.0f;  // the filter type menu

    void SetUp() override {
        ASSERT_EQ(egl.error(), "");
        input.engine.window_size = {float(kWidth), float(kHeight)};
    }
    // One frame of the editor's grey canvas with the menu over it, read back.
    void render() {
        egl.clear_color(0, 0, 0, 1);
        renderer.begin_pass(kWidth, kHeight);
        input.frame([&] {
            zorvik::gui::geom::rect_fill(grey, 230, 235, 230, 235, 0);
            menu.draw({white, black, menus::filter_type_items, MenuSelect{nullptr, [](void*, size_t) {}}, x, y,
                       anchor_hovered});
        });
        renderer.end_pass();
        pixels = egl.read_pixels();
    }
    int red(float px, float py) const { return pixels[size_t(int(py) * kWidth + int(px))][0]; }
};

}  // namespace

// Fully open with the mouse on "peak": the canvas is dimmed, every label is
// drawn at its row, and only the hovered item has its corner marks, the
// upper-left one a quarter arc of radius 4 about (x, y_i - 10) through the
// point 45 degrees left of straight up.
TEST_F(MenuScene, OpenMenuDimsTheEditorAndMarksTheHoveredItem) {
    render();
    const int undimmed = red(20, 20);
    EXPECT_EQ(red(x + 10, y + 20 * 11 - 4), undimmed) << "closed: nothing drawn";

    anchor_hovered = true;
    input.move(x + 10, 40);
    input.press(MouseButton::Middle);
    render();
    anchor_hovered = false;
    const float peak_y = y + 20 * 11;  // last baseline of item 11 once open
    input.move(x + 10, peak_y - 4);
    for (int i = 0; i < 25; ++i) render();
    ASSERT_GT(menu.amount, 0.999f);
    ASSERT_GT(menu.hover[11], 0.99f);
    if (const char* dir = std::getenv("PEMRIX_SCENE_DIR")) write_ppm(pixels, std::filesystem::path(dir) / "menu_open.ppm");

    EXPECT_LT(red(20, 20), undimmed - 20) << "the backdrop dims the editor";
    EXPECT_GT(red(20, 20), 0) << "but does not hide it";

    zorvik::gui::text::TextOptions o;
    o.x = x;
    o.size = 13;
    o.align_v = 4;
    for (size_t i = 0; i < menus::filter_type_items.size(); ++i) {
        o.y = y + 20.0f * float(i);
        const auto r = zorvik::gui::text::text_measure(menus::filter_type_items[i], o);
        int bright = 0;
        for (int py = int(r.y0); py < int(r.y1); ++py)
            for (int px = int(r.x0); px < int(r.x1); ++px) bright = std::max(bright, red(float(px), float(py)));
        EXPECT_GT(bright, 240) << "label " << i << " in full white";
    }

    const float d = 4.0f / std::sqrt(2.0f);
    const auto mark = [&](size_t i) { return red(x - d, y + 20.0f * float(i) - 10.0f - d); };
    EXPECT_GT(mark(11), 200) << "the hovered item's corner mark";
    EXPECT_LT(mark(10), undimmed) << "no mark on its neighbour";
}
