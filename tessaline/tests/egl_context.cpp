/*
 * Creates an off-screen desktop OpenGL 3.3 core context through EGL's surfaceless Mesa platform
 * with a width by height pbuffer, and reads back what was drawn. The constructor runs display,
 * initialization, config, API binding, context, surface and make-current in that order. It stops
 * at the first failure and leaves the reason in error_ instead of throwing. The GL helpers look
 * their functions up on each call and act on the current context, so they are only usable when
 * error() is empty.
 */
#include "egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

namespace tessaline::testing {

EglContext::EglContext(int width, int height) : width_(width), height_(height) {
  // An extension entry point, so it has to be looked up by name; null means this EGL cannot open a
  // platform display.
  auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (get_display == nullptr) {
    error_ = "no eglGetPlatformDisplayEXT";
    return;
  }
  EGLDisplay display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0;
  EGLint minor = 0;
  if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE) {
    error_ = "no surfaceless EGL display";
    return;
  }
  // Stored only after initialization succeeds, so the destructor skips teardown exactly when no
  // display was obtained.
  display_ = display;
  const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                      EGL_OPENGL_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                      EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_NONE};
  EGLConfig config = nullptr;
  // Receives how many configs were written, at most one here; a successful call can still report
  // zero matches.
  EGLint configs = 0;
  // eglBindAPI makes the next eglCreateContext on this thread build desktop OpenGL rather than the
  // OpenGL ES default.
  if (eglChooseConfig(display, config_attributes, &config, 1, &configs) != EGL_TRUE ||
      configs == 0 || eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
    error_ = "no RGBA8 pbuffer config for desktop OpenGL";
    return;
  }
  const EGLint context_attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                       EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                       EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  context_ = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
  const EGLint surface_attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  surface_ = eglCreatePbufferSurface(display, config, surface_attributes);
  // The pbuffer serves as both draw and read surface, which is what read_pixels reads from.
  if (context_ == EGL_NO_CONTEXT || surface_ == EGL_NO_SURFACE ||
      eglMakeCurrent(display, surface_, surface_, context_) != EGL_TRUE) {
    error_ = "no OpenGL 3.3 core context";
  }
}

EglContext::~EglContext() {
  if (display_ == nullptr) return;
  // Unbinding first lets the destroy calls release the surface and context now, instead of
  // deferring until they stop being current.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
  if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
}

opengl::GlLoader EglContext::loader() const {
  // Captures nothing, so the loader stays valid after this object is destroyed.
  return [](const char* name) -> const void* {
    return reinterpret_cast<const void*>(eglGetProcAddress(name));
  };
}

// Only sets the colour for later glClear calls; it clears nothing itself.
void EglContext::clear_color(float r, float g, float b, float a) const {
  auto set = reinterpret_cast<PFNGLCLEARCOLORPROC>(eglGetProcAddress("glClearColor"));
  set(r, g, b, a);
}

std::vector<std::array<std::uint8_t, 4>> EglContext::read_pixels() const {
  auto read = reinterpret_cast<PFNGLREADPIXELSPROC>(eglGetProcAddress("glReadPixels"));
  auto finish = reinterpret_cast<PFNGLFINISHPROC>(eglGetProcAddress("glFinish"));
  finish();
  // The product is taken in size_t so large sizes do not overflow int.
  std::vector<std::array<std::uint8_t, 4>> bottom_up(static_cast<std::size_t>(width_) * height_);
  // GL returns the bottom row first; RGBA bytes make every row a multiple of four bytes, so the
  // default pack alignment adds no padding.
  read(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  std::vector<std::array<std::uint8_t, 4>> rows(bottom_up.size());
  // Flips the rows: with height 4, output row 0 takes GL row 3 and output row 3 takes GL row 0.
  for (int y = 0; y < height_; ++y) {
    std::copy_n(bottom_up.begin() + static_cast<std::ptrdiff_t>(height_ - 1 - y) * width_, width_,
                rows.begin() + static_cast<std::ptrdiff_t>(y) * width_);
  }
  return rows;
}

}  // namespace tessaline::testing
