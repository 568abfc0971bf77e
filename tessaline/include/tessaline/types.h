#pragma once

// Typed handles into the shader graph under construction on this thread.
//
// Every operation appends one entry per graph operation it performs and
// returns the handle of the last one. Plain numbers passed where a graph value
// is expected are turned into literals inside the called operation, in
// argument order, so the entry order of one call never depends on the
// compiler. Nested calls used as arguments are still evaluated in an
// unspecified order (a C++ rule): bind them to named values first, or use
// braces, when the order of entries matters (it never changes the meaning).

#include <concepts>
#include <cstdint>

#include "tessaline/graph.h"

namespace tessaline::types {

using graph::ValueType;

struct Handle {
  std::uint32_t id;
};

#define TESSALINE_HANDLE_BASICS(Name)                      \
  static constexpr ValueType kType = ValueType::Name;      \
  std::uint32_t id;                                         \
  constexpr explicit Name(Handle h) : id(h.id) {}

struct Int {
  TESSALINE_HANDLE_BASICS(Int)
};

struct Bool {
  TESSALINE_HANDLE_BASICS(Bool)
};

struct Texture {
  TESSALINE_HANDLE_BASICS(Texture)
};

template <class V>
class Arg;

struct Float {
  TESSALINE_HANDLE_BASICS(Float)
  static Float from(float value);
  static Float from(Int value);
  Float sqrt() const;
  Float abs() const;
};

struct Float2 {
  TESSALINE_HANDLE_BASICS(Float2)
  Float2(const Arg<Float>& x, const Arg<Float>& y);
  static Float2 from(float value);
  Float x() const;
  Float y() const;
  Float2 abs() const;
  Float len() const;
};

struct Float3 {
  TESSALINE_HANDLE_BASICS(Float3)
  Float3(const Arg<Float>& x, const Arg<Float>& y, const Arg<Float>& z);
  Float x() const;
  Float y() const;
  Float z() const;
  Float len() const;
};

struct Float4 {
  TESSALINE_HANDLE_BASICS(Float4)
  Float4(const Arg<Float>& x, const Arg<Float>& y, const Arg<Float>& z, const Arg<Float>& w);
  Float x() const;
  Float y() const;
  Float z() const;
  Float w() const;
};

#undef TESSALINE_HANDLE_BASICS

template <class T>
concept GraphValue = requires(T t) {
  { T::kType } -> std::convertible_to<ValueType>;
  { t.id } -> std::convertible_to<std::uint32_t>;
};

namespace detail {
std::uint32_t push(std::uint8_t opcode, ValueType type, std::uint32_t a = 0, std::uint32_t b = 0,
                   std::uint32_t c = 0, std::uint32_t d = 0, std::uint8_t sub = 0);
Float literal(float value);
template <class V>
V splat(Float value);
}  // namespace detail

// An operand that may still be a plain number (or an `Int` where a `Float` is
// expected). Nothing is pushed until the operation calls get().
template <class V>
class Arg {
 public:
  Arg(V value) : kind_(Kind::Value), id_(value.id) {}
  Arg(float value) : kind_(Kind::Literal), literal_(value) {}
  Arg(double value) : Arg(static_cast<float>(value)) {}
  Arg(Int value)
    requires std::same_as<V, Float>
      : kind_(Kind::Integer), id_(value.id) {}

  // Pushes the conversion, if one is needed, and returns the graph value.
  V get() const {
    switch (kind_) {
      case Kind::Value:
        return V{Handle{id_}};
      case Kind::Integer:
        return V{Handle{detail::push(graph::kIntToFloat, ValueType::Float, id_)}};
      case Kind::Literal:
        break;
    }
    if constexpr (std::same_as<V, Float>) {
      return detail::literal(literal_);
    } else {
      return detail::splat<V>(detail::literal(literal_));
    }
  }

 private:
  enum class Kind : std::uint8_t { Value, Literal, Integer };
  Kind kind_;
  std::uint32_t id_ = 0;
  float literal_ = 0.0f;
};

Float operator+(Float a, Float b);
Float operator-(Float a, Float b);
Float operator*(Float a, Float b);
Float operator/(Float a, Float b);
Float operator-(Float a);
Float operator+(Float a, float b);
Float operator-(Float a, float b);
Float operator*(Float a, float b);
Float operator/(Float a, float b);
Float operator+(float a, Float b);
Float operator-(float a, Float b);
Float operator*(float a, Float b);
Float operator/(float a, Float b);

Float2 operator+(Float2 a, Float2 b);
Float2 operator-(Float2 a, Float2 b);
Float2 operator*(Float2 a, Float2 b);
Float2 operator/(Float2 a, Float2 b);
Float2 operator+(Float2 a, Float b);
Float2 operator-(Float2 a, Float b);
Float2 operator*(Float2 a, Float b);
Float2 operator/(Float2 a, Float b);
Float2 operator*(Float a, Float2 b);
Float2 operator+(Float2 a, float b);
Float2 operator-(Float2 a, float b);
Float2 operator*(Float2 a, float b);
Float2 operator/(Float2 a, float b);

Float4 operator*(Float4 a, Float4 b);

Int operator+(Int a, Int b);
Int operator-(Int a, Int b);
Int operator*(Int a, Int b);

Float dot(Float2 a, Float2 b);
Float min(Float a, Float b);
Float max(Float a, Float b);
Float2 min(Float2 a, Float2 b);
Float2 max(Float2 a, Float2 b);
Float clamp(Float value, const Arg<Float>& low, const Arg<Float>& high);
Float2 clamp(Float2 value, const Arg<Float2>& low, const Arg<Float2>& high);
Float smoothstep(const Arg<Float>& edge0, const Arg<Float>& edge1, Float value);
Float pow(Float base, const Arg<Float>& exponent);
Bool gt(Float a, Float b);

template <GraphValue T>
T select(Bool condition, T if_true, T if_false) {
  return T{Handle{detail::push(graph::kSelect, T::kType, condition.id, if_true.id, if_false.id)}};
}

// One of the built-in inputs: fragment position (-1), pass resolution (-2),
// quad bounds (-3).
template <GraphValue T>
T input_raw(std::int64_t index) {
  graph::Op op{.opcode = graph::kInput, .input = index};
  return T{Handle{graph::push_op(op, T::kType)}};
}

// Texture access; coordinates are in texels of the texture, integer values at
// texel centres.
Float4 linear(Texture texture, Float2 coordinate);
Float4 fetch(Texture texture, Float2 coordinate);
Float2 size(Texture texture);

}  // namespace tessaline::types
