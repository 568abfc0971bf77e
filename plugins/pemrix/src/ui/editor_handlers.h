#pragma once
// The two handlers of the editor's own: the modulator rate, one widget over
// the free rate and the tempo-synced rate, and a discrete choice that is no
// plug-in parameter (the ui panel's rows). Built on the stack every frame.
#include <cstdint>
#include <optional>
#include <string_view>

#include "params.h"
#include "zorvik/gui/imp/util.h"
#include "zorvik/gui/imp/widgets/handler.h"

namespace pemrix::ui {

using zorvik::gui::imp::widgets::ParamHandler;
using zorvik::gui::imp::widgets::TextSink;

// Edits `mofr`, or `mofrsy` while the sync gesture is held (Alt, or the right
// button held now or in the previous frame); shows whichever is in force
// (synced when `mofrsy` is 1 or more).
class ParamModulatorFreq final : public ParamHandler {
public:
    explicit ParamModulatorFreq(const PlugParams& p) : params(&p) {}

    float reset() const override { return 0.0f; }
    void set_value(float x) const override;
    void write_text(float x, TextSink sink) const override;
    void write_title(TextSink sink) const override { sink("freq"); }
    float get_value() const override;
    std::optional<float> parse_value(std::string_view) const override { return std::nullopt; }
    float drag_value(bool fine, float v, float delta) const override;
    float scroll_value(bool fine, float v, float delta) const override;

    bool synced() const { return params->mod_sync.value() >= 1; }

    const PlugParams* params;
};

// One of `count` choices (at least 2), index steps of 1/(count - 1).
class ParamDiscrete final : public ParamHandler {
public:
    using Setter = zorvik::gui::imp::util::FunctionRef<void(uint32_t)>;
    using Label = zorvik::gui::imp::util::FunctionRef<std::string_view(uint32_t)>;

    ParamDiscrete(Setter s, Label l, std::string_view t, uint32_t v, uint32_t n)
        : setter(s), label(l), title(t), value(v), count(n) {}

    float reset() const override { return 0.0f; }
    void set_value(float x) const override { setter(index(x)); }
    void write_text(float x, TextSink sink) const override { sink(label(index(x))); }
    void write_title(TextSink sink) const override { sink(title); }
    float get_value() const override;
    std::optional<float> parse_value(std::string_view) const override { return std::nullopt; }
    float drag_value(bool fine, float v, float delta) const override;
    float scroll_value(bool fine, float v, float delta) const override;
    float next_value(float x) const override;

    // min(round(x·m), m), a negative or NaN product giving 0.
    uint32_t index(float x) const;

    Setter setter;
    Label label;
    std::string_view title;
    uint32_t value;
    uint32_t count;
};

}  // namespace pemrix::ui
