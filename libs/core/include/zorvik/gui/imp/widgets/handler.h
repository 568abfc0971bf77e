#pragma once
// ParamHandler: what a value widget edits, without knowing which parameter it
// is. Values cross it as normalised numbers (0..1). The parameter kinds have
// their own handlers; adaptors replace one operation each and are built by
// value in one expression, e.g.
//   FloatParamHandler(p).with_text(f).with_scroll(g).with_drag(h)
// Handlers are small values built on the stack every frame; they hold nothing
// but references to the parameter and their closures, and allocate nothing.
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "framework/params/params.h"
#include "zorvik/gui/imp/util.h"

namespace zorvik::gui::imp::widgets {

using TextSink = util::FunctionRef<void(std::string_view)>;

class ParamHandler {
public:
    virtual float reset() const = 0;  // normalised default (a double click sets it)
    virtual void set_value(float v) const = 0;
    virtual void write_text(float v, TextSink sink) const = 0;
    virtual void write_title(TextSink sink) const = 0;
    virtual float get_value() const = 0;
    virtual std::optional<float> parse_value(std::string_view text) const = 0;
    // New value for a drag of `delta` UI units (right and up positive) from v.
    virtual float drag_value(bool fine, float v, float delta) const = 0;
    // New value for a wheel amount `delta` from v.
    virtual float scroll_value(bool fine, float v, float delta) const = 0;
    // The value a click steps to.
    virtual float next_value(float v) const { return v; }

    // Hands the text of v to `receiver` and answers what the receiver answers
    // (a result type must be default-constructible).
    template <class R>
    decltype(auto) get_text(float v, R&& receiver) const {
        return receive(std::forward<R>(receiver), [&](TextSink s) { write_text(v, s); });
    }
    template <class R>
    decltype(auto) get_title(R&& receiver) const {
        return receive(std::forward<R>(receiver), [&](TextSink s) { write_title(s); });
    }

protected:
    ParamHandler() = default;
    ParamHandler(const ParamHandler&) = default;
    ParamHandler& operator=(const ParamHandler&) = default;
    ~ParamHandler() = default;  // handlers are values, used through references only

private:
    template <class R, class W>
    static decltype(auto) receive(R&& receiver, W&& write) {
        using T = std::invoke_result_t<R&, std::string_view>;
        if constexpr (std::is_void_v<T>) {
            write(TextSink(receiver));
        } else {
            T out{};
            write(TextSink([&](std::string_view s) { out = receiver(s); }));
            return out;
        }
    }
};

template <class Inner>
class ParamHandlerTitle;
template <class Inner, class F>
class ParamHandlerText;
template <class Inner, class F>
class ParamHandlerDrag;
template <class Inner, class F>
class ParamHandlerScroll;

// The builders every handler offers; each returns the adaptor wrapping a copy of the handler.
template <class Self>
class HandlerBuilders {
public:
    // The title text must outlive the handler (a literal or a member).
    ParamHandlerTitle<Self> with_title(std::string_view title) const { return {self(), title}; }
    // f(v) -> text (anything that converts to std::string_view).
    template <class F>
    ParamHandlerText<Self, F> with_text(F f) const {
        return {self(), std::move(f)};
    }
    // f(fine, v, delta) -> new normalised value.
    template <class F>
    ParamHandlerDrag<Self, F> with_drag(F f) const {
        return {self(), std::move(f)};
    }
    template <class F>
    ParamHandlerScroll<Self, F> with_scroll(F f) const {
        return {self(), std::move(f)};
    }

private:
    const Self& self() const { return static_cast<const Self&>(*this); }
};

// Every operation forwards to the wrapped handler; adaptors override one.
template <class Inner, class Self>
class ForwardingHandler : public ParamHandler, public HandlerBuilders<Self> {
public:
    explicit ForwardingHandler(Inner wrapped) : inner(std::move(wrapped)) {}

    float reset() const override { return inner.reset(); }
    void set_value(float v) const override { inner.set_value(v); }
    void write_text(float v, TextSink sink) const override { inner.write_text(v, sink); }
    void write_title(TextSink sink) const override { inner.write_title(sink); }
    float get_value() const override { return inner.get_value(); }
    std::optional<float> parse_value(std::string_view text) const override { return inner.parse_value(text); }
    float drag_value(bool fine, float v, float delta) const override { return inner.drag_value(fine, v, delta); }
    float scroll_value(bool fine, float v, float delta) const override { return inner.scroll_value(fine, v, delta); }
    float next_value(float v) const override { return inner.next_value(v); }

