// The editor's texts stay in their places, drawn on Mesa's software renderer
// at zoom 1 and 2 and read back: every hint ends left of the resize grip,
// every panel row's title and value end within the row, and an open context
// menu draws none of its items over the rows of its panel. Ink is any pixel
// the white text lights on the black canvas.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "egl_context.h"
#include "params.h"
#include "ui/editor_handlers.h"
#include "ui/handlers.h"
#include "ui/menu.h"
#include "ui/tooltip.h"
#include "widget_frames.h"
#include "zorvik/gui/imp/widgets/button.h"
#include "zorvik/gui/imp/widgets/value.h"

using namespace widget_test;
using namespace pemrix::ui;
using pemrix::PlugParams;
using zorvik::gui::imp::widgets::ParamHandler;
using zorvik::gui::imp::widgets::ValueLayout;

namespace {

const BrushSolid white{255, 255, 255, 255};
const BrushSolid black{0, 0, 0, 255};

// The canvas at a zoom, one frame at a time, with its ink read back.
class Canvas {
public:
    explicit Canvas(float zoom)
        : zoom_(zoom), egl_(int(460 * zoom), int(470 * zoom)), gl_(egl_.loader(), false), input_(&gl_) {
        input_.engine.window_size = {460 * zoom, 470 * zoom};
        input_.engine.user_scale = input_.engine.user_scale_pending = zoom;
        input_.leave();  // nothing hovered
    }
    const std::string& error() const { return egl_.error(); }

    // Draws `f` on black and answers the mask of lit pixels.
    std::vector<bool> ink(const std::function<void()>& f) {
        egl_.clear_color(0, 0, 0, 1);
        gl_.begin_pass(uint32_t(egl_.width()), uint32_t(egl_.height()));
        input_.frame(f);
        gl_.end_pass();
        const auto pixels = egl_.read_pixels();
        std::vector<bool> lit(pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) lit[i] = pixels[i][0] > 24;
        return lit;
    }
    // The leftmost lit column at or right of UI x `from`, or -1 when there is none.
    int lit_from(const std::vector<bool>& lit, float from) const {
        for (int px = int(from * zoom_); px < egl_.width(); ++px)
            for (int py = 0; py < egl_.height(); ++py)
                if (lit[size_t(py * egl_.width() + px)]) return px;
        return -1;
    }
    // Lit in both masks, as UI x of the first such pixel, or -1.
    float overlap(const std::vector<bool>& a, const std::vector<bool>& b) const {
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] && b[i]) return float(i % size_t(egl_.width())) / zoom_;
        return -1.0f;
    }
    float zoom() const { return zoom_; }

private:
    float zoom_;
    tessaline::testing::EglContext egl_;
    tessaline::opengl::OpenGl gl_;
    Frames input_;
};

class TextFit : public ::testing::TestWithParam<float> {
protected:
    void SetUp() override { ASSERT_EQ(canvas.error(), ""); }
    Canvas canvas{GetParam()};
};

Tooltip hint(Tooltip::Kind kind, uint8_t index = 0, float position = 0.0f) {
    Tooltip t;
    t.kind = kind;
    t.index = index;
    t.position = position;
    return t;
}

// Every hint of the tables: each kind in both views, each payload-carrying
// kind with every variant (and one past the last), every filter-type name,
// an update notice with a long version.
std::vector<Tooltip> every_hint() {
    using K = Tooltip::Kind;
    std::vector<Tooltip> all;
    for (int k = 0; k <= int(K::Resize); ++k) all.push_back(hint(K(k)));
    for (uint8_t i = 0; i <= 7; ++i) all.push_back(hint(K::Distortion, i));
    for (uint8_t i = 0; i <= 7; ++i) all.push_back(hint(K::ModSource, i));
    for (uint8_t i = 0; i <= 5; ++i) all.push_back(hint(K::Channel, i));
    for (uint8_t i = 0; i <= 3; ++i) all.push_back(hint(K::Style, i));
    for (uint8_t i = 0; i <= 3; ++i) all.push_back(hint(K::Range, i));
    for (float p : {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.25f, 2.5f, 2.75f, 3.0f, 3.25f, 3.5f, 3.75f, 3.1f})
        all.push_back(hint(K::FilterType, 0, p));
    Tooltip update = hint(K::Update);
    update.version = std::make_shared<const std::string>("10.20.300-beta");
    all.push_back(update);
    return all;
}

