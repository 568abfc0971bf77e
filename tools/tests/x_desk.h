#pragma once
// A host's side of the X display for editor tests: its own connection, a
// parent window for the plug-in's editor, read-back of what is on screen,
// synthetic pointer input and counts of what this process holds.
#include <cstdint>
#include <optional>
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

    // A mapped top-level window at (x, y) of the screen.
    uint64_t make_parent(int x, int y, unsigned width, unsigned height);
    void destroy(uint64_t window);
    std::vector<uint64_t> children(uint64_t window);
    std::optional<std::pair<int, int>> size_of(uint64_t window);
    // 0xRRGGBB at a point of the window.
    std::optional<uint32_t> pixel(uint64_t window, int x, int y);

    // Pointer input through the XTest extension, at screen positions.
    void move(int x, int y);
    void button(unsigned button, bool down);
    void sync();

    // Connections this process holds to the server (the desk's own is one).
    int own_connections();

private:
    void* dpy_ = nullptr;
};

using testsupport::entries;
using testsupport::threads;
using testsupport::eventually;

}  // namespace testhost
