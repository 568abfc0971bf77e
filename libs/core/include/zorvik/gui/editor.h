#pragma once
// The toolkit's editor as the plug-in framework sees it: the editor object
// (answers the host's size questions, opens windows), the closer the host
// keeps while a window is open, and the handler that runs one immediate-mode
// frame per window frame.
//
// Threads: the editor object and the closer live on the host's GUI thread;
// the window handler, the Engine and every OpenGL call on the window's thread.
// EditorState is the only thing the two share.
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include "framework/plugin.h"
#include "zorvik/gui/editor_state.h"
#include "zorvik/gui/engine.h"
#include "zorvik/window/window.h"

namespace zorvik::gui {

class EditorImpl final : public framework::HostEditor {
public:
    EditorImpl(EditorState state, std::shared_ptr<const UiBuilder> builder);

    // Opens a child window of the host's X11 window; null (reason logged)
    // when the window, its GL context or a GL 3.3 context cannot be had.
    std::unique_ptr<framework::EditorHandle> spawn(const framework::ParentWindow& parent,
                                                   std::shared_ptr<framework::HostEditContext> context) override;
    // The stored size minus one per axis; without an open window the UI is
    // first run once in a measuring context to find the size it wants.
    std::pair<uint32_t, uint32_t> size() const override;
    // Stores the host's factor for the next frame; answers false.
    bool set_scale_factor(float factor) override;
    // The frame reads every parameter afresh, so the notices need nothing.
    void param_value_changed(std::string_view, float) override {}
    void param_modulation_changed(std::string_view, float) override {}
    void param_values_changed() override {}

private:
    mutable EditorState state_;  // a handle: measuring stores into the shared record
    std::shared_ptr<const UiBuilder> builder_;
};

// Owned by the host while the window is open; dropping it closes the window
// once the window's thread has seen the close (or a bounded wait has passed).
class EditorCloserImpl final : public framework::EditorHandle {
public:
    // Longest wait for the window thread to enter a frame after the close;
    // a window thread that stops delivering frames is not waited for longer.
    static constexpr std::chrono::milliseconds close_wait{1000};

    EditorCloserImpl(window::WindowHandle window, EditorState state)
        : window_(std::move(window)), state_(std::move(state)) {}
    ~EditorCloserImpl() override;
    // The host's show and hide: a hidden editor draws no frames.
    void set_visible(bool visible) override { window_.set_visible(visible); }

private:
    window::WindowHandle window_;
    EditorState state_;
};

// The handler of one open window; built and used on the window's thread.
class WindowHandlerImpl final : public window::WindowHandler {
public:
    WindowHandlerImpl(std::shared_ptr<framework::HostEditContext> context, EditorState state,
                      std::shared_ptr<const UiBuilder> builder);

    void on_frame(window::Window& window) override;
    window::EventStatus on_event(window::Window& window, const window::Event& event) override;
    // Answers the close handshake while frames are paused.
    void on_idle(window::Window& window) override;

    const Engine& engine() const { return engine_; }

private:
    Engine engine_;
    std::shared_ptr<const UiBuilder> builder_;
    std::optional<FrameFn> ui_frame_;  // built on the first frame; goes before the engine
    bool owed_ = false;  // a frame had to be drawn and could not be
};

}  // namespace zorvik::gui
