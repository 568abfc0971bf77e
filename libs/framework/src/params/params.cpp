/*
 * Implements parameters that keep a plain value and its normalised 0..1 value side by side, plus a
 * modulated pair derived by adding a normalised offset. ParamBase does the mapping: continuous
 * parameters go through their FloatRange, while stepped ones (int, enum, bool) snap to whole steps
 * from the range minimum. Every setter ends in store, which writes both values and recomputes the
 * modulated pair, all in atomics with relaxed order. The subclasses add only the conversion of
 * plain values to and from text, which ParamBase wraps with clamping, trimming and units.
 */
#include "framework/params/params.h"

#include <algorithm>

#include "framework/params/text.h"

namespace framework {
namespace {

constexpr auto relaxed = std::memory_order_relaxed;

float clamp01(float n) { return std::fmax(0.0f, std::fmin(1.0f, n)); }  // NaN gives 0

// Drops every trailing repetition of the unit suffix.
std::string_view strip_unit(std::string_view text, std::string_view unit) {
    while (!unit.empty() && text.ends_with(unit)) text.remove_suffix(unit.size());
    return text;
}

}  // namespace

// The default's normalised value is computed once here so that preview_plain can give the default
// back exactly; the smoother starts at the default plain value.
ParamBase::ParamBase(ParamKind kind, std::string_view name, std::string_view unit, float default_plain,
                     FloatRange range, int32_t steps, Smoothing smoothing)
    : smoothed(smoothing, default_plain),
      kind_(kind),
      name_(name),
      unit_(unit),
      range_(range),
      steps_(steps),
      default_plain_(default_plain),
      default_normalized_(preview_normalized(default_plain)),
      plain_(default_plain),
      normalized_(default_normalized_),
      modulated_plain_(default_plain),
      modulated_normalized_(default_normalized_) {}

// A stepped value is clamped, rounded to a whole number and measured in steps from min: with range
// 0..4 and 4 steps, 2.6 becomes 3/4 = 0.75; continuous values use the range's own, possibly
// skewed, mapping.
float ParamBase::preview_normalized(float plain) const {
    if (steps_ == 0) return range_.normalize(plain);
    return (std::round(range_.clamp(plain)) - range_.min) / static_cast<float>(steps_);
}

float ParamBase::preview_plain(float normalized) const {
    // The normalised value of the current or the default value gives that exact
    // value back, not a round trip through the range (10 Hz would read 9.999999).
    if (normalized == this->normalized()) return plain();
    if (normalized == default_normalized_) return default_plain_;
    const float n = clamp01(normalized);
    if (steps_ == 0) return range_.unnormalize(n);
    // A boolean is on above one half, in step with its text.
    if (kind_ == ParamKind::Bool) return n > 0.5f ? 1.0f : 0.0f;
    // The step index is rounded, halves away from zero: with min 0 and 4 steps, 0.6 gives
    // round(2.4) = 2.
    return range_.min + std::round(n * static_cast<float>(steps_));
}

// The modulated pair follows from the stored values and the current offset, e.g. offset 0.2 on
// normalised 0.9 clamps to 1.0, and the modulated plain value comes from preview_plain.
void ParamBase::store(float plain, float normalized) {
    plain_.store(plain, relaxed);
    normalized_.store(normalized, relaxed);
    const float offset = modulation_.load(relaxed);
    if (offset == 0.0f) {
        // No modulation: the modulated value is the plain value itself, not a round trip through the range.
        modulated_plain_.store(plain, relaxed);
        modulated_normalized_.store(normalized, relaxed);
    } else {
        const float n = clamp01(normalized + offset);
        modulated_normalized_.store(n, relaxed);
        modulated_plain_.store(preview_plain(n), relaxed);
    }
}

// Non-finite input is refused; continuous values are clamped to the range, while stepped values
// are snapped by mapping to normalised and back so both stored values agree.
bool ParamBase::set_plain(float plain) {
    if (!std::isfinite(plain)) return false;
    const float n = preview_normalized(plain);
    store(steps_ == 0 ? range_.clamp(plain) : preview_plain(n), n);
    return true;
}

// The plain value is derived first and, for stepped parameters, the normalised value is recomputed
// from it, so a host value of 0.6 on 4 steps is stored as 0.5.
bool ParamBase::set_normalized(float normalized) {
    if (!std::isfinite(normalized)) return false;
    const float plain = preview_plain(normalized);
    store(plain, steps_ == 0 ? clamp01(normalized) : preview_normalized(plain));
    return true;
}

// Storing the current values again applies the new offset to the modulated pair at once.
void ParamBase::set_modulation_offset(float normalized_offset) {
    if (!std::isfinite(normalized_offset)) return;
    modulation_.store(normalized_offset, relaxed);
    store(plain(), normalized());
}

std::string ParamBase::normalized_to_text(float normalized, bool with_unit) const {
    return value_to_text(preview_plain(normalized), with_unit);
}

// Text always shows a value clamped into the range, and the unit, when wanted, is appended with no
// separator added.
std::string ParamBase::value_to_text(float plain, bool with_unit) const {
    std::string text = plain_to_text(range_.clamp(plain));
    if (with_unit) text += unit_;
    return text;
}

// Surrounding whitespace is trimmed before the subclass parses; NaN is refused, while out-of-range
// and infinite values are clamped by preview_normalized.
std::optional<float> ParamBase::text_to_normalized(std::string_view text) const {
    const auto plain = text_to_plain(text::trim(text));
    if (!plain || std::isnan(*plain)) return std::nullopt;
    return preview_normalized(*plain);
}

// The smoother aims at the modulated plain value, so modulation changes are smoothed as well; jump
// lands on the target at once.
void ParamBase::smoother_retarget(float sample_rate, bool jump) { smoothed.retarget(modulated_plain(), sample_rate, jump); }

FloatParam::FloatParam(std::string_view name, float default_plain, FloatRange range, Options options)
    : ParamBase(ParamKind::Float, name, options.unit, default_plain, range, 0, options.smoothing),
      range_(range),
      to_text_(std::move(options.to_text)),
      from_text_(std::move(options.from_text)) {}

// A custom formatter, when given, replaces the shortest decimal form.
std::string FloatParam::plain_to_text(float plain) const { return to_text_ ? to_text_(plain) : text::shortest(plain); }

// Without a custom parser, every trailing copy of the unit is dropped first, so with unit " Hz"
// the text "440 Hz" reads as 440.
std::optional<float> FloatParam::text_to_plain(std::string_view text) const {
    if (from_text_) return from_text_(text);
    return text::parse_f32(strip_unit(text, unit()));
}

// The integer range becomes a linear float range with the integer range's step count, so
// normalisation takes the stepped branch of ParamBase.
IntParam::IntParam(std::string_view name, int32_t default_plain, IntRange range, Options options)
    : ParamBase(ParamKind::Int, name, options.unit, static_cast<float>(default_plain),
                FloatRange::linear(static_cast<float>(range.min), static_cast<float>(range.max)), range.step_count(),
                options.smoothing),
      range_(range),
      to_text_(std::move(options.to_text)),
      from_text_(std::move(options.from_text)) {}

std::string IntParam::plain_to_text(float plain) const {
    // The plain value is rounded to the nearest integer, halves away from zero, before formatting.
    const auto v = static_cast<int32_t>(std::lround(plain));
    return to_text_ ? to_text_(v) : text::integer(v);
}

std::optional<float> IntParam::text_to_plain(std::string_view text) const {
    const auto v = from_text_ ? from_text_(text) : text::parse_i32(strip_unit(text, unit()));
    if (!v) return std::nullopt;
    return static_cast<float>(*v);
}

// Variant indices 0..size-1 form a stepped linear range; variants.size() - 1 is unsigned, so the
// list needs at least one entry.
EnumParamBase::EnumParamBase(std::string_view name, int32_t default_index, std::vector<std::string_view> variants)
    : ParamBase(ParamKind::Enum, name, "", static_cast<float>(default_index),
                FloatRange::linear(0.0f, static_cast<float>(variants.size() - 1)),
                static_cast<int32_t>(variants.size() - 1), Smoothing::none()),
      variants_(std::move(variants)) {}

std::string EnumParamBase::plain_to_text(float plain) const {
    // Out-of-range values show the first or last variant's name.
    const auto i = std::clamp<long>(std::lround(plain), 0, static_cast<long>(variants_.size() - 1));
    return std::string(variants_[static_cast<size_t>(i)]);
}

std::optional<float> EnumParamBase::text_to_plain(std::string_view text) const {
    // Matching is exact and case-sensitive, and the first equal variant gives the index.
    const auto it = std::find(variants_.begin(), variants_.end(), text);
    if (it == variants_.end()) return std::nullopt;
    return static_cast<float>(it - variants_.begin());
}

BoolParam::BoolParam(std::string_view name, bool default_value)
    : ParamBase(ParamKind::Bool, name, "", default_value ? 1.0f : 0.0f, FloatRange::linear(0.0f, 1.0f), 1,
                Smoothing::none()) {}

// Above one half reads On, the same threshold preview_plain uses for booleans.
std::string BoolParam::plain_to_text(float plain) const { return plain > 0.5f ? "On" : "Off"; }

std::optional<float> BoolParam::text_to_plain(std::string_view text) const {
    // Case-insensitive on/true and off/false; any other text fails.
    if (text::iequals(text, "on") || text::iequals(text, "true")) return 1.0f;
    if (text::iequals(text, "off") || text::iequals(text, "false")) return 0.0f;
    return std::nullopt;
}

}  // namespace framework