// The frame's panel rows at full width: x = 15, width 85, row n at y = 438 - 20 n.
constexpr float kRowX = 15.0f, kRowWidth = 85.0f;
constexpr float row_y(int n) { return 438.0f - 20.0f * float(n); }

struct Row {
    int n;
    const ParamHandler& handler;
};

// Draws rows of a panel as the frame does, each with a widget of its own.
void draw_rows(std::initializer_list<Row> rows) {
    for (const Row& r : rows) {
        zorvik::gui::imp::widgets::WidgetValueState w;
        w.draw({.layout = ValueLayout::Row,
                .x = kRowX,
                .y = row_y(r.n),
                .width = kRowWidth,
                .brush = white,
                .handler = r.handler,
                .draggable = true,
                .resettable = false,
                .scrollable = true});
    }
}

// The modulation panel by modulator type, and the extra panel.
void draw_mod_panel(const PlugParams& p) {
    const auto type = handle_mod_type(p);
    switch (p.mod_type.index()) {
        case 4:
        case 5: draw_rows({{1, type}, {2, handle_mod_gain(p)}, {3, handle_release(p)}, {4, handle_attack(p)}}); break;
        case 6: draw_rows({{1, type}, {2, handle_mod_gain(p)}}); break;
        default: draw_rows({{1, type}, {2, ParamModulatorFreq(p)}, {3, handle_mod_amount(p)}}); break;
    }
}
void draw_extra_panel(const PlugParams& p) {
    draw_rows({{1, handle_safety(p)}, {2, handle_channel(p)}, {3, handle_quality(p)}, {4, handle_mix(p)}});
}

// A menu fully open at its anchor, the pointer on none of its items.
void draw_open_menu(std::span<const std::string_view> items, float x, float y) {
    ContextMenuState menu;
    menu.amount = 1.0f;
    menu.open = true;
    menu.draw({white, black, items, MenuSelect{nullptr, [](void*, size_t) {}}, x, y, false});
}

}  // namespace

TEST_P(TextFit, EveryHintEndsLeftOfTheResizeGrip) {
    for (const Tooltip& t : every_hint()) {
        for (bool modulation : {false, true}) {
            bool donate = true;
            HintText text;
            const auto lit = canvas.ink([&] { hint_line(t, modulation, white, donate, text); });
            EXPECT_EQ(canvas.lit_from(lit, 425.0f), -1)
                << Tooltip::render(t, modulation) << " (view " << modulation << ") reaches x = 425";
            if (t.kind != Tooltip::Kind::None) {
                EXPECT_NE(canvas.lit_from(lit, 170.0f), -1) << "the hint is drawn";
            }
        }
    }
}

