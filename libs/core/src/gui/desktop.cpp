/*
 * Opens web addresses in the desktop's default handler by running xdg-open on a detached thread,
 * after checking the address's scheme and characters; spawn_process starts a program found on PATH
 * and waits for it to finish.
 */
#include "zorvik/gui/desktop.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include "zorvik/fatal.h"

extern char** environ;

namespace zorvik::gui::desktop {
namespace {

// Folds only ASCII capitals of s, so the prefix must be given in lower case.
bool istarts_with(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool spawn_process(const char* const* argv) {
    pid_t pid = 0;
    // posix_spawnp takes char* const*; it does not modify the strings.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
    // Waits for the child so it is reaped, retrying when a signal interrupts the wait; returns
    // true once started, whatever the child's exit status.
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

bool is_web_url(std::string_view url) {
    std::string_view rest;
    if (istarts_with(url, "https://"))
        rest = url.substr(8);
    else if (istarts_with(url, "http://"))
        rest = url.substr(7);
    else
        return false;
    // A bare scheme is refused, and so is a control character anywhere in the address.
    if (rest.empty()) return false;
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

bool open_url(std::string_view url, Spawn spawn) {
    if (!is_web_url(url)) return false;
    try {
        // The address is copied into the thread since the view may not outlive the call; the
        // caller never waits for the opener.
        std::thread([text = std::string(url), spawn] {
            const char* argv[] = {"xdg-open", text.c_str(), nullptr};
            spawn(argv);  // a failure to open is not reported
        }).detach();
    } catch (const std::system_error& e) {
        fatal(std::string("failed to start the url thread: ") + e.what());
    }
    // True means accepted and handed off, not that a browser opened it.
    return true;
}

}  // namespace zorvik::gui::desktop
