// One frame of the product's editor: layout, panels, widgets and buttons, in
// drawing order, with the curve, the spectra, the hint line and the context
// menus called at their places.
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <variant>

#include "plug.h"
#include "ui/editor_handlers.h"
#include "ui/handlers.h"
#include "ui/resize.h"
#include "ui/state.h"
#include "ui/tooltip.h"
#include "zorvik/gui/context.h"
#include "zorvik/gui/engine.h"
#include "zorvik/gui/geom.h"
#include "zorvik/gui/text_draw.h"
#include "zorvik/harness/harness.h"
#include "zorvik/util/config.h"

namespace pemrix::ui {
namespace {

namespace context = zorvik::gui::context;
namespace widgets = zorvik::gui::imp::widgets;
using zorvik::gui::Action;
using zorvik::gui::BrushSolid;
using widgets::ButtonKind;
using widgets::ParamHandler;
using widgets::ValueLayout;
using widgets::WidgetButtonResult;

// a + (t − a)·c, closing faster than opening.
void ease_panel(float& a, bool open) {
    const float t = open ? 1.0f : 0.0f;
    // Closing from 1 goes 0.3, 0.09, …; opening from 0 goes 0.4, 0.64, …
    a += (t - a) * (t < a ? 0.7f : 0.4f);
}

// Below 0.2 a panel's rows are not drawn and its widgets are released.
bool shown(float panel) { return panel > 0.2f; }

// The rows of a panel slide in from the left edge and stack upwards from the
// bottom as the panel's animation a grows.
struct PanelRows {
    float x, pitch;
    // At a = 1 the rows sit at x = 15 with a 20-unit pitch (row 1 at y = 418, row 4 at 358); at a
    // = 0 they are at x = −80, off the canvas, with a 10-unit pitch.
    explicit PanelRows(float a) : x(95.0f * std::sqrt(a) - 80.0f), pitch(10.0f * std::sqrt(a) + 10.0f) {}
    float y(int n) const { return 438.0f - static_cast<float>(n) * pitch; }
};

class Widgets {
public:
    Widgets(UiState& ui, const BrushSolid& brush) : ui_(ui), brush_(brush) {}

