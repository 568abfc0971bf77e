#pragma once

// An off-screen OpenGL 3.3 core context on Mesa through EGL (surfaceless
// platform, pbuffer surface), for tests and benchmarks.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tessaline/opengl.h"

namespace tessaline::testing {

class EglContext {
 public:
  EglContext(int width, int height);
  ~EglContext();
  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;

  // Empty when the context is usable, else what failed.
  const std::string& error() const { return error_; }
  opengl::GlLoader loader() const;

  void clear_color(float r, float g, float b, float a) const;
  // RGBA bytes, rows top to bottom.
  std::vector<std::array<std::uint8_t, 4>> read_pixels() const;
  std::array<std::uint8_t, 4> pixel(int x, int y) const { return read_pixels()[y * width_ + x]; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_;
  int height_;
  void* display_ = nullptr;
  void* context_ = nullptr;
  void* surface_ = nullptr;
  std::string error_;
};

}  // namespace tessaline::testing
