// The curve view and the spectrum display: CPU per draw call of our own code
// (a live frame without a renderer: everything up to the quads), and whole
// frames of the curve with its fan and both spectra on Mesa's software
// renderer, at zoom 1 and 2.
#include <benchmark/benchmark.h>

#include <GL/glcorearb.h>
#include <EGL/egl.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "egl_context.h"
#include "ui/curve_view.h"
#include "ui/spectrum.h"
#include "widget_frames.h"

namespace {

using namespace pemrix;
using widget_test::Frames;

constexpr float kWidth = 460.0f, kHeight = 470.0f;

// Parameters, rings and brushes of one editor, with a modulation depth on
// cutoff and resonance so that the fan has curves to draw.
struct Scene {
    PlugParams params;
    ui::GainAxis axis{0.75f, 1.0f / (-115.0f * 0.75f)};
    zorvik_dsp::heap::Buffer<float> input{1024}, output{1024}, modulation{1024};
    zorvik::gui::BrushSolid fg{230, 230, 230, 255}, bg{20, 20, 20, 255};
    ui::FilterCurveState curve;
    ui::VisualizerState spectrum_in, spectrum_out;

    Scene() {
        params.resonance.set_plain(0.6f);
        params.cutoff_mod.set_plain(2.0f);
        params.resonance_mod.set_plain(0.3f);
        std::vector<float> x(1024), y(1024), m(1024);
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double t = double(i) / 48000.0;
            x[i] = float(0.3 * std::sin(2.0 * std::numbers::pi * 220.0 * t) + 0.1 * std::sin(2.0 * std::numbers::pi * 3100.0 * t));
            y[i] = 0.7f * x[i];
            m[i] = float(0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * 2.0 * t));
        }
        input.push_slice(x);
        output.push_slice(y);
        modulation.push_slice(m);
    }

    void draw_curve(float panel) {
        curve.draw({axis, modulation, params, fg, bg, 1.0f, panel, panel > 0.0f ? 4u : 0u, false, false, true});
    }
    void draw_spectrum(ui::VisualizerState& s, const zorvik_dsp::heap::Buffer<float>& ring) {
        s.draw({axis, fg, ring, 48000.0f, 1.0f});
    }
};

void set_zoom(Frames& f, float zoom) {
    f.engine.user_scale = zoom;
    f.engine.window_size = {kWidth * zoom, kHeight * zoom};
    f.move(kWidth * zoom * 0.5f, 20.0f);  // over the canvas, away from the handles
}

// Our code alone: a live frame whose drawing target has no renderer.
template <class Draw>
void cpu_per_call(benchmark::State& state, Draw&& draw) {
    Scene scene;
    Frames frames(nullptr);
    set_zoom(frames, float(state.range(0)));
    for (auto _ : state) frames.frame([&] { draw(scene); });
}

void BM_Curve(benchmark::State& state) { cpu_per_call(state, [](Scene& s) { s.draw_curve(0.0f); }); }
void BM_CurveWithFan(benchmark::State& state) { cpu_per_call(state, [](Scene& s) { s.draw_curve(1.0f); }); }
void BM_Spectrum(benchmark::State& state) {
    cpu_per_call(state, [](Scene& s) { s.draw_spectrum(s.spectrum_out, s.output); });
}
BENCHMARK(BM_Curve)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurveWithFan)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Spectrum)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Both spectra and the curve with its fan as one frame on llvmpipe, glFinish
// included: wall time per frame; CPU is this thread's share.
void BM_SoftwareFrame(benchmark::State& state) {
    const float zoom = float(state.range(0));
    const int w = int(kWidth * zoom), h = int(kHeight * zoom);
    tessaline::testing::EglContext egl(w, h);
    if (!egl.error().empty()) {
        state.SkipWithError(egl.error().c_str());
        return;
    }
    const auto finish = reinterpret_cast<PFNGLFINISHPROC>(eglGetProcAddress("glFinish"));
    tessaline::opengl::OpenGl renderer(egl.loader(), false);
    Scene scene;
    Frames frames(&renderer);
    set_zoom(frames, zoom);
    const auto frame = [&] {
        renderer.begin_pass(w, h);
        frames.frame([&] {
            scene.draw_spectrum(scene.spectrum_in, scene.input);
            scene.draw_spectrum(scene.spectrum_out, scene.output);
            scene.draw_curve(1.0f);
        });
        renderer.end_pass();
        finish();
    };
    frame();  // builds the program
    for (auto _ : state) frame();
}
BENCHMARK(BM_SoftwareFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
