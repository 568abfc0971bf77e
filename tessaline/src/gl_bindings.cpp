/*
 * Resolves OpenGL entry points through a caller-supplied loader, trying each candidate name in
 * turn. When no name resolves, a stub is bound that stops with a fatal error when called. It also
 * exposes the candidate names per function; both tables expand from TESSALINE_GL_FUNCTIONS, so
 * they list functions in the same order.
 */
#include "tessaline/gl_bindings.h"

#include <cstdint>
#include <initializer_list>

#include "tessaline/fatal.h"

namespace tessaline::opengl {

namespace {

template <class F>
struct Unloaded;

template <class R, class... A>
struct Unloaded<R(APIENTRYP)(A...)> {
  static R APIENTRY call(A...) { fatal("called an unloaded opengl function"); }
};

// Some loaders answer small values instead of null for unknown names.
bool missing(const void* address) {
  const auto value = reinterpret_cast<std::intptr_t>(address);
  // Addresses from -1 to 7 are treated the same as null.
  return value >= -1 && value <= 7;
}

template <class F>
F load(const GlLoader& loader, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const void* address = loader(name);
    if (!missing(address)) return reinterpret_cast<F>(const_cast<void*>(address));
  }
  // The fallback keeps the member callable, so a missing function fails only when it is actually
  // used.
  return &Unloaded<F>::call;
}

// One entry per function, holding its candidate names and their count.
constexpr GlEntryNames kNames[] = {
#define TESSALINE_GL_NAMES(member, type, ...)                                 \
  GlEntryNames{{__VA_ARGS__}, std::initializer_list<const char*>{__VA_ARGS__}.size()},
    TESSALINE_GL_FUNCTIONS(TESSALINE_GL_NAMES)
#undef TESSALINE_GL_NAMES
};

}  // namespace

GlBindings GlBindings::load_from(const GlLoader& loader) {
  GlBindings bindings;
#define TESSALINE_GL_LOAD(member, type, ...) bindings.member = load<type>(loader, {__VA_ARGS__});
  TESSALINE_GL_FUNCTIONS(TESSALINE_GL_LOAD)
#undef TESSALINE_GL_LOAD
  return bindings;
}

std::span<const GlEntryNames> gl_entry_names() { return kNames; }

}  // namespace tessaline::opengl
