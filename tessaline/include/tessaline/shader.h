#pragma once

// What a drawable type implements: its per-quad data (declared and written in
// one fixed order) and the graph that computes its colour.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "tessaline/types.h"

namespace tessaline {

// A quad's pixel rectangle in device pixels (origin top-left, y down); right
// and bottom are exclusive.
struct Bounds {
  std::uint16_t top = 0;
  std::uint16_t left = 0;
  std::uint16_t bottom = 0;
  std::uint16_t right = 0;
};

// A decoded image, 8-bit RGBA, rows top to bottom.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// Called again at every atlas rebuild, never per frame.
using TextureLoader = std::shared_ptr<const std::function<Image()>>;

namespace data {

using types::Float;
using types::Float2;
using types::Int;
using types::Texture;

// The declaration side: a drawable declares its inputs here, in field order.
class ShaderVars {
 public:
  virtual Int read_int8() = 0;
  virtual Int read_int16() = 0;
  virtual Int read_int32() = 0;
  virtual Int read_uint8() = 0;
  virtual Int read_uint16() = 0;
  virtual Int read_uint32() = 0;
  virtual Float read_float() = 0;
  virtual Texture texture(TextureLoader loader) = 0;
  virtual Float2 resolution() = 0;

 protected:
  ~ShaderVars() = default;
};

// The encoding side: a quad writes its values here, in declaration order.
class ShaderDataWriter {
 public:
  virtual std::pair<float, float> resolution() const = 0;
  virtual void write_float(float value) = 0;
  virtual void write_int(std::int32_t value) = 0;

 protected:
  ~ShaderDataWriter() = default;
};

// How a type of per-quad data declares and writes itself. Records provide
// `Vars`, `static Vars shader_vars(ShaderVars&)` and `void write(ShaderDataWriter&) const`;
// building Vars with braces keeps the declaration order of its members.
template <class T>
struct Data;

template <class T>
concept Record = requires(const T& value, ShaderVars& vars, ShaderDataWriter& writer) {
  typename T::Vars;
  { T::shader_vars(vars) } -> std::same_as<typename T::Vars>;
  value.write(writer);
};

template <Record T>
struct Data<T> {
  using Vars = typename T::Vars;
  static Vars declare(ShaderVars& vars) { return T::shader_vars(vars); }
  static void write(const T& value, ShaderDataWriter& writer) { value.write(writer); }
};

template <>
struct Data<std::uint8_t> {
  using Vars = Int;
  static Vars declare(ShaderVars& vars) { return vars.read_uint8(); }
  static void write(std::uint8_t value, ShaderDataWriter& writer) { writer.write_int(value); }
};

template <>
struct Data<std::uint16_t> {
  using Vars = Int;
  static Vars declare(ShaderVars& vars) { return vars.read_uint16(); }
  static void write(std::uint16_t value, ShaderDataWriter& writer) { writer.write_int(value); }
};

template <>
struct Data<float> {
  using Vars = Float;
  static Vars declare(ShaderVars& vars) { return vars.read_float(); }
  static void write(float value, ShaderDataWriter& writer) { writer.write_float(value); }
};

template <class T, std::size_t N>
struct Data<std::array<T, N>> {
  using Vars = std::array<typename Data<T>::Vars, N>;
  static Vars declare(ShaderVars& vars) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      // Braced initialisation runs the declarations in index order.
      return Vars{((void)I, Data<T>::declare(vars))...};
    }(std::make_index_sequence<N>{});
  }
  static void write(const std::array<T, N>& value, ShaderDataWriter& writer) {
    for (const T& element : value) Data<T>::write(element, writer);
  }
};

template <class T>
concept ShaderData = requires(const T& value, ShaderVars& vars, ShaderDataWriter& writer) {
  typename Data<T>::Vars;
  { Data<T>::declare(vars) } -> std::same_as<typename Data<T>::Vars>;
  Data<T>::write(value, writer);
};

template <ShaderData T>
typename Data<T>::Vars declare(ShaderVars& vars) {
  return Data<T>::declare(vars);
}

// Writes the values in argument order.
template <ShaderData... T>
void write(ShaderDataWriter& writer, const T&... values) {
  (Data<T>::write(values, writer), ...);
}

}  // namespace data

namespace shader {

using tessaline::Bounds;

// What the graph of a drawable type sees: its declared inputs and the built-in
// inputs (fragment position, pass resolution, clipped bounds as left, top,
// right, bottom).
template <class S>
struct DrawContext {
  typename data::Data<S>::Vars vars;
  types::Float2 position;
  types::Float2 resolution;
  types::Float4 bounds;
};

// A drawable type, identified by its C++ type.
template <class S>
concept Shader = data::ShaderData<S> && requires(const DrawContext<S>& context) {
  { S::draw(context) } -> std::same_as<types::Float4>;
};

}  // namespace shader

}  // namespace tessaline
