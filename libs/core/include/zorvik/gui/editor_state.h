#pragma once
// The part of the editor that outlives every window: size, host scale and the
// open flags. One per plug-in instance; a cheap clonable handle.
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <utility>

namespace zorvik::gui {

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
    void set_scale(float scale) { inner_->scale.store(scale, std::memory_order_release); }
    // The host's scale notice: always wins.
    void set_host_scale(float scale) {
        inner_->scale_from_host.store(true, std::memory_order_release);
        set_scale(scale);
    }
    // The window system's scale factor: used only while the host has set none.
    void offer_window_scale(float scale) {
        if (!inner_->scale_from_host.load(std::memory_order_acquire)) set_scale(scale);
    }
    void set_open(bool open) { inner_->open.store(open, std::memory_order_seq_cst); }
    bool closed_seen() const { return inner_->closed_seen.load(std::memory_order_acquire); }
    void set_closed_seen(bool seen) { inner_->closed_seen.store(seen, std::memory_order_release); }

    EditorInner& inner() const { return *inner_; }

private:
    explicit EditorState(std::shared_ptr<EditorInner> inner) : inner_(std::move(inner)) {}
    std::shared_ptr<EditorInner> inner_;
};

}  // namespace zorvik::gui