    void top(Value which, float x, const ParamHandler& h, bool resettable) {
        draw(which, ValueLayout::Text, x, 50.0f, 75.0f, h, resettable);
    }
    void row(Value which, const PanelRows& rows, int n, const ParamHandler& h, bool resettable) {
        draw(which, ValueLayout::Row, rows.x, rows.y(n), 85.0f, h, resettable);
    }
    // Releases each listed widget that is not drawn this frame.
    void release(std::initializer_list<Value> which) {
        for (Value v : which) ui_.values[v].release();
    }

private:
    void draw(Value which, ValueLayout layout, float x, float y, float width, const ParamHandler& h,
              bool resettable) {
        // While a menu is open, scrolling over a widget does not change it.
        ui_.values[which].draw({.layout = layout,
                                .x = x,
                                .y = y,
                                .width = width,
                                .brush = brush_,
                                .handler = h,
                                .draggable = true,
                                .resettable = resettable,
                                .scrollable = !ui_.menu_open});
    }
    UiState& ui_;
    const BrushSolid& brush_;
};

// Labels of the ui panel's rows; the style list puts Dark first.
constexpr auto style_label = [](uint32_t i) -> std::string_view { return i == 0 ? "dark" : i == 1 ? "light" : "simple"; };
constexpr auto range_label = [](uint32_t i) -> std::string_view { return i == 0 ? "small" : i == 1 ? "medium" : "large"; };
constexpr auto guides_label = [](uint32_t i) -> std::string_view { return i == 0 ? "off" : "on"; };

// Indices follow style_label: dark 0, light 1, simple 2.
uint32_t style_index(UiStyle s) { return s == UiStyle::Light ? 1 : s == UiStyle::Dark ? 0 : 2; }

void ui_panel(UiState& ui, Widgets& w, const PanelRows& rows) {
    // A setter writes its preference only when the choice changes: a drag
    // calls it every frame, and the write is a file replaced on this thread.
    auto set_style = [&](uint32_t i) {
        const UiStyle s = i == 0 ? UiStyle::Dark : i == 1 ? UiStyle::Light : UiStyle::Simple;
        if (s == ui.ui_style) return;
        ui.ui_style = s;
        zorvik::config::save_pref(pref::ui_style, s);
    };
    auto set_range = [&](uint32_t i) {
        // Indices above 2 are capped to the last range before the cast.
        const GainRange r = static_cast<GainRange>(std::min(i, 2u));
        if (r == ui.gain_range) return;
        ui.gain_range = r;
        zorvik::config::save_pref(pref::gain_scale, r);
    };
    auto set_guides = [&](uint32_t i) {
        if ((i != 0) == ui.show_guides) return;
        ui.show_guides = i != 0;
        zorvik::config::save_pref(pref::show_guides, ui.show_guides);
    };
    w.row(kStyle, rows, 1, ParamDiscrete(set_style, style_label, "mode", style_index(ui.ui_style), 3), false);
    w.row(kRange, rows, 2,
          ParamDiscrete(set_range, range_label, "range", static_cast<uint32_t>(ui.gain_range), 3), false);
    w.row(kGuides, rows, 3, ParamDiscrete(set_guides, guides_label, "guides", ui.show_guides ? 1 : 0, 2), false);
}

void mod_panel(const PlugParams& p, Widgets& w, const PanelRows& rows) {
    w.row(kModType, rows, 1, handle_mod_type(p), false);
    // The modulator type picks the rows: followers get amount, release and attack, sidechain only
    // amount, and every other type rate and amount.
    switch (p.mod_type.index()) {
        case 4:
        case 5:  // envelope followers
            w.row(kModAmount, rows, 2, handle_mod_gain(p), true);
            w.row(kModRelease, rows, 3, handle_release(p), true);
            w.row(kModAttack, rows, 4, handle_attack(p), true);
            break;
        case 6:  // sidechain audio
            w.row(kModAmount, rows, 2, handle_mod_gain(p), true);
            break;
        default:  // oscillators
            w.row(kModRate, rows, 2, ParamModulatorFreq(p), false);
            w.row(kModAmount, rows, 3, handle_mod_amount(p), true);
            break;
    }
}

// The limiter's mean gain in dB with one decimal, then " db".
struct DbText {
    std::array<char, 24> buf{};
    std::string_view view;
    explicit DbText(float g) {
        const float db = 8.68589f * std::log(std::fmax(g, 1e-5f));
        // Three bytes are kept free for " db", so the copy after the number stays inside the
        // buffer.
        auto r = std::to_chars(buf.data(), buf.data() + buf.size() - 3, db, std::chars_format::fixed, 1);
        r.ptr = std::copy_n(" db", 3, r.ptr);
        view = {buf.data(), static_cast<size_t>(r.ptr - buf.data())};
    }
};

WidgetLook look(const widgets::WidgetValueState& s) {
    // A widget counts as active while dragged, and as hovered above 0.1.
    return {std::holds_alternative<widgets::value::Dragging>(s.state), s.hover > 0.1f};
}

// Menu selections edit the parameter through the toolkit's edit path.
template <auto Param, auto Value>
void select_item(void* params, std::size_t index) {
    // Menus pass the parameters as an untyped pointer; each instantiation casts it back and turns
    // the chosen index into that parameter's value.
    const PlugParams& p = *static_cast<const PlugParams*>(params);
    context::edit_param(p.*Param, Value(index));
}

}  // namespace

void frame(UiState& ui) {
    // The canvas size is set first, before anything reads the mouse or draws.
    context::set_size(canvas_width, canvas_height);
    PlugShared& plug = *ui.shared;
    const PlugParams& p = plug.params;

    // 2. The modulation gesture and the modulation view.
    const bool gesture = context::active(zorvik::gui::Actions(Action::Shift) | Action::MouseRight);
    // The curve's own mode keeps the view open while a drag begun under the gesture is still held.
    const bool view = gesture || ui.mod_panel_open || ui.curve.mod_mode();

    // 3. Panels.
    ease_panel(ui.panel_mod, view);
    ease_panel(ui.panel_extra, ui.extra_panel_open);
    // Opening the modulation view unlatches the other panels; they were already eased this frame,
    // so they start closing on the next.
    if (view) ui.extra_panel_open = false;
    ease_panel(ui.panel_ui, ui.ui_panel_open);
    if (view) ui.ui_panel_open = false;
    const float largest = std::fmax(std::fmax(ui.panel_mod, ui.panel_extra), ui.panel_ui);
    // How much of the canvas belongs to the main view: 1 with every panel closed.
    const float main = 1.0f - largest;

    // 4. Gain axis.
    ui.gain.scale += (gain_range_scale[static_cast<size_t>(ui.gain_range)] - ui.gain.scale) * 0.3f;
    ui.gain.inv_span = 1.0f / (-50.0f * ui.gain.scale - 65.0f * ui.gain.scale);

    // 5. Colours: A background, B foreground.
    const int32_t di = p.distortion.index();
    // Distortion indices outside 0..6 fall back to 0 for the colour scheme.
    const auto [A, B] = ui.color.tick(ui.ui_style, static_cast<uint8_t>(di >= 0 && di < 7 ? di : 0));

    // 6, 7. The newest visualizer record, held to the end of the frame.
    const auto record = plug.visualizer.read();
    const PlugVisualizer& vis = *record;
    const float age = std::chrono::duration<float>(context::now() - vis.timestamp).count();
    // The fade is 1 for a fresh record and reaches 0 after 0.25 s without a new one.
    const float fade = std::fmax(1.0f - 4.0f * age, 0.0f);

    // 8. Background.
    zorvik::gui::geom::rect_fill(A, 230.0f, 235.0f, 230.0f, 235.0f, 0.0f);

    // 9-11. Spectra.
    const BrushSolid in_brush = BrushSolid::lerp(A, B, 0.3f - 0.15f * ui.panel_mod);
    // As the modulation panel opens, both spectra fade toward the background: input from 0.3 to
    // 0.15 and output from 1 to 0.4.
    const BrushSolid out_brush = BrushSolid::lerp(A, B, 1.0f - 0.6f * ui.panel_mod);
    ui.spectrum_in.draw({ui.gain, in_brush, vis.input, vis.sample_rate, fade});
    ui.spectrum_out.draw({ui.gain, out_brush, vis.output, vis.sample_rate, fade});

    // The limiter warning's level (drawn in step 20). The curve's lower-left
    // corner is blocked exactly while the warning is drawn: a click on the
    // warning must never also set cutoff and resonance, and with no warning
    // the corner belongs to the curve.
    const float g = vis.limiter_reduction;
    // (1 − g)·48, clamped: a reduction gain of 0.99 gives 0.48, and gains below about 0.98 give
    // full level.
    const float warning_level = std::clamp((1.0f - g) * 48.0f, 0.0f, 1.0f) * fade;
    // Drawn only while no panel is mostly open (main above 0.2).
    const bool warning_drawn = main > 0.2f && warning_level > 0.2f;

    // 12. Curve view.
    const uint32_t mode = ui.extra_panel_open ? 4
                          : ui.ui_panel_open  ? 3
                          : ui.mod_panel_open ? 4
                          : warning_drawn     ? 1
                                              : 0;
    // Guides show when the saved choice differs from the middle-button preview, which inverts it;
    // the preview and the menu flag come from the end of the previous frame.
    ui.curve.draw({ui.gain, vis.modulation, p, B, A, fade, ui.panel_mod, mode, gesture,
                   ui.guides_preview != ui.show_guides, !ui.menu_open});

    // 13. Fades at the top and the bottom.
    style::fadein(A, 130.0f, 0.0f);
    // The bottom fade moves up and grows taller as a panel opens, so the rows stay readable.
    style::fadein(A, 350.0f - 60.0f * largest, 510.0f - 20.0f * largest);

    // 14. Names; a double click on the product's name resets the zoom.
    zorvik::gui::text::TextOptions name;
    name.align_v = 4;
    name.font = 1;
    name.x = 30.0f, name.y = 66.0f, name.size = 42.0f;
    // Our bold face is wider than the lettering this layout was drawn for: at
    // 42 units the name would run under the mode widget at x = 162, so it
    // shrinks to end at x = 150.
    name.size = zorvik::gui::text::fit_size("pemrix", name, 150.0f);
    // The returned box is the name's hit area for the zoom reset.
    const auto r = zorvik::gui::text::text(B, "pemrix", name);
    name.x = 82.0f, name.y = 39.5f, name.size = 13.0f;
    zorvik::gui::text::text(B, "zorvik", name);
    const float mx = context::mouse_x(), my = context::mouse_y();
    if (r.x0 <= mx && mx < r.x1 && r.y0 <= my && my < r.y1) {
        context::set_cursor(zorvik::gui::cursor::pointing_hand);
        if (context::pressed(Action::DoubleClick)) {
            context::set_user_scale(1.0f);
            // Saved, so the reset zoom also holds for the next editor opened.
            zorvik::config::save_pref(pref::user_scale, 1.0);
        }
    }

    // 15. Resize corner.
    const ResizeResult resize = resize_corner(ui.resize, B);

    // 16. Top row.
    Widgets w(ui, B);
    w.top(kDistortion, 162.0f, handle_distortion(p), false);
    // Under the gesture the drive and type widgets are swapped in place for their depth widgets,
    // and the hidden pair is released.
    if (gesture) {
        w.top(kDriveMod, 262.0f, handle_drive_mod(p), true);
        w.top(kTypeMod, 362.0f, handle_filter_type_mod(p), true);
        w.release({kDrive, kType});
    } else {
        w.top(kDrive, 262.0f, handle_drive(p), true);
        w.top(kType, 362.0f, handle_filter_type(p), false);
        w.release({kDriveMod, kTypeMod});
    }

    // 17-19. Panels.
    if (shown(ui.panel_mod))
        mod_panel(p, w, PanelRows(ui.panel_mod));
    else
        w.release({kModType, kModAmount, kModAttack, kModRelease, kModRate});
    if (shown(ui.panel_extra)) {
        const PanelRows rows(ui.panel_extra);
        w.row(kLimiter, rows, 1, handle_safety(p), false);
        w.row(kChannel, rows, 2, handle_channel(p), false);
        w.row(kQuality, rows, 3, handle_quality(p), false);
        w.row(kMix, rows, 4, handle_mix(p), true);
    } else {
        w.release({kLimiter, kChannel, kQuality, kMix});
    }
    if (shown(ui.panel_ui))
        ui_panel(ui, w, PanelRows(ui.panel_ui));
    else
        w.release({kStyle, kRange, kGuides});

    // 20. Limiter warning.
    if (warning_drawn) {
        BrushSolid brush = B;
        brush.a = static_cast<uint8_t>(std::clamp(warning_level * 255.0f, 0.0f, 255.0f));
        const DbText text(g);
        const PanelRows rows(main);
        const auto result = ui.buttons[kLimiterWarning].draw({.kind = ButtonKind::Readout,
                                                              .x = rows.x,
                                                              .y = rows.y(1),
                                                              .width = 85.0f,
                                                              .label = text.view,
                                                              .title = "limiter",
                                                              .brush = brush});
        // Clicking the warning opens the extra panel, which holds the limiter row.
        if (result == WidgetButtonResult::Released) {
            ui.mod_panel_open = false;
            ui.extra_panel_open = true;
            ui.ui_panel_open = false;
        }
    }

    // 21. The extra/ui button and the mod button.
    const bool label_ui = (context::active(Action::Control) || ui.ui_panel_open) && !ui.extra_panel_open;
    const auto extra = ui.buttons[kExtraButton].draw({.kind = ButtonKind::Toggle,
                                                      .active = ui.extra_panel_open || ui.ui_panel_open,
                                                      .x = 47.5f,
                                                      .y = 445.0f,
                                                      .width = 65.0f,
                                                      .label = label_ui ? "ui" : "extra",
                                                      .title = {},
                                                      .brush = B});
    const auto mod = ui.buttons[kModButton].draw(
        {.kind = ButtonKind::Toggle, .active = view, .x = 127.5f, .y = 445.0f, .width = 65.0f, .label = "mod", .title = {}, .brush = B});
    if (mod == WidgetButtonResult::Released) {
        ui.mod_panel_open = !ui.mod_panel_open;
        ui.extra_panel_open = false;
        ui.ui_panel_open = false;
    }
    // Whether the press was a double click is remembered until the release, which decides which
    // panel toggles.
    if (extra == WidgetButtonResult::Pressed) ui.extra_double_click = context::pressed(Action::DoubleClick);
    // No panel toggles under the gesture, so a right click on the button does not change the
    // panels.
    if (!gesture && extra == WidgetButtonResult::Released) {
        if (label_ui || ui.extra_double_click) {
            ui.ui_panel_open = !ui.ui_panel_open;
            ui.extra_panel_open = false;
        } else {
            ui.extra_panel_open = !ui.extra_panel_open;
            ui.ui_panel_open = false;
        }
        ui.mod_panel_open = false;
    }
    // Cleared on every release, and when the pointer leaves, so a stale double click never carries
    // over.
    if (extra == WidgetButtonResult::Released || extra == WidgetButtonResult::Outside) ui.extra_double_click = false;

    // 22. Hint line.
    const HintInput hint{
        .resize_dragging = resize == ResizeResult::Dragging,
        .resize_hovering = resize == ResizeResult::Hovering,
        .ui_shown = shown(ui.panel_ui),
        .extra_shown = shown(ui.panel_extra),
        .mod_shown = shown(ui.panel_mod),
        .style = look(ui.values[kStyle]),
        .range = look(ui.values[kRange]),
        .guides = look(ui.values[kGuides]),
        .channel = look(ui.values[kChannel]),
        .mix = look(ui.values[kMix]),
        .limiter = look(ui.values[kLimiter]),
        .quality = look(ui.values[kQuality]),
        .mod_type = look(ui.values[kModType]),
        .rate = look(ui.values[kModRate]),
        .amount = look(ui.values[kModAmount]),
        .release = look(ui.values[kModRelease]),
        .attack = look(ui.values[kModAttack]),
        .distortion = look(ui.values[kDistortion]),
        .drive = look(ui.values[kDrive]),
        .type = look(ui.values[kType]),
        .drive_mod = look(ui.values[kDriveMod]),
        .type_mod = look(ui.values[kTypeMod]),
        .gesture = gesture,
        .curve_freq_drag = ui.curve.freq_drag,
        .curve_gain_drag = ui.curve.gain_drag,
        .curve_freq_hover = ui.curve.hover_freq(),
        .curve_gain_hover = ui.curve.hover_gain(),
        .main = main,
        .limiter_warning_hover = warning_drawn ? ui.buttons[kLimiterWarning].hover : 0.0f,
        .extra_button_hot = extra != WidgetButtonResult::Outside,
        .extra_label_ui = label_ui,
        .mod_button_hot = mod != WidgetButtonResult::Outside,
        .modulation_view = view,
        .ui_style = ui.ui_style,
        .gain_range = ui.gain_range,
        .distortion_value = di,
        .channel_value = p.channel.index(),
        .modulator_value = p.mod_type.index(),
        .filter_position = context::get_param(p.filter_type),
        .donate_message = ui.donate_message,
    };
    const Tooltip tooltip = choose_hint(hint, zorvik::harness::update_available);
    // The hint line reads the widget looks and curve states left by the drawing above, so it must
    // come after all of them.
    hint_line(tooltip, view, B, ui.donate_message, ui.hint_text);

    // 23. Context menus, each opening from its anchor widget.
    void* params = const_cast<PlugParams*>(&p);
    const auto menu = [&](Menu which, std::span<const std::string_view> items, MenuSelect select, float x, float y,
                          Value anchor) {
        // Each menu gets the hover of its anchor widget as well as its items, its selection
        // callback and its position.
        ui.menus[which].draw({B, A, items, select, x, y, ui.values[anchor].hover > 0.1f});
    };
    menu(kMenuDistortion, menus::distortion_items,
         {params, select_item<&PlugParams::distortion, menus::distortion_value>}, 162.0f, 85.0f, kDistortion);
    menu(kMenuFilterType, menus::filter_type_items,
         {params, select_item<&PlugParams::filter_type, menus::filter_type_value>}, 362.0f, 85.0f, kType);
    menu(kMenuModulator, menus::modulator_items, {params, select_item<&PlugParams::mod_type, menus::modulator_value>},
         100.0f, 298.0f, kModType);
    menu(kMenuChannel, menus::channel_items, {params, select_item<&PlugParams::channel, menus::channel_value>}, 100.0f,
         338.0f, kChannel);

    // 24.
    ui.menu_open = std::ranges::any_of(ui.menus, [](const ContextMenuState& m) { return m.open; });
    // Holding the middle button previews the guides inverted, except while a menu is open.
    ui.guides_preview = !ui.menu_open && context::active(Action::MouseMiddle);
    // 25. The record goes back to the triple buffer as `record` leaves scope.
}

}  // namespace pemrix::ui