    Inner inner;
};

template <class Inner>
class ParamHandlerTitle final : public ForwardingHandler<Inner, ParamHandlerTitle<Inner>> {
public:
    ParamHandlerTitle(Inner inner, std::string_view t)
        : ForwardingHandler<Inner, ParamHandlerTitle>(std::move(inner)), title(t) {}
    void write_title(TextSink sink) const override { sink(title); }
    std::string_view title;
};

template <class Inner, class F>
class ParamHandlerText final : public ForwardingHandler<Inner, ParamHandlerText<Inner, F>> {
public:
    ParamHandlerText(Inner inner, F fn) : ForwardingHandler<Inner, ParamHandlerText>(std::move(inner)), f(std::move(fn)) {}
    void write_text(float v, TextSink sink) const override {
        const auto& text = f(v);
        sink(std::string_view(text));
    }
    F f;
};

template <class Inner, class F>
class ParamHandlerDrag final : public ForwardingHandler<Inner, ParamHandlerDrag<Inner, F>> {
public:
    ParamHandlerDrag(Inner inner, F fn) : ForwardingHandler<Inner, ParamHandlerDrag>(std::move(inner)), f(std::move(fn)) {}
    float drag_value(bool fine, float v, float delta) const override { return f(fine, v, delta); }
    F f;
};

template <class Inner, class F>
class ParamHandlerScroll final : public ForwardingHandler<Inner, ParamHandlerScroll<Inner, F>> {
public:
    ParamHandlerScroll(Inner inner, F fn)
        : ForwardingHandler<Inner, ParamHandlerScroll>(std::move(inner)), f(std::move(fn)) {}
    float scroll_value(bool fine, float v, float delta) const override { return f(fine, v, delta); }
    F f;
};

// Hands text to sink in lower case (ASCII letters only).
void write_lower(std::string_view text, TextSink sink);

// What every parameter kind shares: default, texts in lower case, the current
// value including the host's modulation, and the parameter's own parser.
template <class Self, class P>
class ParamKindHandler : public ParamHandler, public HandlerBuilders<Self> {
public:
    explicit ParamKindHandler(const P& p) : param(&p) {}

    float reset() const override { return param->default_normalized(); }
    void write_text(float v, TextSink sink) const override { write_lower(param->normalized_to_text(v, true), sink); }
    void write_title(TextSink sink) const override { write_lower(param->name(), sink); }
    float get_value() const override { return param->modulated_normalized(); }
    std::optional<float> parse_value(std::string_view text) const override {
        return param->text_to_normalized(text);
    }

    const P* param;
};

// A float parameter. Its bare drag and wheel move the normalised value
// linearly (drag 0.005 per unit, fine 0.001; wheel 0.05 per step, fine 0.01).
class FloatParamHandler final : public ParamKindHandler<FloatParamHandler, framework::FloatParam> {
public:
    using ParamKindHandler::ParamKindHandler;

    void set_value(float v) const override;
    float drag_value(bool fine, float v, float delta) const override;
    float scroll_value(bool fine, float v, float delta) const override;

    // The plain value of a normalised one, and back (clamped to the range).
    float plain(float v) const { return param->preview_plain(v); }
    float normalized(float plain) const { return param->preview_normalized(plain); }
};

// On above one half (0.5 itself is off).
class BoolParamHandler final : public ParamKindHandler<BoolParamHandler, framework::BoolParam> {
public:
    using ParamKindHandler::ParamKindHandler;

    void set_value(float v) const override;
    float drag_value(bool fine, float v, float delta) const override;
    float scroll_value(bool fine, float v, float delta) const override;
    float next_value(float v) const override;
};

// Variants 0..N-1; a normalised value maps to the nearest index of the
// parameter's index range (clamped; NaN gives 0).
class EnumParamHandler final : public ParamKindHandler<EnumParamHandler, framework::EnumParamBase> {
public:
    using ParamKindHandler::ParamKindHandler;

    void set_value(float v) const override;
    float drag_value(bool fine, float v, float delta) const override;
    float scroll_value(bool fine, float v, float delta) const override;
    float next_value(float v) const override;

    int32_t index(float v) const;
    float normalized(int32_t index) const;
};

inline FloatParamHandler param_handler(const framework::FloatParam& p) { return FloatParamHandler(p); }
inline BoolParamHandler param_handler(const framework::BoolParam& p) { return BoolParamHandler(p); }
inline EnumParamHandler param_handler(const framework::EnumParamBase& p) { return EnumParamHandler(p); }

}  // namespace zorvik::gui::imp::widgets
