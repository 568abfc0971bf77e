#pragma once
// A host's side of the X display for editor tests: its own connection, a
// parent window for the plug-in's editor, read-back of what is on screen,
// synthetic pointer input and counts of what this process holds.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/wait.h"

namespace testhost {

class XDesk {
public:
    // The parent's own colour, so a child that has not drawn yet shows it.
    static constexpr uint32_t kParentColour = 0xff00ff;

    // Connects to $DISPLAY; ok() is false without one.
    XDesk();
    ~XDesk();
    XDesk(const XDesk&) = delete;
    XDesk& operator=(const XDesk&) = delete;
    bool ok() const { return dpy_ != nullptr; }

    // A mapped top-level window at (x, y) of the screen. Under a window
    // manager it is one the manager takes over (frames, places, focuses on
    // click) as it does a host's window, and it returns once it is shown;
    // find where it went with origin().
    uint64_t make_parent(int x, int y, unsigned width, unsigned height);
    // Whether a window manager runs on the screen (it announces itself on the root).
    bool window_manager();
    // Where the window's top-left corner is on the screen.
    std::optional<std::pair<int, int>> origin(uint64_t window);
    void destroy(uint64_t window);
    // Maps or unmaps a window, as a host hides the window it keeps.
    void set_mapped(uint64_t window, bool mapped);
    // Sends the window an exposure of its whole area, as the server does when
    // it has lost what the window showed; the pixels are left as they are.
    void expose(uint64_t window);
    std::vector<uint64_t> children(uint64_t window);
    std::optional<std::pair<int, int>> size_of(uint64_t window);
    // 0xRRGGBB at a point of the window.
    std::optional<uint32_t> pixel(uint64_t window, int x, int y);

    // The whole window as 0xRRGGBB, rows top to bottom (empty when it cannot be read).
    struct Image {
        int width = 0, height = 0;
        std::vector<uint32_t> rgb;
        uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
    };
    Image grab(uint64_t window);
    // Writes an image as PNG; false on failure.
    static bool save_png(const Image& image, const std::string& path);

    // Pointer and keyboard input through the XTest extension, at screen positions.
    void move(int x, int y);
    void button(unsigned button, bool down);
    // A key by its keysym name ("Shift_L", "Alt_L", "Control_L").
    void key(const char* keysym, bool down);
    void sync();
    // Grabs the pointer for the window, as a host or a window manager may,
    // and lets it go again.
    bool grab_pointer(uint64_t window);
    void ungrab_pointer();

    // Sets the server's resource database (the root window's RESOURCE_MANAGER
    // text, as xrdb does), which connections opened from now on read; an empty
    // text removes it.
    void set_resources(const std::string& text);

    // Connections this process holds to the server (the desk's own is one).
    int own_connections();

private:
    void* dpy_ = nullptr;
};

// CTest runs the editor input tests a second time under a window manager: with
// PEMRIX_UNDER_WM set a test program takes its display from PEMRIX_WM_DISPLAY
// (set before main, ahead of every connection), and exits with this code,
// which CTest counts as skipped, when there is none.
inline constexpr int kSkipReturnCode = 77;

using testsupport::entries;
using testsupport::threads;
using testsupport::eventually;

}  // namespace testhost
