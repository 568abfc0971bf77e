/*
 * Runs the editor frame by frame against an off-screen EGL surface sized from the canvas and zoom.
 * Each frame installs the engine and GL backend as the live GUI context and runs the editor's
 * frame function, built once from the plug-in's shared state. It then closes the GL pass and the
 * engine frame.
 */
#include "offscreen_editor.h"

#include <GL/glcorearb.h>
#include <EGL/egl.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "ui/state.h"
#include "ui/ui.h"
#include "zorvik/gui/context.h"
#include "zorvik/util/config.h"

namespace pemrix::offscreen {

void private_preferences(float zoom) {
    // The folder is made once per process. Later calls only store the zoom.
    static const bool made = [] {
        char dir[] = "/tmp/pemrix-offscreen-XXXXXX";
        if (!mkdtemp(dir)) return false;
        setenv("XDG_DATA_HOME", dir, 1);
        return true;
    }();
    if (made) zorvik::config::save_pref(ui::pref::user_scale, zoom);
}

namespace {
// Rounds down. Example: 500 units at zoom 1.5 give 750 pixels, and 499.9 pixels give 499.
int side(float units, float zoom) { return static_cast<int>(std::floor(units * zoom)); }
}  // namespace

OffscreenEditor::OffscreenEditor(float zoom, std::shared_ptr<framework::HostEditContext> host)
    : egl_(side(ui::canvas_width, zoom), side(ui::canvas_height, zoom)),
      gl_(egl_.loader(), false),
      engine_(std::move(host), plug.shared()->editor_state) {
    engine_.window_size = {float(egl_.width()), float(egl_.height())};
}

bool OffscreenEditor::frame() {
    gl_.begin_pass(static_cast<uint32_t>(egl_.width()), static_cast<uint32_t>(egl_.height()));
    {
        zorvik::gui::context::State live = zorvik::gui::context::Live{&engine_, &gl_};
        zorvik::gui::context::Scope scope(live);
        if (!frame_) frame_ = ui::ui(plug.shared());
        frame_();
    }
    // Asked before end_pass closes the pass.
    const bool changed = !gl_.pass_unchanged();
    gl_.end_pass();
    engine_.end_frame();
    return changed;
}

void OffscreenEditor::finish() {
    // Looked up once through EGL, as this file calls no GL entry point directly.
    static const auto gl_finish = reinterpret_cast<PFNGLFINISHPROC>(eglGetProcAddress("glFinish"));
    gl_finish();
}

}  // namespace pemrix::offscreen
