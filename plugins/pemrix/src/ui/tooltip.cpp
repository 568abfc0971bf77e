/*
 * Chooses the one hint shown on the editor's bottom line each frame, turns it into text and draws
 * it. choose_hint ranks the frame's widget states and returns a Tooltip: drags first, then the
 * limiter warning, then hovers, then the mode, update and support messages. hint_line asks
 * HintText for the text, which is re-rendered through Tooltip::render only when the tooltip or the
 * modulation flag changes. It then draws the text and makes the support and update hints
 * clickable. The fixed tables supply the second line of the hints that depend on a selected
 * variant.
 */
#include "ui/tooltip.h"

#include <array>
#include <string_view>

#include "dsp/morph.h"
#include "ui/state.h"
#include "zorvik/gui/context.h"
#include "zorvik/gui/engine.h"
#include "zorvik/gui/text_draw.h"
#include "zorvik/util/config.h"

namespace pemrix::ui {

namespace {

using std::string_view_literals::operator""sv;

// Indexed by the distortion variant, which choose_hint clamps to 0..6, so these seven entries must
// keep their count and order.
constexpr std::array distortion_texts{
    "clean - no distortion applied"sv,
    "subtle - a subtle saturation in the resonance feedback path"sv,
    "heavy - a heavy saturation in the cascade feedback path"sv,
    "warm - even harmonic heavy saturation"sv,
    "fuzz - heavy distortion with amplitude dependent bias"sv,
    "chew - an even harmonic heavy crunchy distortion"sv,
    "fold - a harsh sine wavefolding distortion"sv,
};

// Indexed by the modulator variant, clamped to 0..6 in choose_hint; the two envelope entries
// differ only in the input they follow.
constexpr std::array source_texts{
    "sine - periodic sine oscillator"sv,
    "triangle - periodic triangle oscillator"sv,
    "saw - periodic saw oscillator"sv,
    "square - periodic square oscillator"sv,
    "envelope - peak envelope follower on the main input"sv,
    "envelope - peak envelope follower on the sidechain input"sv,
    "audio rate - use sidechain input as the modulation signal"sv,
};

// Five entries, matching the count of 5 that choose_hint passes to variant for the channel value.
constexpr std::array channel_texts{
    "stereo - process all available channels"sv,
    "left - process only the left channel"sv,
    "right - process only the right channel"sv,
    "mid - process only the mid channel"sv,
    "side - process only the side channel"sv,
};

// Indexed by the UiStyle value as choose_hint casts it; range_texts is indexed likewise by
// GainRange.
constexpr std::array style_texts{
    "light - color scheme with light colored background"sv,
    "dark - color scheme with dark colored background"sv,
    "simple - a monochrome color scheme"sv,
};

constexpr std::array range_texts{
    "small - -24db to +24db"sv,
    "medium - -36db to +36db"sv,
    "large - -48db to +48db"sv,
};

struct FilterTypeText {
    std::string_view name;  // as morph::snap names the position
    std::string_view text;
};
// Entries are found by name, not by index, so their order does not matter to the lookup.
constexpr std::array filter_type_texts{
    FilterTypeText{"LP24", "lp24 - steep (24db/oct) lowpass filter"},
    FilterTypeText{"LPBP", "lpbp - left skewed bandpass filter"},
    FilterTypeText{"Band", "band - classic (12db/oct) bandpass filter"},
    FilterTypeText{"HPBP", "hpbp - right skewed bandpass filter"},
    FilterTypeText{"HP24", "hp24 - steep (24db/oct) highpass filter"},
    FilterTypeText{"HP18", "hp18 - steep (18db/oct) highpass filter"},
    FilterTypeText{"HP12", "hp12 - classic (12db/oct) highpass filter"},
    FilterTypeText{"HP6", "hp6 - one pole (6db/oct) highpass filter"},
    FilterTypeText{"Peak", "peak - peak/bell filter shape"},
    FilterTypeText{"LP6", "lp6 - one pole (6db/oct) lowpass filter"},
    FilterTypeText{"LP12", "lp12 - classic (12db/oct) lowpass filter"},
    FilterTypeText{"LP18", "lp18 - steep (18db/oct) lowpass filter"},
};

// The entry of `index`; an index past the table reads as `fallback`.
template <size_t N>
std::string_view pick(const std::array<std::string_view, N>& texts, size_t index, size_t fallback) {
    // fallback itself is not checked, so it must be below N.
    return texts[index < N ? index : fallback];
}

std::string_view filter_type_text(float position) {
    const std::string_view name = morph::snap(position).name;
    for (const FilterTypeText& t : filter_type_texts)
        if (t.name == name) return t.text;
    // A name missing from the table gives an empty text, which leaves the hint with its first line
    // only.
    return {};
}

std::string joined(std::string_view head, std::string_view tail) {
    std::string s;
    // One allocation for both parts.
    s.reserve(head.size() + tail.size());
    s.append(head).append(tail);
    return s;
}

// A variant index as the hints carry it: values past the parameter's last
// variant (and negative ones) read as the first.
uint8_t variant(int32_t value, int32_t count) { return value >= 0 && value < count ? uint8_t(value) : 0; }

// Fields not set here keep the Tooltip defaults.
Tooltip hint(Tooltip::Kind kind, uint8_t index = 0) {
    Tooltip t;
    t.kind = kind;
    t.index = index;
    return t;
}

}  // namespace

std::string Tooltip::render(const Tooltip& tooltip, bool modulation) {
    using K = Tooltip::Kind;
    // Each text is two lines joined by a newline. For Drive, FilterType, Cutoff and Gain the
    // modulation flag swaps the second line for how to set or control the modulation.
    switch (tooltip.kind) {
        case K::Distortion:
            return joined("drag/scroll/hold mouse wheel to change the nonlinearity\n",
                          pick(distortion_texts, tooltip.index, 0));
        case K::Drive:
            return modulation ? "controls how much \"drive\" is applied\nshift or right mouse drag to set modulation amount"
                              : "controls how much \"drive\" is applied\ndetermines the effect the nonlinearity has on "
                                "the sound";
        case K::FilterType:
            // In modulation mode the filter type text is not looked up, so the position plays no
            // part.
            if (modulation)
                return "select a filter type, ctrl to smoothly blend between types\nshift or right mouse drag to set "
                       "the modulation amount";
            return joined("select a filter type, ctrl to smoothly blend between types\n",
                          filter_type_text(tooltip.position));
        case K::ModSource:
            return joined("select the modulation source, middle mouse to open menu\n",
                          pick(source_texts, tooltip.index, 0));
        case K::ModRate: return "the frequency of the modulator\nhold alt or rmb to sync it to project tempo";
        case K::ModAmount: return "the gain/amount of the modulation control signal\nhold ctrl for more precise control";
        case K::ModRelease: return "the release time of the envelope follower\nhold ctrl for more precise control";
        case K::ModAttack: return "the attack time of the envelope follower\nhold ctrl for more precise control";
        case K::ModButton: return "show modulation related parameters\nthey are also available by holding shift";
        case K::Mix: return "the global mix parameter\napplied in the oversampled path, avoiding phasing";
        case K::Channel:
            return joined("choose what channels to apply the filter to\n", pick(channel_texts, tooltip.index, 0));
        case K::Quality: return "choose the internal oversampling rate\na tradeoff between cpu usage and amount of aliasing";
        case K::Limiter: return "enable the internal safety limiter at 0 dBFS\nprevents the output from getting too loud";
        case K::ExtraButton:
            return "show extra parameters (mix, quality, channel, limiter)\nctrl click or double click to open ui "
                   "settings menu";
        case K::LimiterActive:
            return "the output is too loud! the safety limiter is active\nyou can turn it off in the 'extra' menu";
        // An index past the table reads as the last entry (simple, large), whereas the distortion,
        // source and channel hints fall back to the first.
        case K::Style: return joined("choose the ui color scheme\n", pick(style_texts, tooltip.index, 2));
        case K::Range: return joined("choose the gain range\n", pick(range_texts, tooltip.index, 2));
        case K::Guides:
            return "toggle the frequency/gain guides\nguides can also be shown by holding middle mouse button";
        case K::UiButton: return "open the ui settings menu\nhere you can change the ui style, gain range and more";
        case K::Cutoff:
            return modulation ? "controls the filter cutoff frequency and resonance\nshift or right mouse click to "
                                "control the modulation"
                              : "controls the filter cutoff frequency and resonance\nhold ctrl for more precise control";
        case K::Gain:
            return modulation ? "controls the overall filter gain\nshift or right mouse click to control the modulation"
                              : "controls the overall filter gain\nhold ctrl for more precise control";
        case K::Support:
            return "consider supporting me if you like the plugin <3\nit'd help me make more free plugins in the future";
        case K::Update:
            // Without a version string the line ends at the bare v.
            return joined(joined("new update is available: v", tooltip.version ? *tooltip.version : std::string()),
                          "\nclick here to download it");
        case K::None: return {};
        case K::ModulationMode:
            return "you are in modulation mode\nshift/rmb drag a parameter to set modulation amount";
        case K::Resize: return "drag to resize the plugin window\ndouble click on the logo to reset the scale";
    }
    // Reached only by a kind value outside the enumerators.
    return {};
}

std::string_view HintText::get(const Tooltip& tooltip, bool modulation) {
    // The version is compared as a shared_ptr, so equal text in a new allocation still re-renders.
    // The position is compared exactly as a float.
    const bool same = valid_ && modulation == modulation_ && tooltip.kind == built_.kind &&
                      tooltip.index == built_.index && tooltip.position == built_.position &&
                      tooltip.version == built_.version;
    if (!same) {
        text_ = Tooltip::render(tooltip, modulation);
        built_ = tooltip;
        modulation_ = modulation;
        valid_ = true;
    }
    // The view points into text_ and stays valid until the next call that re-renders.
    return text_;
}

Tooltip choose_hint(const HintInput& in, std::shared_ptr<const std::string> (*update_available)()) {
    using K = Tooltip::Kind;
    // Hints returned by several branches are built once up front. Distortion, source and channel
    // values outside their counts read as variant 0.
    const Tooltip distortion = hint(K::Distortion, variant(in.distortion_value, 7));
    Tooltip filter_type = hint(K::FilterType);
    filter_type.position = in.filter_position;
    const Tooltip mod_source = hint(K::ModSource, variant(in.modulator_value, 7));
    const Tooltip channel = hint(K::Channel, variant(in.channel_value, 5));
    const Tooltip style = hint(K::Style, uint8_t(in.ui_style));
    const Tooltip range = hint(K::Range, uint8_t(in.gain_range));

    // Something being dragged.
    if (in.resize_dragging) return hint(K::Resize);
    // Drags are checked before any hover, so a dragged widget keeps its hint while the mouse is
    // over another one. Among the drags, the open panels come first.
    if (in.ui_shown) {
        if (in.style.dragged) return style;
        if (in.range.dragged) return range;
        if (in.guides.dragged) return hint(K::Guides);
    }
    if (in.extra_shown) {
        if (in.channel.dragged) return channel;
        if (in.mix.dragged) return hint(K::Mix);
        if (in.limiter.dragged) return hint(K::Limiter);
        if (in.quality.dragged) return hint(K::Quality);
    }
    if (in.mod_shown) {
        if (in.mod_type.dragged) return mod_source;
        if (in.rate.dragged) return hint(K::ModRate);
        if (in.amount.dragged) return hint(K::ModAmount);
        if (in.release.dragged) return hint(K::ModRelease);
        if (in.attack.dragged) return hint(K::ModAttack);
    }
    if (in.distortion.dragged) return distortion;
    if (in.drive.dragged) return hint(K::Drive);
    if (in.type.dragged) return filter_type;
    // The modulation handles of drive and type count only during a gesture and show the same hints
    // as their main controls.
    if (in.gesture && in.drive_mod.dragged) return hint(K::Drive);
    if (in.gesture && in.type_mod.dragged) return filter_type;
    if (in.curve_freq_drag) return hint(K::Cutoff);
    if (in.curve_gain_drag) return hint(K::Gain);

    // Ranked below every drag but above every hover.
    if (in.main > 0.2f && in.limiter_warning_hover > 0.5f)
        return hint(K::LimiterActive);

    // Something under the mouse.
    if (in.ui_shown) {
        if (in.style.hovered) return style;
        if (in.range.hovered) return range;
        if (in.guides.hovered) return hint(K::Guides);
    }
    if (in.extra_shown) {
        if (in.channel.hovered) return channel;
        if (in.quality.hovered) return hint(K::Quality);
        if (in.mix.hovered) return hint(K::Mix);
        if (in.limiter.hovered) return hint(K::Limiter);
    }
    // One button stands for two hints, and extra_label_ui picks which.
    if (in.extra_button_hot) return hint(in.extra_label_ui ? K::UiButton : K::ExtraButton);
    if (in.distortion.hovered) return distortion;
    if (in.drive.hovered) return hint(K::Drive);
    if (in.type.hovered) return filter_type;
    if (in.gesture && in.drive_mod.hovered) return hint(K::Drive);
    if (in.gesture && in.type_mod.hovered) return filter_type;
    if (in.mod_shown) {
        if (in.mod_type.hovered) return mod_source;
        if (in.rate.hovered) return hint(K::ModRate);
        if (in.amount.hovered) return hint(K::ModAmount);
        if (in.release.hovered) return hint(K::ModRelease);
        if (in.attack.hovered) return hint(K::ModAttack);
    }
    if (in.mod_button_hot) return hint(K::ModButton);
    // The curve hovers are floats and count only above 0.5.
    if (in.curve_freq_hover > 0.5f) return hint(K::Cutoff);
    if (in.curve_gain_hover > 0.5f) return hint(K::Gain);
    // The resize corner's hover is checked last of all hovers.
    if (in.resize_hovering) return hint(K::Resize);

    // Nothing touched: the mode, then the two links.
    if (in.modulation_view) return hint(K::ModulationMode);
    // update_available may be null. When set, it is called on every frame that reaches here, and a
    // null result falls through to the support message.
    if (update_available) {
        if (std::shared_ptr<const std::string> version = update_available()) {
            Tooltip update = hint(K::Update);
            update.version = std::move(version);
            return update;
        }
    }
    if (in.donate_message) return hint(K::Support);
    return {};
}

void hint_line(const Tooltip& tooltip, bool modulation, const zorvik::gui::BrushSolid& foreground,
               bool& donate_message, HintText& hint_text) {
    namespace gui = zorvik::gui;
    namespace context = gui::context;
    // Cached, so an unchanged hint is not rebuilt each frame.
    const std::string_view text = hint_text.get(tooltip, modulation);
    gui::text::TextOptions options;
    options.x = hint_anchor_x;
    options.y = hint_anchor_y;
    options.size = 9.0f;
    options.align_v = 2;
    options.align_h = 0;
    options.font = 0;
    // The longest hints in our wide face would run into the resize grip; they
    // shrink until they end before it.
    options.size = gui::text::fit_size(text, options, hint_right);
    // Draws the text and returns its bounds, which the click test below uses.
    const gui::text::Rect bounds = gui::text::text(foreground, text, options);

    using K = Tooltip::Kind;
    // Only the support and update hints react to the mouse.
    if (tooltip.kind != K::Support && tooltip.kind != K::Update) return;
    const float x = context::mouse_x(), y = context::mouse_y();
    // The right and bottom edges are excluded.
    const bool inside = bounds.x0 <= x && x < bounds.x1 && bounds.y0 <= y && y < bounds.y1;
    // The window must be hovered as well as the position being inside, as resize_corner also
    // requires for its zone.
    if (!inside || !context::active(gui::Action::Hover)) return;
    context::set_cursor(gui::cursor::pointing_hand);
    if (!context::pressed(gui::Action::MouseLeft)) return;
    // Dismissing the support message clears the caller's flag for the following frames and saves
    // it, so it stays off once the preference is read again.
    if (tooltip.kind == K::Support) {
        donate_message = false;
        zorvik::config::save_pref(pref::donate_message, false);
        context::open_url(support_link);
    } else {
        // An update click opens the download link and changes no state.
        context::open_url(download_link);
    }
}

}  // namespace pemrix::ui
