#include "x_errors.h"

#include <array>
#include <atomic>
#include <mutex>

namespace zorvik::window::x_errors {
namespace {

// Handlers are called by Xlib from whichever thread meets the error, possibly
// inside the host's own Xlib calls, so they only touch these lock-free slots.
struct Slot {
    std::atomic<Display*> display{nullptr};
    std::atomic<int> error{0};
    std::atomic<bool> lost{false};
};
static constexpr size_t kMaxDisplays = 64;
std::array<Slot, kMaxDisplays> slots;

std::mutex install_mutex;  // guards the fields below; never taken by a handler
size_t watched = 0;
std::atomic<XErrorHandler> previous_error{nullptr};
std::atomic<XIOErrorHandler> previous_io{nullptr};

Slot* find(Display* dpy) {
    for (Slot& s : slots)
        if (s.display.load(std::memory_order_acquire) == dpy) return &s;
    return nullptr;
}

int on_error(Display* dpy, XErrorEvent* event) {
    if (Slot* s = find(dpy)) {
        int none = 0;
        s->error.compare_exchange_strong(none, event->error_code);
        return 0;
    }
    const XErrorHandler prev = previous_error.load();
    return prev ? prev(dpy, event) : 0;
}

int on_io_error(Display* dpy) {
    if (Slot* s = find(dpy)) {
        s->lost.store(true);
        return 0;  // Xlib then calls the display's exit handler, which returns too
    }
    const XIOErrorHandler prev = previous_io.load();
    return prev ? prev(dpy) : 0;
}

void on_io_exit(Display* dpy, void*) {
    if (Slot* s = find(dpy)) s->lost.store(true);
}

}  // namespace

bool watch(Display* dpy) {
    std::lock_guard lock(install_mutex);
    Slot* free_slot = find(nullptr);
    if (!free_slot) return false;
    free_slot->error.store(0);
    free_slot->lost.store(false);
    free_slot->display.store(dpy, std::memory_order_release);
    if (watched++ == 0) {
        previous_error.store(XSetErrorHandler(on_error));
        previous_io.store(XSetIOErrorHandler(on_io_error));
    }
    XSetIOErrorExitHandler(dpy, on_io_exit, nullptr);
    return true;
}

void unwatch(Display* dpy) {
    std::lock_guard lock(install_mutex);
    Slot* s = find(dpy);
    if (!s) return;
    s->display.store(nullptr, std::memory_order_release);
    if (--watched == 0) {
        // Put the previous handlers back unless someone installed theirs after ours.
        const XErrorHandler current = XSetErrorHandler(previous_error.load());
        if (current != on_error) XSetErrorHandler(current);
        const XIOErrorHandler current_io = XSetIOErrorHandler(previous_io.load());
        if (current_io != on_io_error) XSetIOErrorHandler(current_io);
    }
}

int take_error(Display* dpy) {
    Slot* s = find(dpy);
    return s ? s->error.exchange(0) : 0;
}

bool connection_lost(Display* dpy) {
    Slot* s = find(dpy);
    return s && s->lost.load();
}

}  // namespace zorvik::window::x_errors
