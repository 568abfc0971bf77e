#pragma once
// The concrete parameter kinds: float, integer, enumerated and boolean.
//
// Threads: every value is an atomic any thread may read or set. `smoothed`
// belongs to the audio thread, which calls smoother_retarget at the start of
// each block and then advances it.
#include <atomic>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/param.h"
#include "framework/params/range.h"
#include "framework/params/smoother.h"

namespace framework {

// Readers on the audio thread must never wait.
static_assert(std::atomic<float>::is_always_lock_free);

class ParamBase : public Param {
public:
    ParamKind kind() const override { return kind_; }
    std::string_view name() const override { return name_; }
    std::string_view unit() const { return unit_; }
    int32_t step_count() const override { return steps_; }

    float plain() const override { return plain_.load(std::memory_order_relaxed); }
    float default_plain() const override { return default_plain_; }
    float normalized() const override { return normalized_.load(std::memory_order_relaxed); }
    float default_normalized() const override { return default_normalized_; }
    float modulated_plain() const override { return modulated_plain_.load(std::memory_order_relaxed); }
    float modulated_normalized() const override { return modulated_normalized_.load(std::memory_order_relaxed); }

    float preview_normalized(float plain) const override;
    float preview_plain(float normalized) const override;

    bool set_plain(float plain) override;
    bool set_normalized(float normalized) override;
    void set_modulation_offset(float normalized_offset) override;

    std::string normalized_to_text(float normalized, bool with_unit) const override;
    std::optional<float> text_to_normalized(std::string_view text) const override;
    // Text of a plain value (clamped into the range), as the host shows it
    // while the parameter holds that value. A round trip through the
    // normalised value can land one unit in the last place away and round
    // to another last digit.
    std::string value_to_text(float plain, bool with_unit) const;

    void smoother_retarget(float sample_rate, bool jump) override;

    Smoother smoothed;  // audio thread only

protected:
    // steps = 0 for a continuous range, else the number of whole-number steps
    // from range.min to range.max.
    ParamBase(ParamKind kind, std::string_view name, std::string_view unit, float default_plain, FloatRange range,
              int32_t steps, Smoothing smoothing);

    // Text of a plain value, without the unit.
    virtual std::string plain_to_text(float plain) const = 0;
    // Plain value of trimmed text; nothing when refused.
    virtual std::optional<float> text_to_plain(std::string_view text) const = 0;

private:
    void store(float plain, float normalized);

    ParamKind kind_;
    std::string name_;
    std::string unit_;
    FloatRange range_;
    int32_t steps_;
    float default_plain_;
    float default_normalized_;
    std::atomic<float> plain_;
    std::atomic<float> normalized_;
    std::atomic<float> modulation_{0.0f};
    std::atomic<float> modulated_plain_;
    std::atomic<float> modulated_normalized_;
};

// Smoothing, unit and text functions of a float or integer parameter. Without
// a text function the value shows as its shortest decimal (float) or its
// integer; without a parser, trailing repetitions of the unit are dropped and
// the rest is read as a decimal number.
template <class T>
struct ParamOptions {
    using ToText = std::function<std::string(T)>;
    using FromText = std::function<std::optional<T>(std::string_view)>;
    Smoothing smoothing = Smoothing::none();
    std::string_view unit = "";
    ToText to_text = nullptr;
    FromText from_text = nullptr;
};

class FloatParam final : public ParamBase {
public:
    using Options = ParamOptions<float>;
    using ToText = Options::ToText;
    FloatParam(std::string_view name, float default_plain, FloatRange range, Options options);

    float value() const { return modulated_plain(); }
    const FloatRange& range() const { return range_; }

private:
    std::string plain_to_text(float plain) const override;
    std::optional<float> text_to_plain(std::string_view text) const override;

    FloatRange range_;
    Options::ToText to_text_;
    Options::FromText from_text_;
};

class IntParam final : public ParamBase {
public:
    using Options = ParamOptions<int32_t>;
    IntParam(std::string_view name, int32_t default_plain, IntRange range, Options options);

    int32_t value() const { return static_cast<int32_t>(std::lround(modulated_plain())); }
    const IntRange& range() const { return range_; }

private:
    std::string plain_to_text(float plain) const override;
    std::optional<float> text_to_plain(std::string_view text) const override;

    IntRange range_;
    Options::ToText to_text_;
    Options::FromText from_text_;
};

// A choice among named variants, stored as the variant index 0..n-1. The
// variant's display name is its text, and only that exact name parses.
class EnumParamBase : public ParamBase {
public:
    int32_t index() const { return static_cast<int32_t>(std::lround(modulated_plain())); }
    const std::vector<std::string_view>& variants() const { return variants_; }

protected:
    EnumParamBase(std::string_view name, int32_t default_index, std::vector<std::string_view> variants);

private:
    std::string plain_to_text(float plain) const override;
    std::optional<float> text_to_plain(std::string_view text) const override;

    std::vector<std::string_view> variants_;  // names with static storage
};

template <class E>
class EnumParam final : public EnumParamBase {
public:
    EnumParam(std::string_view name, E default_value, std::initializer_list<std::string_view> variants)
        : EnumParamBase(name, static_cast<int32_t>(default_value), variants) {}
    E value() const { return static_cast<E>(index()); }
};

// Off/on. Shows "On" when the normalised value is above 0.5, else "Off";
// parses "on"/"true" and "off"/"false" in any case, and refuses other words.
class BoolParam final : public ParamBase {
public:
    BoolParam(std::string_view name, bool default_value);
    bool value() const { return modulated_plain() > 0.5f; }

private:
    std::string plain_to_text(float plain) const override;
    std::optional<float> text_to_plain(std::string_view text) const override;
};

}  // namespace framework
