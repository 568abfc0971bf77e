#pragma once
// The part of the editor that outlives every window: size, host scale and the
// open flags. One per plug-in instance; a cheap clonable handle.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace zorvik::gui {

// The UI as the editor host runs it: the builder is called once per opened
// window and once per size measurement, and returns the frame function,
// which is called once per frame for the life of its window.
using FrameFn = std::function<void()>;
using UiBuilder = std::function<FrameFn()>;

class EditorImpl;

// The scale factors the editor takes from the host or the window system. Real
// desktops stay within 1 to 4; far beyond, the window outgrows what X11 and GL
// can hold (see window_side_max).
inline constexpr float host_scale_min = 0.25f;
inline constexpr float host_scale_max = 8.0f;
// A factor that is not finite or not positive means nothing: nullopt, and the
// editor keeps the scale it has. Others are clamped to the range above.
inline std::optional<float> accepted_host_scale(float scale) {
    if (!std::isfinite(scale) || !(scale > 0.0f)) return std::nullopt;
    return std::clamp(scale, host_scale_min, host_scale_max);
}

struct EditorInner {
    // (width, height) in logical units packed in one word, so readers never see half an update.
    std::atomic<uint64_t> size{pack(500.0f, 500.0f)};
    std::atomic<float> scale{1.0f};
    // Set once the host has given a scale factor; the window system's own
    // factor then no longer replaces it.
    std::atomic<bool> scale_from_host{false};
    std::atomic<bool> open{false};
    std::atomic<bool> closed_seen{false};

    static constexpr uint64_t pack(float w, float h) {
        return uint64_t(std::bit_cast<uint32_t>(w)) | (uint64_t(std::bit_cast<uint32_t>(h)) << 32);
    }
};

class EditorState {
public:
    static EditorState create() { return EditorState(std::make_shared<EditorInner>()); }

    // Audio thread: one atomic load, never blocks.
    bool is_open() const { return inner_->open.load(std::memory_order_relaxed); }

    std::pair<float, float> size() const {
        const uint64_t v = inner_->size.load(std::memory_order_acquire);
        return {std::bit_cast<float>(uint32_t(v)), std::bit_cast<float>(uint32_t(v >> 32))};
    }
    void set_size(float width, float height) {
        inner_->size.store(EditorInner::pack(width, height), std::memory_order_release);
    }
    float scale() const { return inner_->scale.load(std::memory_order_acquire); }
    // The host's scale notice: always wins. A meaningless factor is ignored.
    void set_host_scale(float scale) {
        const auto accepted = accepted_host_scale(scale);
        if (!accepted) return;
        inner_->scale_from_host.store(true, std::memory_order_release);
        inner_->scale.store(*accepted, std::memory_order_release);
    }
    // The window system's scale factor: used only while the host has set none.
    void offer_window_scale(float scale) {
        const auto accepted = accepted_host_scale(scale);
        if (accepted && !inner_->scale_from_host.load(std::memory_order_acquire))
            inner_->scale.store(*accepted, std::memory_order_release);
    }
    void set_open(bool open) { inner_->open.store(open, std::memory_order_seq_cst); }
    bool closed_seen() const { return inner_->closed_seen.load(std::memory_order_acquire); }
    void set_closed_seen(bool seen) { inner_->closed_seen.store(seen, std::memory_order_release); }

    EditorInner& inner() const { return *inner_; }

    // The editor object for the host, running `builder`'s UI (defined with the
    // editor host, which links the window and the renderer).
    EditorImpl open(UiBuilder builder) const;

private:
    explicit EditorState(std::shared_ptr<EditorInner> inner) : inner_(std::move(inner)) {}
    std::shared_ptr<EditorInner> inner_;
};

}  // namespace zorvik::gui
