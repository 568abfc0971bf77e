#pragma once
// The product's editor run in this process on an off-screen Mesa context: a
// plug-in object, its editor's builder and frame function, and an engine
// driven the way the editor host drives it, without a window. For the README
// picture and the editor benchmark.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "egl_context.h"
#include "plug.h"
#include "tessaline/opengl.h"
#include "zorvik/gui/engine.h"

namespace pemrix::offscreen {

// Points the preferences at a private folder (made on the first call, which
// must come before anything reads the data directory: it is fixed at first
// use) and stores the zoom the next editor opens at.
void private_preferences(float zoom);

class OffscreenEditor {
public:
    // The canvas at `zoom` (as stored in the preferences). Parameter edits
    // go to `host` where one is given; without one they are dropped.
    explicit OffscreenEditor(float zoom, std::shared_ptr<framework::HostEditContext> host = nullptr);

    const std::string& error() const { return egl_.error(); }
    int width() const { return egl_.width(); }
    int height() const { return egl_.height(); }

    // Folds a window event (window units: UI units times the zoom) into the
    // input of the next frame.
    void event(const zorvik::gui::Event& e) { engine_.do_event(e); }
    // One frame, as the editor host runs it, always drawn; answers whether
    // its picture differs from the previous frame's, which the host asks
    // before drawing (it leaves an unchanged picture on screen). The GL work
    // is not waited for.
    bool frame();
    // Waits for the GL work of the frames so far.
    void finish();
    // The picture, RGBA rows top to bottom.
    std::vector<std::array<uint8_t, 4>> pixels() const { return egl_.read_pixels(); }

    Plug plug;

private:
    tessaline::testing::EglContext egl_;
    tessaline::opengl::OpenGl gl_;
    zorvik::gui::Engine engine_;
    zorvik::gui::FrameFn frame_;
};

}  // namespace pemrix::offscreen
