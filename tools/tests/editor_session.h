#pragma once
// End-to-end sessions with the product's editor: the built plug-in loaded by
// our CLAP or VST3 test host, its editor opened in a parent window under the
// X server, driven by XTest input, with the parameter gestures the host sees,
// pixel read-back, screenshots and the editor's preferences file in a private
// data directory. Tests derive from EditorSession and are instantiated for
// both standards (see INSTANTIATE_EDITOR_SESSION).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "clap_flush.h"
#include "testing/private_dir.h"
#include "clap_host.h"
#include "vst3_host.h"
#include "x_desk.h"

namespace testhost {

using namespace std::chrono_literals;

// The plug-in fixes its data directory at first use: a test program sets a
// private one for the whole run with
//   ::testing::AddGlobalTestEnvironment(new PrivateDataDir);
class PrivateDataDir : public testsupport::PrivateDir {
public:
    PrivateDataDir() : PrivateDir("XDG_DATA_HOME") {}
};

// The editor's preferences file.
inline std::filesystem::path prefs_file() {
    return std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "zorvik" / "pemrix" / "config.json";
}
inline void write_prefs(const std::string& json) {
    std::filesystem::create_directories(prefs_file().parent_path());
    std::ofstream(prefs_file(), std::ios::binary) << json;
}
inline std::optional<std::string> read_prefs() {
    std::ifstream in(prefs_file(), std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
inline void clear_prefs() { std::filesystem::remove(prefs_file()); }

// One parameter gesture as the host saw it.
struct Gesture {
    uint32_t id = 0;
    std::vector<double> values;  // as the standard sends them: CLAP plain, VST3 normalised
    bool well_formed = false;    // one begin, values, one end, all of one parameter
};

enum class Standard { Clap, Vst3 };

// The plug-in's editor in one of our hosts.
class HostedEditor {
public:
    virtual ~HostedEditor() = default;
    virtual bool ok() const = 0;
    // The size the host is told before the editor opens.
    virtual std::pair<uint32_t, uint32_t> told_size() = 0;
    virtual bool open(uint64_t parent) = 0;
    virtual void close() = 0;
    // Runs the host's side until the plug-in ended a gesture (or a time-out);
    // answers the gestures it saw, in order.
    virtual std::vector<Gesture> gestures() = 0;
    // The value the host reads back, in the standard's own form.
    virtual double value(uint32_t id) = 0;
    // Resize requests the editor made, and the last size it asked for.
    virtual int resizes() = 0;
    virtual std::pair<uint32_t, uint32_t> last_resize() = 0;
    // Lets the host's side run (VST3 run loop timer); CLAP needs nothing.
    virtual void pump() {}
    // The host hides the editor it keeps, or shows it again: CLAP's gui hide
    // and show; VST3 has only the view's removed() and a new attached().
    virtual bool set_shown(bool shown) = 0;
    // Sets a value as the host does, in the standard's own form.
    virtual void set_value(uint32_t id, double value) = 0;
    // The host's content scale while the editor is open (CLAP gui set_scale,
    // VST3 IPlugViewContentScaleSupport).
    virtual void set_scale(double scale) = 0;
    // One block of stereo audio through the plug-in, in place, as the host's
    // audio thread runs it; the first activates the plug-in at kRate.
    static constexpr double kRate = 48000.0;
    static constexpr uint32_t kMaxBlock = 1024;
    virtual bool process(float* const* channels, uint32_t frames) = 0;
};

inline std::vector<Gesture> group_gestures(const std::vector<std::pair<char, std::pair<uint32_t, double>>>& events) {
    std::vector<Gesture> out;
    std::vector<size_t> open;  // indexes of gestures not yet ended
    for (const auto& [kind, e] : events) {
        const auto [id, value] = e;
        size_t found = out.size();
        for (size_t i : open)
            if (out[i].id == id) found = i;
        if (kind == 'b') {
            out.push_back({id, {}, found == out.size()});
            open.push_back(out.size() - 1);
        } else if (found == out.size()) {
            out.push_back({id, {value}, false});
        } else if (kind == 'v') {
            out[found].values.push_back(value);
        } else {
            std::erase(open, found);
        }
    }
    for (size_t i : open) out[i].well_formed = false;
    for (Gesture& g : out) g.well_formed = g.well_formed && !g.values.empty();
    return out;
}

class ClapEditorHost final : public HostedEditor {
public:
    explicit ClapEditorHost(const char* path) : lib_(path) {
        if (!lib_.ok()) return;
        inst_ = std::make_unique<ClapInstance>(lib_, "zorvik.pemrix");
        if (!inst_->ok()) return;
        gui_ = inst_->ext<clap::PluginGui>(clap::kExtGui);
        params_ = inst_->ext<clap::PluginParams>(clap::kExtParams);
    }
    ~ClapEditorHost() override {
        if (created_) close();
    }
    bool ok() const override { return gui_ && params_; }
    std::pair<uint32_t, uint32_t> told_size() override {
        uint32_t w = 0, h = 0;
        const bool created = created_ || (created_ = gui_->create(inst_->plugin(), "x11", false));
        if (created) gui_->get_size(inst_->plugin(), &w, &h);
        return {w, h};
    }
    bool open(uint64_t parent) override {
        if (!created_ && !(created_ = gui_->create(inst_->plugin(), "x11", false))) return false;
        const clap::Window w{clap::kWindowApiX11, {static_cast<unsigned long>(parent)}};
        return gui_->set_parent(inst_->plugin(), &w);
    }
    void close() override {
        gui_->destroy(inst_->plugin());
        created_ = false;
    }
    bool set_shown(bool shown) override {
        return shown ? gui_->show(inst_->plugin()) : gui_->hide(inst_->plugin());
    }
    // Between blocks, through the parameters' flush.
    void set_value(uint32_t id, double value) override {
        EventList events;
        events.add_param_value(id, value);
        params_->flush(inst_->plugin(), events.input(), events.output());
    }
    std::vector<Gesture> gestures() override {
        std::vector<std::pair<char, std::pair<uint32_t, double>>> events;
        for (const auto& e : flush_until_gesture_end(params_, inst_->plugin())) {
            const char kind = e.header.type == clap::kEventParamGestureBegin ? 'b'
                              : e.header.type == clap::kEventParamGestureEnd ? 'e'
                                                                             : 'v';
            events.push_back({kind, {e.param_id, e.value}});
        }
        return group_gestures(events);
    }
    double value(uint32_t id) override {
        double v = NAN;
        params_->get_value(inst_->plugin(), id, &v);
        return v;
    }
    int resizes() override { return inst_->calls().request_resize; }
    std::pair<uint32_t, uint32_t> last_resize() override {
        return {inst_->calls().resize_width, inst_->calls().resize_height};
    }
    void set_scale(double scale) override { gui_->set_scale(inst_->plugin(), scale); }
    bool process(float* const* channels, uint32_t frames) override {
        if (!active_ && !(active_ = inst_->activate(kRate, kMaxBlock))) return false;
        return inst_->process(channels, 2, channels, 2, nullptr, 0, frames) != clap::kProcessError;
    }

private:
    ClapLibrary lib_;
    std::unique_ptr<ClapInstance> inst_;
    const clap::PluginGui* gui_ = nullptr;
    const clap::PluginParams* params_ = nullptr;
    bool created_ = false;
    bool active_ = false;
};

class Vst3EditorHost final : public HostedEditor {
public:
    explicit Vst3EditorHost(const char* path) : lib_(path) {
        if (!lib_.ok()) return;
        inst_ = std::make_unique<Vst3Instance>(lib_);
        if (!inst_->ok()) return;
        inst_->controller->setComponentHandler(&handler_);
    }
    ~Vst3EditorHost() override {
        if (view_) close();
        if (inst_) inst_->controller->setComponentHandler(nullptr);
    }
    bool ok() const override { return inst_ && inst_->ok(); }
    std::pair<uint32_t, uint32_t> told_size() override {
        framework::vst3::IPlugView* view = inst_->controller->createView("editor");
        if (!view) return {0, 0};
        framework::vst3::ViewRect r{};
        view->getSize(&r);
        view->release();
        return {uint32_t(r.right - r.left), uint32_t(r.bottom - r.top)};
    }
    bool open(uint64_t parent) override {
        view_ = inst_->controller->createView("editor");
        if (!view_) return false;
        view_->setFrame(&frame_);
        parent_ = parent;
        return view_->attached(reinterpret_cast<void*>(uintptr_t(parent)), framework::vst3::kPlatformTypeX11) ==
               framework::vst3::kResultOk;
    }
    bool set_shown(bool shown) override {
        if (!shown) return view_->removed() == framework::vst3::kResultOk;
        return view_->attached(reinterpret_cast<void*>(uintptr_t(parent_)), framework::vst3::kPlatformTypeX11) ==
               framework::vst3::kResultOk;
    }
    void set_value(uint32_t id, double value) override { inst_->controller->setParamNormalized(id, value); }
    void close() override {
        view_->removed();
        view_->setFrame(nullptr);
        view_->release();
        view_ = nullptr;
    }
    std::vector<Gesture> gestures() override {
        const size_t from = seen_;
        eventually([&] {
            frame_.tick();
            return handler_.edits.size() > from && handler_.edits.back().first == "end";
        });
        std::vector<std::pair<char, std::pair<uint32_t, double>>> events;
        for (size_t i = from; i < handler_.edits.size(); ++i) {
            const auto& [kind, e] = handler_.edits[i];
            events.push_back({kind == "begin" ? 'b' : kind == "end" ? 'e' : 'v', e});
        }
        seen_ = handler_.edits.size();
        return group_gestures(events);
    }
    double value(uint32_t id) override { return inst_->controller->getParamNormalized(id); }
    int resizes() override { return frame_.resizes; }
    std::pair<uint32_t, uint32_t> last_resize() override {
        return {uint32_t(frame_.resized.right - frame_.resized.left),
                uint32_t(frame_.resized.bottom - frame_.resized.top)};
    }
    void pump() override { frame_.tick(); }
    void set_scale(double scale) override {
        void* support = nullptr;
        if (view_->queryInterface(tuid(published::IPlugViewContentScaleSupport), &support) != framework::vst3::kResultOk ||
            !support)
            return;
        auto* scaling = static_cast<framework::vst3::IPlugViewContentScaleSupport*>(support);
        scaling->setContentScaleFactor(float(scale));
        scaling->release();
    }
    bool process(float* const* channels, uint32_t frames) override {
        if (!active_ && !(active_ = inst_->activate(kRate, int32_t(kMaxBlock)))) return false;
        return inst_->process(channels, 2, channels, 2, nullptr, 0, int32_t(frames)) == framework::vst3::kResultOk;
    }

private:
    Vst3Library lib_;
    std::unique_ptr<Vst3Instance> inst_;
    ComponentHandler handler_;
    PlugFrame frame_;
    framework::vst3::IPlugView* view_ = nullptr;
    uint64_t parent_ = 0;
    size_t seen_ = 0;
    bool active_ = false;
};

// The fixture: a parent window asked for at the screen's origin, one hosted
// editor, pointer helpers at window positions of the editor that hold each
// press for several frames. Under a window manager the parent is framed and
// may be placed elsewhere: positions go through where it really is.
class EditorSession : public ::testing::TestWithParam<Standard> {
protected:
    static constexpr unsigned kParentSide = 1000;

    void SetUp() override {
        if (!desk_.ok()) GTEST_SKIP() << "no X display";
        desk_.move(1200, 1000);  // off the parent, so nothing is hovered
        parent_ = desk_.make_parent(0, 0, kParentSide, kParentSide);
        if (GetParam() == Standard::Clap)
            host_ = std::make_unique<ClapEditorHost>(PEMRIX_CLAP_PATH);
        else
            host_ = std::make_unique<Vst3EditorHost>(PEMRIX_VST3_PATH);
        ASSERT_TRUE(host_->ok());
    }
    void TearDown() override {
        if (!desk_.ok()) return;  // SetUp skipped: nothing was made, and there is no display to send keys to
        host_.reset();
        if (parent_) desk_.destroy(parent_);
        clear_prefs();
        for (const char* k : {"Shift_L", "Alt_L", "Control_L"}) desk_.key(k, false);
    }

    // Opens the editor and waits until the child window shows `ready` (by
    // default: something other than the parent's colour at its centre).
    uint64_t open(std::function<bool(const XDesk::Image&)> ready = {}) {
        if (!host_->open(parent_)) return 0;
        uint64_t child = 0;
        const bool drawn = eventually([&] {
            host_->pump();
            const auto kids = desk_.children(parent_);
            if (kids.size() != 1) return false;
            child = kids[0];
            const XDesk::Image img = desk_.grab(child);
            if (img.rgb.empty()) return false;
            return ready ? ready(img) : img.at(img.width / 2, img.height / 2) != XDesk::kParentColour;
        });
        if (!drawn && child) screenshot(child, "not_ready");  // what showed instead
        return drawn ? child : 0;
    }

    // Input at window positions. Frames sample input once each, so every
    // change is held long enough for a few frames to see it, even on a busy
    // machine where a software-rendered frame takes tens of milliseconds.
    static void settle() { std::this_thread::sleep_for(200ms); }
    // The pointer to a window position of the editor, without waiting for a frame.
    void place(int x, int y) {
        const auto [ox, oy] = desk_.origin(parent_).value_or(std::pair{0, 0});
        desk_.move(ox + x, oy + y);
        desk_.sync();
    }
    void move(int x, int y) {
        place(x, y);
        settle();
    }
    // A left press held for `hold`, shorter than the double-click time.
    void tap(std::chrono::milliseconds hold) {
        desk_.button(1, true);
        desk_.sync();
        std::this_thread::sleep_for(hold);
        desk_.button(1, false);
        desk_.sync();
    }
    void press(unsigned button = 1) {
        desk_.button(button, true);
        desk_.sync();
        settle();
    }
    void release(unsigned button = 1) {
        desk_.button(button, false);
        desk_.sync();
        settle();
    }
    // Apart from any earlier press by more than the double-click time.
    void click(int x, int y) {
        std::this_thread::sleep_for(250ms);
        move(x, y);
        press();
        release();
    }
    // Two presses well inside the double-click time; the second is held
    // long enough for a frame to see it.
    void double_click(int x, int y) {
        move(x, y);
        tap(40ms);
        std::this_thread::sleep_for(40ms);
        press();
        release();
    }
    // Press and release back to back, as a quick tap does: both may arrive
    // between two frames.
    void quick_click(int x, int y) {
        move(x, y);
        desk_.button(1, true);
        desk_.button(1, false);
        desk_.sync();
    }
    // A left drag from (x0, y0) to (x1, y1) in `steps` moves.
    void drag(int x0, int y0, int x1, int y1, int steps = 4) {
        move(x0, y0);
        press();
        for (int s = 1; s <= steps; ++s) move(x0 + (x1 - x0) * s / steps, y0 + (y1 - y0) * s / steps);
        settle();  // the last position seen with the button still down
        release();
    }
    void hold_key(const char* keysym, bool down) {
        desk_.key(keysym, down);
        desk_.sync();
        settle();
    }

    // Clicks until the picture shows `effect` (a click lost to a slow frame
    // is clicked again); answers whether it did.
    bool click_until(uint64_t child, int x, int y, const std::function<bool(const XDesk::Image&)>& effect) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            click(x, y);
            if (eventually(
                    [&] {
                        const XDesk::Image img = desk_.grab(child);
                        return !img.rgb.empty() && effect(img);
                    },
                    3s))
                return true;
        }
        return false;
    }

    // Saves the child's picture under the screenshot folder; answers it.
    XDesk::Image screenshot(uint64_t child, const std::string& name) {
        XDesk::Image img;
        eventually([&] {
            img = desk_.grab(child);
            return !img.rgb.empty();
        });
        const std::string std_name = GetParam() == Standard::Clap ? "clap" : "vst3";
        const std::string screen = desk_.window_manager() ? "wm_" : "";
        std::filesystem::create_directories(EDITOR_SCREENSHOT_DIR);
        XDesk::save_png(img, std::string(EDITOR_SCREENSHOT_DIR) + "/" + screen + name + "_" + std_name + ".png");
        return img;
    }

    XDesk desk_;
    uint64_t parent_ = 0;
    std::unique_ptr<HostedEditor> host_;
};

#define INSTANTIATE_EDITOR_SESSION(suite)                                                              \
    INSTANTIATE_TEST_SUITE_P(Hosts, suite, ::testing::Values(testhost::Standard::Clap, testhost::Standard::Vst3), \
                             [](const auto& info) { return info.param == testhost::Standard::Clap ? "Clap" : "Vst3"; })

}  // namespace testhost
