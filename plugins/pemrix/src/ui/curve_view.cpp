/*
 * Draws the filter-response curve view for one frame and turns the mouse into parameter edits.
 * FilterCurveState::draw reads cutoff, resonance, morph and gain into a CurveModel. It places the
 * cutoff handle on the curve above the cutoff and the gain handle at one canvas edge, then decides
 * which handle the mouse belongs to. A drag edits either the base parameters or, in modulation
 * mode, their depths. Drag, fine and side flags, eased hover amounts and smoothed depths live in
 * the state and carry over between frames; all drawing comes after the edits, in the order
 * hairlines, fan, main curve, handles, guide readouts.
 */
#include "ui/curve_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/params/formatters.h"
#include "ui/curve.h"
#include "ui/handles.h"
#include "ui/style.h"
#include "zorvik/gui/context.h"
#include "zorvik/gui/geom.h"
#include "zorvik/gui/imp/util.h"
#include "zorvik/gui/text.h"
#include "zorvik/gui/text_draw.h"

namespace pemrix::ui {

namespace {

namespace ctx = zorvik::gui::context;
namespace geom = zorvik::gui::geom;
namespace text = zorvik::gui::text;
using zorvik::gui::Action;
using zorvik::gui::BrushSolid;

// Layout of the handles and their sensitive areas, canvas units.
constexpr float kHandleMinY = 90.0f, kHandleMaxY = 410.0f;
// The cutoff handle's x is clamped to 30..430, and the gain handle sits at x = 15 or 445; both
// clamp y to 90..410.
constexpr float kCutoffMinX = 30.0f, kCutoffMaxX = 430.0f;
constexpr float kGainLeftX = 15.0f, kGainRightX = 445.0f;
constexpr float kBandTop = 80.0f, kBandBottom = 420.0f;
constexpr float kStripLeft = 50.0f, kStripRight = 410.0f;
constexpr float kTextSize = 12.5f;
// Resonance parameter to the feedback of the model; 2 would be unbounded.
constexpr float kFeedback = 1.997f;

// Either button starts and holds a handle drag, so the right button (also the modulation gesture)
// can drag too.
const zorvik::gui::Actions kButtons = Action::MouseLeft | Action::MouseRight;

std::string db_text(float v) { return framework::formatters::v2s_f32_rounded(v, 1) + " db"; }

// The text the host shows for the parameter holding `plain`, in lower case.
std::string value_text(const framework::FloatParam& p, float plain) {
    std::string s = p.value_to_text(plain, true);
    zorvik::gui::imp::util::lower_ascii(s);
    return s;
}

// Every label in this view shares the 12.5-unit size and font 1; only the anchor, the horizontal
// alignment and the rotation vary.
text::TextOptions label(float x, float y, uint8_t align_h, float rotation = 0.0f) {
    text::TextOptions o;
    o.x = x;
    o.y = y;
    o.rotation = rotation;
    o.size = kTextSize;
    o.align_v = 2;
    o.align_h = align_h;
    o.font = 1;
    return o;
}

// The shadow is drawn first so the text lies on top of it.
void shadowed_text(const BrushSolid& shadow, const BrushSolid& brush, const std::string& s,
                   const text::TextOptions& o) {
    style::text_shadow(shadow, s, o);
    text::text(brush, s, o);
}

// The marker at a handle's true place on the curve when the handle is clamped away from it.
void marker(float x, float y, const BrushSolid& a, const BrushSolid& b) {
    // With callers passing background then foreground, this is a foreground dot with a 2-unit
    // background rim.
    geom::circle_fill(a, x, y, 6.5f);
    geom::circle_fill(b, x, y, 4.5f);
}

// Folding the output gain into the taps lets one CurveCoeffs carry both; a gain of 1 gives the
// response without output gain, as the `unity` model uses it.
CurveCoeffs scaled_taps(float morph, float gain) {
    const dsp::TapWeights w = dsp::oberheim(morph);
    CurveCoeffs c;
    for (std::size_t k = 0; k < c.size(); ++k) c[k] = w[k] * gain;
    return c;
}

// Resonance depth moved by one unit: finer as resonance + depth nears the top.
float reso_depth_rate(float re, float recv) { return (2.0f * std::clamp(re + recv, 0.0f, 0.8f) - 2.0f) * 2.0f; }

}  // namespace

void FilterCurveState::draw(const FilterCurveInput& in) {
    const PlugParams& p = in.params;
    const GainAxis& axis = in.gain;
    const BrushSolid& A = in.background;
    const BrushSolid& B = in.foreground;
    // The text shadow is the background colour at alpha 30.
    BrushSolid shadow = A;
    shadow.a = 30;

    // 1. Base values and the curve they give.
    const float fr = ctx::get_param(p.cutoff);
    const float re = ctx::get_param(p.resonance);
    const float ki = ctx::get_param(p.filter_type);
    const float ga = ctx::get_param(p.gain);
    // Resonance 1 gives feedback 1.997, just under the 2 at which the model's denominator vanishes
    // at the cutoff.
    const float r = re * kFeedback;
    const CurveModel model{&axis, scaled_taps(ki, ga), fr, r};
    const auto curve = [&](float x) { return filter_curve(model, x); };
    const CurveModel unity{&axis, scaled_taps(ki, 1.0f), fr, r};
    // h1 takes a frequency in Hz and gives the linear response without output gain, so a handle
    // height can be turned back into a gain.
    const auto h1 = [&](float f) { return filter_response(unity.coeffs, f / fr, r); };

    const float mx = ctx::mouse_x(), my = ctx::mouse_y();
    const float dx = ctx::mouse_dx(), dy = ctx::mouse_dy();
    const bool hover = ctx::active(Action::Hover);
    const bool button_press = ctx::pressed(kButtons);
    const bool button_held = ctx::active(kButtons);
    const bool alt = ctx::active(Action::Alt);
    const bool control = ctx::active(Action::Control);
    const bool double_click = ctx::pressed(Action::DoubleClick);

    // 2.-4. The modulation view shows the modulation panel as tall as the
    // latched one (code 4), also while it is only held open: it is the
    // frame's view, of which the gesture and this view's own mode are part.
    const bool guides_visible = in.guides && hover;
    const uint32_t mode = (in.gesture || modulating) ? 4u : in.mode;
    // The blocked corner is x in 0..100 and the bottom 20·mode + 50 units: mode 1 blocks from y =
    // 400, mode 3 from 360, mode 4 from 340; mode 0 blocks nothing.
    const bool blocked = mode >= 1 && mx >= 0.0f && mx < 100.0f && my >= kCanvasHeight - (20.0f * float(mode) + 50.0f) &&
                         my < kCanvasHeight && hover;
    // Updated after `mode` is computed, so the mode reads last frame's value; modulation mode
    // outlives the gesture only while a drag begun in it is still held.
    modulating = in.gesture || (modulating && (freq_drag || gain_drag));

    // 5. Cutoff handle.
    const float xc = freq2pos(fr);
    const float hx = std::clamp(xc, kCutoffMinX, kCutoffMaxX);
    // The handle's height is that of the curve at the clamped x, not at the true cutoff, which may
    // lie off the canvas.
    const float hy = std::clamp(curve(hx), kHandleMinY, kHandleMaxY);

    // 6. Gain handle side: away from a curve end off the bottom, away from
    // the cutoff, else at the higher end; never moved while `ga` is edited.
    const float yl = curve(kGainLeftX), yr = curve(kGainRightX);
    if (!ctx::is_editing(p.gain)) {
        // The side is chosen in priority order: if exactly one end is off the bottom, go to the
        // other end. For example, yr = 430 and yl = 300 put the handle left. If neither rule of
        // the cutoff applies and the ends differ by at most 15 units, the side stays as it was.
        if ((yl > kHandleMaxY) != (yr > kHandleMaxY)) gain_left = yr > kHandleMaxY;
        else if (xc > 360.0f) gain_left = true;
        else if (xc < 100.0f) gain_left = false;
        else if (std::fabs(yl - yr) > 15.0f) gain_left = yl < yr;
    }
    const float gx = gain_left ? kGainLeftX : kGainRightX;
    const float gy = std::clamp(gain_left ? yl : yr, kHandleMinY, kHandleMaxY);

    // 7. Hover arbitration.
    const float dist_g = std::hypot(gx - mx, gy - my);
    const float dist_c = std::hypot(hx - mx, hy - my);
    const bool in_band = my >= kBandTop && my < kBandBottom;
    // The strip is the column beyond x = 50 (handle left) or x = 410 (handle right) inside the
    // band; the zone is the rest of the band.
    const bool in_strip = in_band && (gain_left ? mx < kStripLeft : mx > kStripRight);
    const bool in_zone =
        in_band && (gain_left ? mx >= kStripLeft && mx < kCanvasWidth : mx >= 0.0f && mx < kStripRight);
    const bool can_hover = hover && !blocked;
    // Gain owns its strip outright and the zone within 30 units of its handle; cutoff owns the
    // zone and the strip within 30 of its handle; a drag of one handle stops the other from
    // hovering.
    bool gain_hovered = can_hover && !freq_drag && (in_strip || (in_zone && dist_g < 30.0f));
    bool freq_hovered = can_hover && !gain_drag && (in_zone || (in_strip && dist_c < 30.0f));
    if (gain_hovered && freq_hovered) {
        // When both claim the mouse, the nearer handle wins, and equal distances go to cutoff.
        if (dist_g < dist_c) freq_hovered = false;
        else gain_hovered = false;
    }

    // 8. and 9. Gain handle.
    gain_hover += ((gain_hovered || gain_drag ? 1.0f : 0.0f) - gain_hover) * 0.5f;
    {
        // The response without the output gain at the handle; floored like
        // the curve, so a notch there gives the largest gain, not a division by 0.
        const float h_g = std::fmax(h1(pos2freq(gx)), 1e-5f);
        // A reset while hovered and not dragging: in modulation mode the depth goes to 0,
        // otherwise the gain becomes 1/h_g so that the curve passes 0 dB at the handle; h_g = 0.5
        // gives gain 2. Taking this branch skips the drag update, so a reset press never starts a
        // drag.
        if (gain_hovered && !gain_drag && ((alt && button_press) || double_click)) {
            if (modulating) ctx::edit_param(p.gain_mod, 0.0f);
            else ctx::edit_param(p.gain, 1.0f / h_g);
        } else {
            // Starting a drag needs a press over the handle and no open menu; continuing only
            // needs the button held.
            gain_drag = gain_drag ? button_held : gain_hovered && button_press && in.interactive;
            // Fine mode latches: Control pressed once during a drag keeps it fine until release.
            gain_fine = gain_drag && (gain_fine || control);
            if (gain_drag) {
                if (!modulating && !gain_fine) {
                    // Coarse drag sets the gain so that the curve at the handle's x meets the
                    // mouse height: the linear gain at my divided by the unity response there.
                    ctx::edit_param(p.gain, lin(pos2gain(axis, my)) / h_g);
                } else if (!modulating) {
                    // Fine drag is relative: 0.05 dB per unit of dx − dy, so moving right or up
                    // raises the gain.
                    ctx::edit_param(p.gain, lin(db(ga) + (dx - dy) * 0.05f));
                } else if (!gain_fine) {
                    // The depth in dB is the distance from the curve's current level at the handle
                    // to the mouse level.
                    ctx::edit_param(p.gain_mod, pos2gain(axis, my) - db(ga * h_g));
                } else {
                    ctx::edit_param(p.gain_mod, ctx::get_param(p.gain_mod) + (dx - dy) * 0.05f);
                }
            }
        }
        const float wheel = ctx::scroll_y();
        // The wheel edits in 0.5 dB steps per unit, 0.1 with Control, whether or not a drag is
        // running.
        if (gain_hovered && in.interactive && wheel != 0.0f) {
            const float step = control ? 0.1f : 0.5f;
            if (modulating) ctx::edit_param(p.gain_mod, ctx::get_param(p.gain_mod) + wheel * step);
            else ctx::edit_param(p.gain, lin(db(ga) + wheel * step));
        }
    }

    // 10. and 11. Cutoff handle.
    {
        // The cutoff handle stays lit while hovered within 100 units, dragged, or while cutoff or
        // resonance is being edited elsewhere.
        const float target = freq_hovered && dist_c < 100.0f ? 1.0f
                             : ctx::is_editing(p.cutoff) || ctx::is_editing(p.resonance) || freq_drag ? 1.0f
                                                                                                       : 0.0f;
        freq_hover += (target - freq_hover) * 0.5f;
    }
    {
        const float frcv = ctx::get_param(p.cutoff_mod);
        const float recv = ctx::get_param(p.resonance_mod);
        // The cutoff depth is in octaves, so the modulated cutoff is fr·2^depth, floored at 1 Hz
        // before taking its position.
        const float xm = freq2pos(std::fmax(std::exp2(frcv) * fr, 1.0f));
        // Octaves from the base cutoff to the frequency at x; one octave is 47.916664 units, so x
        // = xc + 47.916664 gives 1.
        const auto octaves_to = [&](float x) { return std::log2(pos2freq(x) / fr); };
        // Reset zeroes both depths in modulation mode; outside it, only fine mode is cleared.
        if (freq_hovered && !freq_drag && ((alt && button_press) || double_click)) {
            freq_fine = false;
            if (modulating) {
                ctx::edit_param(p.cutoff_mod, 0.0f);
                ctx::edit_param(p.resonance_mod, 0.0f);
            }
        } else {
            freq_drag = freq_drag ? button_held : freq_hovered && button_press && in.interactive;
            freq_fine = freq_drag && (freq_fine || control);
            if (freq_drag) {
                if (!modulating && !freq_fine) {
                    ctx::edit_param(p.cutoff, pos2freq(mx));
                    // The mouse height is turned into the resonance whose low-pass peak, at the
                    // current gain, lies there.
                    ctx::edit_param(p.resonance, estimate_reso_from_pos(axis, my, ga));
                } else if (!modulating) {
                    ctx::edit_param(p.cutoff, pos2freq(xc + 0.2f * dx));
                    // Fine drag moves both from where they are: 0.2 units per unit of mouse motion
                    // along x and along y.
                    ctx::edit_param(p.resonance, estimate_reso_from_pos(axis, curve(xc) + 0.2f * dy, ga));
                } else if (!freq_fine) {
                    const float gacv = ctx::get_param(p.gain_mod);
                    ctx::edit_param(p.cutoff_mod, octaves_to(mx));
                    // The resonance reached at the mouse height with the gain depth applied
                    // (gain_mod in dB), minus the base resonance, is the depth.
                    ctx::edit_param(p.resonance_mod, estimate_reso_from_pos(axis, my, ga * lin(gacv)) - re);
                } else {
                    ctx::edit_param(p.cutoff_mod, octaves_to(xm + 0.2f * dx));
                    // 0.001 × rate per unit of dy: with the rate between −4 and −0.8 that is 0.004
                    // to 0.0008 per unit.
                    ctx::edit_param(p.resonance_mod, recv + dy * reso_depth_rate(re, recv) * 0.001f);
                }
            }
        }
        float h = ctx::scroll_x(), v = ctx::scroll_y();
        // Alt swaps the wheel axes, so a vertical-only wheel can move the cutoff.
        if (alt) std::swap(h, v);
        if (freq_hovered && in.interactive && (h != 0.0f || v != 0.0f)) {
            if (h != 0.0f) {
                // Horizontal steps are 3 units, about 0.06 octave, or 0.5 with Control.
                const float step = control ? 0.5f : 3.0f;
                if (modulating) ctx::edit_param(p.cutoff_mod, octaves_to(xm + h * step));
                else ctx::edit_param(p.cutoff, pos2freq(xc + h * step));
            }
            if (v != 0.0f) {
                const float step = control ? 0.25f : 1.5f;
                if (modulating)
                    ctx::edit_param(p.resonance_mod, recv + v * reso_depth_rate(re, recv) * -0.01f * step);
                else ctx::edit_param(p.resonance, estimate_reso_from_pos(axis, curve(xc) - v * step, ga));
            }
        }
    }

    // 12. Hairlines through the mouse.
    if (guides_visible) {
        geom::rect_fill(B, mx + 0.5f, 235.0f, 0.5f, 235.0f, 0.0f);
        // A one-unit-wide vertical line at mx over the full 470-unit height, then a horizontal one
        // at my over the full 460-unit width.
        geom::rect_fill(B, 230.0f, my + 0.5f, 230.0f, 0.5f, 0.0f);
    }

    // 13. Depths as drawn.
    depths.cutoff += (ctx::get_param(p.cutoff_mod) - depths.cutoff) * 0.5f;
    depths.resonance += (ctx::get_param(p.resonance_mod) - depths.resonance) * 0.5f;
    depths.drive += (ctx::get_param(p.drive_mod) - depths.drive) * 0.5f;
    depths.gain += (ctx::get_param(p.gain_mod) - depths.gain) * 0.5f;
    depths.morph += (ctx::get_param(p.filter_type_mod) - depths.morph) * 0.5f;

    // 14. Modulation fan: the filter for control values from -32/13 to 96/13,
    // strongest near 0 (a triangle over 0..1) and around the control value's
    // recent mean (a peak that narrows while the value holds still).
    if (in.panel_mod > 1e-5f) {
        const auto& ring = in.modulation;
        const std::size_t n = ring.capacity();
        float sum = 0.0f, travel = 0.0f;
        // Over the whole ring: the sum gives the mean control value, and the summed absolute steps
        // between neighbouring taps give how much it moves.
        for (std::size_t k = 0; k < n; ++k) {
            const auto i = std::ptrdiff_t(k);
            sum += ring.ctap(-i);
            travel += std::fabs(ring.ctap(-i) - ring.ctap(1 - i));
        }
        const float mean = sum / float(n);
        const float tv = travel / float(n);
        // A still signal keeps the full fade, while a mean step of 0.001 quarters it; a stale
        // visualizer record (fade 0) removes the peak entirely.
        const float steadiness = in.fade / ((1000.0f * tv + 1.0f) * (1000.0f * tv + 1.0f));
        // The cube root makes the fan appear early as the panel opens: panel_mod 0.125 already
        // gives 0.5.
        const float amount = std::cbrt(in.panel_mod);
        const dsp::ModTargets base{fr, re, 1.0f, ga, ki};
        // i from −32 to 96 in steps of 1/13, so t covers −2.46..7.38.
        for (int i = -32; i <= 96; ++i) {
            const float t = float(i) / 13.0f;
            const float u = t > 0.0f && t <= 1.0f ? 1.0f : 0.0f;
            // Inside (0, 1] the triangle falls from 1 at t → 0 to 1/3 at t = 1; outside it is 0.
            const float tri = (1.5f - t) / 1.5f * u;
            const float c1 = 0.0012f + 0.0028f * u, c2 = 0.6f + 0.4f * u;
            // A bell around the recent mean, height c2·steadiness; it is wider (c1 0.004 vs
            // 0.0012) and taller (c2 1 vs 0.6) inside (0, 1].
            const float peak = c2 * steadiness * c1 / ((t - mean) * (t - mean) + c1);
            const float weight = (1.3f * tri + 1.8f * peak) * amount;
            // t = 0 is skipped because it is the base curve drawn next; weights of 0.01 or less
            // are too faint to draw.
            if (!(std::fabs(t) > 0.01f && weight > 0.01f)) continue;
            // Scaling t by the panel's animation makes the fan collapse onto the main curve as the
            // panel closes.
            const dsp::ModTargets m = dsp::modulate(base, depths, t * in.panel_mod);
            BrushSolid faint = B;
            faint.a = uint8_t(std::clamp(100.0f * weight, 0.0f, 255.0f));
            draw_filter_response(axis, faint, nullptr, scaled_taps(m.morph, m.gain), 1.1f, m.cutoff,
                                 m.resonance * kFeedback);
        }
    }

    // 15. Main curve.
    draw_filter_response(axis, B, &A, model.coeffs, 2.5f, fr, r);

    // 16. Gain handle.
    {
        const float yt = curve(gx);
        // When clamping has moved the handle more than 5 units from the curve, a dashed line and a
        // marker show where the curve really is.
        if (std::fabs(gy - yt) > 5.0f) {
            style::dashed(gx, yt, gx, gy, B);
            marker(gx, yt, A, B);
        }
        style::draw_handle(gx, gy, gain_hover, A, B);
        if (!guides_visible && (gain_hovered || gain_drag)) {
            // In modulation mode the label shows the gain depth, otherwise the level at the
            // handle's height.
            const float v = modulating ? ctx::get_param(p.gain_mod) : pos2gain(axis, gy);
            const bool above = gy > 134.28572f;
            // The label is rotated −90 and put on whichever side of the handle leaves room inside
            // the canvas.
            shadowed_text(shadow, B, db_text(v), label(gx, above ? gy - 15.0f : gy + 15.0f, above ? 0 : 2, -90.0f));
        }
    }

    // 17. Cutoff handle.
    {
        const float yt = curve(hx);
        if (std::fabs(hy - yt) > 5.0f) {
            style::dashed(hx, yt, hx, hy, B);
            // With resonance at 0.98 or more and the peak above the clamped handle, the marker is
            // left out and only the dashed line shows.
            if (yt > hy || re < 0.98f) marker(hx, yt, A, B);
        }
        const bool editing_fr = ctx::is_editing(p.cutoff);
        const bool editing_re = ctx::is_editing(p.resonance);
        const bool editing_ga = ctx::is_editing(p.gain);
        // Cleared every frame, so it stays empty whenever no readout is drawn.
        readout.clear();
        if ((!guides_visible && (freq_hover > 0.5f || editing_fr || editing_re)) || editing_ga) {
            std::string& s = readout;
            // While gain is being edited, or resonance without cutoff, the readout is the response
            // at the cutoff with feedback 2·re; re ≥ 1 would make the feedback 2 or more, so it
            // reads +inf.
            if (editing_ga || (editing_re && !editing_fr)) {
                s = re >= 1.0f ? std::string("+inf db")
                               : db_text(db(filter_response(model.coeffs, 1.0f, 2.0f * re)));
            } else {
                // Otherwise it shows the cutoff, or the cutoff depth in modulation mode.
                s = modulating ? value_text(p.cutoff_mod, ctx::get_param(p.cutoff_mod)) : value_text(p.cutoff, fr);
            }
            // Beside the handle on a side where the curve leaves its height, else above it.
            const float dr = curve(hx + 20.0f) - hy;
            const float dl = curve(hx - 20.0f) - hy;
            // A side is usable when the handle is not near that canvas edge and the curve 20 units
            // away differs from the handle height by more than 13.5, so the text does not sit on
            // the curve.
            const bool right = hx < 380.0f && std::fabs(dr) > 13.5f;
            const bool left = hx > 80.0f && std::fabs(dl) > 13.5f;
            // With y growing downwards, dr ≤ dl means the curve is higher on the right, so the
            // left side is clearer.
            const bool up = std::fabs(dr - dl) < 3.0f || dr <= dl;
            text::TextOptions o;
            // Right when only the right is usable or the curve rises to the right; left when it
            // rises to the left or only the left is usable; above the handle when neither side is
            // usable.
            if (right && !(up && left)) o = label(hx + 12.0f, hy, 0);
            else if ((up && left) || (!up && left && !right)) o = label(hx - 12.0f, hy, 2);
            else o = label(hx, hy - 16.0f, 1);
            shadowed_text(shadow, B, s, o);
        }
        style::draw_handle(hx, hy, freq_hover, A, B);
    }

    // 18. Guide readouts: the level beside the hairline away from the gain
    // handle, the frequency above or below the mouse within the canvas.
    guide_readout.clear();
    if (guides_visible) {
        const std::string level = db_text(pos2gain(axis, my));
        const std::string& freq = guide_readout = value_text(p.cutoff, pos2freq(mx));
        // The level text goes to the right edge when the mouse is away from that edge on the gain
        // handle's side (gain left and mx < 360, or gain right and mx ≤ 100); otherwise it goes to
        // the left edge.
        const bool level_right = (gain_left && mx < 360.0f) || (!gain_left && mx <= 100.0f);
        const text::TextOptions lo = label(level_right ? 445.0f : 15.0f, my + 1.0f, level_right ? 2 : 0);
        // The frequency text sits at the top (y = 86) unless the mouse is near the top, then at
        // the bottom (y = 420).
        text::TextOptions fo = label(mx, my > 156.66667f ? 86.0f : 420.0f, 1);
        const text::Rect fbox = text::text_measure(freq, fo);
        const text::Rect lbox = text::text_measure(level, lo);
        // Shifts the frequency text horizontally so that its measured box stays within x =
        // 15..445.
        fo.x += std::fmax(15.0f - fbox.x0, 0.0f) + std::fmin(445.0f - fbox.x1, 0.0f);
        // Background-coloured gaps are cut into each hairline where its text crosses it, 2 units
        // past the text box.
        if (mx >= 15.0f && mx < 445.0f)
            geom::rect_fill(A, mx + 0.5f, (fbox.y0 + fbox.y1) * 0.5f, 0.5f, (fbox.y1 - fbox.y0) * 0.5f + 2.0f, 0.0f);
        geom::rect_fill(A, (lbox.x0 + lbox.x1) * 0.5f, my + 0.5f, (lbox.x1 - lbox.x0) * 0.5f + 2.0f, 0.5f, 0.0f);
        style::text_shadow(shadow, freq, fo);
        style::text_shadow(shadow, level, lo);
        text::text(B, freq, fo);
        text::text(B, level, lo);
    }
}

}  // namespace pemrix::ui
