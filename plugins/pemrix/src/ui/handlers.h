#pragma once
// The parameter handlers of the editor's value widgets: each wraps one
// parameter of PlugParams with the drag, wheel and text mappings of its
// control. Built on the stack in every frame; nothing here allocates.
#include <array>
#include <span>
#include <string_view>

#include "params.h"
#include "zorvik/gui/imp/widgets/handler.h"

namespace pemrix::ui {

using zorvik::gui::imp::util::ShortText;
using zorvik::gui::imp::widgets::EnumParamHandler;
using zorvik::gui::imp::widgets::FloatParamHandler;

// ln 10 / 20: decibels to the exponent of a gain factor.
inline constexpr float db_to_exp = 0.115129255f;
// A gain mapping that multiplies starts from -60 dB when the value is below
// it, so a control at silence can still be moved up.
inline constexpr float gain_floor = 0.001f;

namespace mapping {

// The filter type on its cyclic axis; p and the result are positions 0..4.
float type_drag(bool fine, float p, float d);
float type_scroll(bool fine, float p, float d);
// Modulator amount: the sum snapped to the wheel's own step.
float amount_scroll(bool fine, float p, float d);

// f on the plain value of v; the result goes back through the range (clamped).
struct OnPlain {
    const framework::FloatParam* param;
    float (*f)(bool fine, float p, float d);
    float operator()(bool fine, float v, float d) const {
        return param->preview_normalized(f(fine, param->preview_plain(v), d));
    }
};

// p + d x step on the plain value.
struct PlainLinear {
    const framework::FloatParam* param;
    float coarse, fine;
    float operator()(bool is_fine, float v, float d) const {
        return param->preview_normalized(param->preview_plain(v) + d * (is_fine ? fine : coarse));
    }
};

// p x exp(K x d x step): a step of `step` dB per unit of d.
struct PlainGain {
    const framework::FloatParam* param;
    float coarse_db, fine_db;
    float operator()(bool is_fine, float v, float d) const;
};

// v + d x step on the normalised value (not clamped here).
struct NormalizedLinear {
    float coarse, fine;
    float operator()(bool is_fine, float v, float d) const { return v + d * (is_fine ? fine : coarse); }
};

// Text of the plain value.
struct PlainText {
    const framework::FloatParam* param;
    ShortText (*f)(float p);
    ShortText operator()(float v) const { return f(param->preview_plain(v)); }
};

// Drive as whole decibels ("-100db" at and below 1e-5).
ShortText drive_text(float p);
// Drive modulation depth in whole decibels.
ShortText drive_mod_text(float p);
// Modulator amount in whole percent.
ShortText amount_text(float p);

// A fixed name per variant index; an index outside the list shows the first.
struct IndexText {
    EnumParamHandler handler;
    std::span<const std::string_view> names;
    std::string_view operator()(float v) const {
        const auto i = static_cast<size_t>(handler.index(v));
        return i < names.size() ? names[i] : names[0];
    }
};

inline constexpr std::array<std::string_view, 7> mod_type_names{"sine", "triangle", "saw", "square",
                                                                 "env",  "env side", "audio"};
inline constexpr std::array<std::string_view, 5> channel_names{"stereo", "left", "right", "mid", "side"};
inline constexpr std::array<std::string_view, 4> quality_names{"x2", "x4", "x8", "x16"};

}  // namespace mapping

inline auto handle_filter_type(const PlugParams& p) {
    return FloatParamHandler(p.filter_type)
        .with_scroll(mapping::OnPlain{&p.filter_type, mapping::type_scroll})
        .with_drag(mapping::OnPlain{&p.filter_type, mapping::type_drag});
}

inline auto handle_filter_type_mod(const PlugParams& p) {
    return FloatParamHandler(p.filter_type_mod)
        .with_scroll(mapping::PlainLinear{&p.filter_type_mod, 0.1f, 0.05f})
        .with_drag(mapping::PlainLinear{&p.filter_type_mod, 0.01f, 0.005f});
}

inline auto handle_drive(const PlugParams& p) {
    return FloatParamHandler(p.drive)
        .with_text(mapping::PlainText{&p.drive, mapping::drive_text})
        .with_scroll(mapping::PlainGain{&p.drive, 2.0f, 1.0f})
        .with_drag(mapping::PlainGain{&p.drive, 0.2f, 0.05f});
}

inline auto handle_drive_mod(const PlugParams& p) {
    return FloatParamHandler(p.drive_mod)
        .with_text(mapping::PlainText{&p.drive_mod, mapping::drive_mod_text})
        .with_scroll(mapping::PlainLinear{&p.drive_mod, 2.0f, 1.0f})
        .with_drag(mapping::PlainLinear{&p.drive_mod, 0.2f, 0.05f});
}

// Modulator amount as a gain: envelope and audio modulators.
inline auto handle_mod_gain(const PlugParams& p) {
    return FloatParamHandler(p.mod_amount)
        .with_title("gain")
        .with_scroll(mapping::PlainGain{&p.mod_amount, 1.0f, 0.125f})
        .with_drag(mapping::PlainGain{&p.mod_amount, 0.2f, 0.02f});
}

// Modulator amount as a depth: periodic modulators.
inline auto handle_mod_amount(const PlugParams& p) {
    return FloatParamHandler(p.mod_amount)
        .with_title("amt")
        .with_text(mapping::PlainText{&p.mod_amount, mapping::amount_text})
        .with_scroll(mapping::OnPlain{&p.mod_amount, mapping::amount_scroll})
        .with_drag(mapping::PlainLinear{&p.mod_amount, 0.005f, 0.001f});
}

inline auto handle_envelope_time(const framework::FloatParam& param, std::string_view title) {
    return FloatParamHandler(param)
        .with_drag(mapping::NormalizedLinear{0.002f, 0.0002f})
        .with_scroll(mapping::NormalizedLinear{0.01f, 0.001f})
        .with_title(title);
}
inline auto handle_attack(const PlugParams& p) { return handle_envelope_time(p.mod_attack, "atk"); }
inline auto handle_release(const PlugParams& p) { return handle_envelope_time(p.mod_release, "rel"); }

inline auto handle_mix(const PlugParams& p) {
    return FloatParamHandler(p.mix)
        .with_scroll(mapping::NormalizedLinear{0.05f, 0.01f})
        .with_drag(mapping::NormalizedLinear{0.005f, 0.001f})
        .with_title("mix");
}

inline auto handle_mod_type(const PlugParams& p) {
    const EnumParamHandler h(p.mod_type);
    return h.with_title("mod").with_text(mapping::IndexText{h, mapping::mod_type_names});
}

inline auto handle_channel(const PlugParams& p) {
    const EnumParamHandler h(p.channel);
    return h.with_text(mapping::IndexText{h, mapping::channel_names}).with_title("channel");
}

inline auto handle_quality(const PlugParams& p) {
    const EnumParamHandler h(p.quality);
    return h.with_text(mapping::IndexText{h, mapping::quality_names}).with_title("quality");
}

inline auto handle_distortion(const PlugParams& p) { return EnumParamHandler(p.distortion).with_title("mode"); }

inline auto handle_safety(const PlugParams& p) {
    return zorvik::gui::imp::widgets::BoolParamHandler(p.safety).with_title("limiter");
}

}  // namespace pemrix::ui
