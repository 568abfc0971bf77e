// CPU cost of building and encoding a frame of quads, and the whole frame on
// Mesa's software renderer.

#include <benchmark/benchmark.h>

#include <GL/glcorearb.h>
#include <EGL/egl.h>

#include "drawables.h"
#include "egl_context.h"
#include "tessaline/opengl.h"

namespace {

using namespace tessaline;

static constexpr int kSide = 512;

// Quad q of a frame: a 12 × 12 tile of a 42-column grid, colour from its index.
template <class Target>
void draw_quads(Target& target, int count) {
  // 42 tiles of 12 pixels span 504 of the 512-pixel side; quad 43 lands at left 12, top 12, and
  // quad 1764 (42 × 42) wraps back to 0, 0.
  for (int q = 0; q < count; ++q) {
    const auto left = static_cast<std::uint16_t>((q % 42) * 12);
    const auto top = static_cast<std::uint16_t>((q / 42 % 42) * 12);
    // The byte cast makes the shade repeat every 256 quads.
    const auto shade = static_cast<std::uint8_t>(q);
    // Even quads are 10 × 10 Solid and odd ones 8 × 8 Wide, so every frame mixes both registered
    // kinds.
    if (q % 2 == 0) {
      target.draw(testing::Solid{{shade, 80, 160, 200}},
                Bounds{top, left, static_cast<std::uint16_t>(top + 10),
                       static_cast<std::uint16_t>(left + 10)});
    } else {
      target.draw(testing::Wide{{1.0f, 2.0f, 3.0f, 4.0f}, {shade, 20, 40, 255}},
                Bounds{top, left, static_cast<std::uint16_t>(top + 8),
                       static_cast<std::uint16_t>(left + 8)});
    }
  }
}

// CPU cost only: no GL context is made, and both kinds are registered once, outside the timed
// loop.
void BM_BuildAndEncodeFrame(benchmark::State& state) {
  opengl::GlData data;
  data.register_<testing::Solid>();
  data.register_<testing::Wide>();
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    data.begin_pass(kSide, kSide);
    draw_quads(data, count);
    benchmark::DoNotOptimize(data.encoder.data.data());
    // Resetting the pass and clearing the encoder each pass keeps quads from piling up across
    // frames.
    data.pass.reset();
    data.encoder.clear();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_BuildAndEncodeFrame)->Arg(1000)->Arg(10000);

void BM_SoftwareFrame(benchmark::State& state) {
  testing::EglContext egl(kSide, kSide);
  if (!egl.error().empty()) {
    state.SkipWithError(egl.error().c_str());
    return;
  }
  auto finish = reinterpret_cast<PFNGLFINISHPROC>(eglGetProcAddress("glFinish"));
  opengl::OpenGl gl(egl.loader(), false);
  const int count = static_cast<int>(state.range(0));
  // Both kinds are registered again inside every frame passed to render.
  auto frame = [&](opengl::OpenGl& r) {
    r.register_<testing::Solid>();
    r.register_<testing::Wide>();
    draw_quads(r, count);
  };
  // The first render runs untimed so the program build stays out of the measurement.
  gl.render(kSide, kSide, frame);  // builds the program
  for (auto _ : state) {
    gl.render(kSide, kSide, frame);
    // glFinish makes the time include the software renderer finishing the frame.
    finish();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SoftwareFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
