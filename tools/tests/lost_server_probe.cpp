// A host that opens an editor window while its X server may die at any moment.
// Run by lost_server_test in a process of its own, so that a crash of the
// window code shows as this process's death and not the test runner's.
//
//   lost_server_probe window          the window library directly
//   lost_server_probe clap PLUGIN     the plug-in's editor through our CLAP host
//
// The conversation on the standard streams, one byte each:
//   writes 'o' just before the open, then 'r' (opened) or 'f' (refused);
//   then waits for any byte or the end of its input before it closes the
//   editor and ends with status 0. Status 2: the server was gone before the
//   open began.
#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>

#include "clap_host.h"
#include "zorvik/window/window.h"

namespace zw = zorvik::window;
using namespace std::chrono_literals;

namespace {

void say(char c) { [[maybe_unused]] auto n = ::write(STDOUT_FILENO, &c, 1); }

void wait_for_go() {
    char c;
    [[maybe_unused]] auto n = ::read(STDIN_FILENO, &c, 1);
}

// A host keeps running when its own connection breaks: no exit from Xlib.
bool host_lost = false;
int note_lost(Display*) {
    host_lost = true;
    return 0;
}
void keep_running(Display*, void*) {}

class Drawing : public zw::WindowHandler {
public:
    void on_frame(zw::Window& window) override {
        if (!window.make_current()) return;
        window.swap_buffers();
        window.make_not_current();
    }
    zw::EventStatus on_event(zw::Window&, const zw::Event&) override { return zw::EventStatus::Handled; }
};

int open_window(uint64_t parent) {
    say('o');
    auto window = zw::open_child(parent, {}, [](zw::Window&) { return std::make_unique<Drawing>(); });
    say(window ? 'r' : 'f');
    wait_for_go();
    if (window) {
        // The server is gone by now: a running window notices and stops by itself.
        window->wait_until([] { return false; }, 10s);
        window->close();
    }
    return 0;
}

int open_clap_editor(uint64_t parent, const char* plugin) {
    testhost::ClapLibrary library(plugin);
    if (!library.ok()) return 3;
    testhost::ClapInstance instance(library, "zorvik.pemrix");
    if (!instance.ok()) return 3;
    auto* gui = instance.ext<testhost::clap::PluginGui>(testhost::clap::kExtGui);
    if (!gui || !gui->create(instance.plugin(), "x11", false)) return 3;
    const testhost::clap::Window w{testhost::clap::kWindowApiX11, {static_cast<unsigned long>(parent)}};
    say('o');
    const bool opened = gui->set_parent(instance.plugin(), &w);
    say(opened ? 'r' : 'f');
    wait_for_go();
    gui->destroy(instance.plugin());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (!(mode == "window" || (mode == "clap" && argc > 2))) return 64;
    XSetIOErrorHandler(note_lost);
    Display* host = XOpenDisplay(nullptr);
    if (!host) return 2;
    XSetIOErrorExitHandler(host, keep_running, nullptr);
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    const ::Window parent = XCreateWindow(host, DefaultRootWindow(host), 0, 0, 520, 520, 0, CopyFromParent,
                                          InputOutput, CopyFromParent, CWOverrideRedirect, &attrs);
    XMapWindow(host, parent);
    XSync(host, False);
    if (!parent || host_lost) return 2;
    // The host's own connection is left as it is: it may be dead by the end.
    return mode == "window" ? open_window(parent) : open_clap_editor(parent, argv[2]);
}
