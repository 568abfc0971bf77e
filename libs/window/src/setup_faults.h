#pragma once
// Fault injection for tests of a window set-up that loses its X connection.
//
// A server can go away between any two requests of the set-up; a test cannot
// time a real server's death that precisely, so the set-up can be told to cut
// its own connection right after one of its synchronous steps. shutdown() of
// the socket is what the client sees when the server dies: reads end, writes
// fail, and the server frees what the connection held. Nothing outside the
// tests calls cut_after(); without it the checks cost one atomic load a step.
#include <cstdint>
#include <optional>

namespace zorvik::window::setup_faults {

// The set-up's steps that wait for the server, in the order they run.
enum class Step : uint8_t {
    OpenDisplay,        // XOpenDisplay
    ParentGeometry,     // the parent's geometry
    GlxVersion,         // the first GLX call
    GlxExtensions,
    FramebufferConfig,  // choosing the framebuffer configuration and its visual
    Context,            // glXCreateContextAttribsARB and its sync
    ChildWindow,        // the checked CreateWindow
    GlxWindow,          // glXCreateWindow and its sync
    MakeCurrent,
    SwapInterval,       // the swap interval, releasing the context and the sync
    Keymap,
};
inline constexpr int kSteps = int(Step::Keymap) + 1;

// The next set-up (of any window of this process) cuts its connection right
// after `step`, once; nullopt cancels a cut that has not happened yet.
void cut_after(std::optional<Step> step);

}  // namespace zorvik::window::setup_faults