// Each row's parameter over its whole range (every step of the stepped ones),
// the limiter warning's readout at its longest, and the ui panel's choices.
TEST_P(TextFit, EveryRowTextEndsWithinItsRow) {
    PlugParams p;
    struct Case {
        const char* name;
        framework::Param* param;  // stepped through its range, or null
        int steps;
        std::function<void()> draw;
    };
    const uint32_t none = 0;
    const auto discrete = [&](const char* title, std::string_view (*label)(uint32_t), uint32_t count) {
        return [=] {
            for (uint32_t i = 0; i < count; ++i)
                draw_rows({{int(i) + 1, ParamDiscrete([](uint32_t) {}, label, title, i, count)}});
        };
    };
    const std::vector<Case> cases{
        {"mod", &p.mod_type, 6, [&] { draw_rows({{1, handle_mod_type(p)}}); }},
        {"freq free", &p.mod_freq, 8, [&] { draw_rows({{2, ParamModulatorFreq(p)}}); }},
        {"freq synced", &p.mod_sync, 64, [&] { draw_rows({{2, ParamModulatorFreq(p)}}); }},
        {"amt", &p.mod_amount, 8, [&] { draw_rows({{3, handle_mod_amount(p)}}); }},
        {"gain", &p.mod_amount, 8, [&] { draw_rows({{2, handle_mod_gain(p)}}); }},
        {"rel", &p.mod_release, 8, [&] { draw_rows({{3, handle_release(p)}}); }},
        {"atk", &p.mod_attack, 8, [&] { draw_rows({{4, handle_attack(p)}}); }},
        {"limiter", &p.safety, 1, [&] { draw_rows({{1, handle_safety(p)}}); }},
        {"channel", &p.channel, 4, [&] { draw_rows({{2, handle_channel(p)}}); }},
        {"quality", &p.quality, 3, [&] { draw_rows({{3, handle_quality(p)}}); }},
        {"mix", &p.mix, 8, [&] { draw_rows({{4, handle_mix(p)}}); }},
        {"mode", nullptr, none, discrete("mode", [](uint32_t i) -> std::string_view {
             return i == 0 ? "dark" : i == 1 ? "light" : "simple"; }, 3)},
        {"range", nullptr, none, discrete("range", [](uint32_t i) -> std::string_view {
             return i == 0 ? "small" : i == 1 ? "medium" : "large"; }, 3)},
        {"guides", nullptr, none, discrete("guides", [](uint32_t i) -> std::string_view {
             return i == 0 ? "off" : "on"; }, 2)},
        {"limiter warning", nullptr, none, [] {
             zorvik::gui::imp::widgets::WidgetButtonState b;
             b.draw({.kind = zorvik::gui::imp::widgets::ButtonKind::Readout, .x = kRowX, .y = row_y(1),
                     .width = kRowWidth, .label = "-100.0 db", .title = "limiter", .brush = white});
         }},
    };
    for (const Case& c : cases) {
        for (int s = 0; s <= c.steps; ++s) {
            if (c.param) c.param->set_normalized(float(s) / float(c.steps));
            if (c.param == &p.mod_sync && s == 0) continue;  // free running: the other case
            const auto lit = canvas.ink(c.draw);
            EXPECT_EQ(canvas.lit_from(lit, kRowX + kRowWidth), -1)
                << c.name << " at step " << s << " runs past its row";
            EXPECT_EQ(canvas.lit_from(lit, kRowX - 5.0f), canvas.lit_from(lit, 0.0f)) << c.name << " starts in its row";
        }
        if (c.param) c.param->set_normalized(c.param->default_normalized());
    }
}

// The channel menu over the extra panel with each channel chosen, the
// modulator menu over the modulation panel with each modulator type (whose
// rows differ): no item's ink lands on a row's ink.
TEST_P(TextFit, OpenMenusLeaveTheirPanelsRowsUncovered) {
    PlugParams p;
    const auto menu_ink = [&](std::span<const std::string_view> items, float x, float y) {
        return canvas.ink([&] { draw_open_menu(items, x, y); });
    };
    const auto channel_menu = menu_ink(menus::channel_items, 100.0f, 338.0f);
    for (int ch = 0; ch < 5; ++ch) {
        p.channel.set_plain(float(ch));
        const auto rows = canvas.ink([&] { draw_extra_panel(p); });
        EXPECT_EQ(canvas.overlap(rows, channel_menu), -1.0f) << "channel " << ch << ": the menu covers a row";
    }
    const auto modulator_menu = menu_ink(menus::modulator_items, 100.0f, 298.0f);
    for (int type = 0; type < 7; ++type) {
        p.mod_type.set_plain(float(type));
        const auto rows = canvas.ink([&] { draw_mod_panel(p); });
        EXPECT_EQ(canvas.overlap(rows, modulator_menu), -1.0f) << "modulator " << type << ": the menu covers a row";
    }
}

INSTANTIATE_TEST_SUITE_P(Zoom, TextFit, ::testing::Values(1.0f, 2.0f),
                         [](const auto& info) { return "Zoom" + std::to_string(int(info.param)); });

