/*
 * Builds shader expression graphs by recording operations instead of computing them. Each
 * constructor, operator and built-in function on the Float, Float2/3/4, Int, Bool and Texture
 * wrappers pushes one Op through detail::push, and returns a wrapper whose Handle holds the id
 * push_op gives back. Operands travel as the ids of their values in fields a–d, and a lane index
 * travels in sub. Calls are recorded in the order they run. Mixed operands, such as a vector with
 * a scalar or a value with a plain float, are first lowered to an explicit literal or splat entry
 * and then passed to the same binary op.
 */
#include "tessaline/types.h"

#include <bit>

namespace tessaline::types {

using namespace graph;

namespace detail {

// Packs the opcode, sub and up to four operand ids into one Op and records it with its result
// type. The id returned by push_op is the only link later entries have to this one.
std::uint32_t push(std::uint8_t opcode, ValueType type, std::uint32_t a, std::uint32_t b,
                   std::uint32_t c, std::uint32_t d, std::uint8_t sub) {
  return push_op(Op{.opcode = opcode, .sub = sub, .a = a, .b = b, .c = c, .d = d}, type);
}

Float literal(float value) {
  // Stores the float's raw bit pattern in operand a, not a converted integer, so the exact value
  // survives into the graph, including -0.0.
  return Float{Handle{push(kLitF32, ValueType::Float, std::bit_cast<std::uint32_t>(value))}};
}

template <>
Float2 splat<Float2>(Float value) {
  // The scalar's id goes in operand a. One entry then stands for that value replicated into every
  // lane of the vector.
  return Float2{Handle{push(kSplat2, ValueType::Float2, value.id)}};
}
template <>
Float3 splat<Float3>(Float value) {
  return Float3{Handle{push(kSplat3, ValueType::Float3, value.id)}};
}
template <>
Float4 splat<Float4>(Float value) {
  return Float4{Handle{push(kSplat4, ValueType::Float4, value.id)}};
}

}  // namespace detail

namespace {

// The entry's recorded type comes from R::kType, so it always matches the wrapper type the caller
// receives.
template <GraphValue R>
R op1(std::uint8_t opcode, std::uint32_t a) {
  return R{Handle{detail::push(opcode, R::kType, a)}};
}

template <GraphValue R>
R op2(std::uint8_t opcode, std::uint32_t a, std::uint32_t b) {
  return R{Handle{detail::push(opcode, R::kType, a, b)}};
}

// The lane index goes in sub rather than in an operand, so b–d stay 0. For example, y() records
// sub 1 and w() records sub 3.
Float component(std::uint32_t vector, std::uint8_t index) {
  return Float{Handle{detail::push(kComponent, ValueType::Float, vector, 0, 0, 0, index)}};
}

}  // namespace

Float Float::from(float value) { return detail::literal(value); }
// The conversion is an entry of its own, so Int inputs reach float arithmetic only through
// kIntToFloat.
Float Float::from(Int value) { return op1<Float>(kIntToFloat, value.id); }
Float Float::sqrt() const { return op1<Float>(kSqrt, id); }
Float Float::abs() const { return op1<Float>(kAbs, id); }

// id starts at 0 and is replaced once the kVec2 entry exists. Each Arg is resolved first, so any
// literal it creates is pushed before the vector that names it.
Float2::Float2(const Arg<Float>& x, const Arg<Float>& y) : id(0) {
  Float fx = x.get();
  Float fy = y.get();
  id = detail::push(kVec2, kType, fx.id, fy.id);
}
// Pushes two entries, a literal and a splat. For example, from(0.5f) yields a Float2 whose lanes
// are both that literal.
Float2 Float2::from(float value) { return detail::splat<Float2>(detail::literal(value)); }
Float Float2::x() const { return component(id, 0); }
Float Float2::y() const { return component(id, 1); }
Float2 Float2::abs() const { return op1<Float2>(kAbs, id); }
// The result is a scalar even though the operand is a vector, so op1 is instantiated with Float
// rather than Float2.
Float Float2::len() const { return op1<Float>(kLength, id); }

Float3::Float3(const Arg<Float>& x, const Arg<Float>& y, const Arg<Float>& z) : id(0) {
  Float fx = x.get();
  Float fy = y.get();
  Float fz = z.get();
  id = detail::push(kVec3, kType, fx.id, fy.id, fz.id);
}
Float Float3::x() const { return component(id, 0); }
Float Float3::y() const { return component(id, 1); }
Float Float3::z() const { return component(id, 2); }
Float Float3::len() const { return op1<Float>(kLength, id); }

Float4::Float4(const Arg<Float>& x, const Arg<Float>& y, const Arg<Float>& z,
               const Arg<Float>& w)
    : id(0) {
  Float fx = x.get();
  Float fy = y.get();
  Float fz = z.get();
  Float fw = w.get();
  id = detail::push(kVec4, kType, fx.id, fy.id, fz.id, fw.id);
}
Float Float4::x() const { return component(id, 0); }
Float Float4::y() const { return component(id, 1); }
Float Float4::z() const { return component(id, 2); }
Float Float4::w() const { return component(id, 3); }

// The same opcode serves Float, Float2, Float4 and Int. Only the entry's result type tells these
// operations apart.
Float operator+(Float a, Float b) { return op2<Float>(kAdd, a.id, b.id); }
Float operator-(Float a, Float b) { return op2<Float>(kSub, a.id, b.id); }
Float operator*(Float a, Float b) { return op2<Float>(kMul, a.id, b.id); }
Float operator/(Float a, Float b) { return op2<Float>(kDiv, a.id, b.id); }
Float operator-(Float a) { return op1<Float>(kNeg, a.id); }
// Every call pushes a fresh literal entry, so two uses of a + 1.0f record two separate literals.
Float operator+(Float a, float b) { return a + detail::literal(b); }
Float operator-(Float a, float b) { return a - detail::literal(b); }
Float operator*(Float a, float b) { return a * detail::literal(b); }
Float operator/(Float a, float b) { return a / detail::literal(b); }
Float operator+(float a, Float b) { return detail::literal(a) + b; }
Float operator-(float a, Float b) { return detail::literal(a) - b; }
Float operator*(float a, Float b) { return detail::literal(a) * b; }
Float operator/(float a, Float b) { return detail::literal(a) / b; }

Float2 operator+(Float2 a, Float2 b) { return op2<Float2>(kAdd, a.id, b.id); }
Float2 operator-(Float2 a, Float2 b) { return op2<Float2>(kSub, a.id, b.id); }
Float2 operator*(Float2 a, Float2 b) { return op2<Float2>(kMul, a.id, b.id); }
Float2 operator/(Float2 a, Float2 b) { return op2<Float2>(kDiv, a.id, b.id); }
// The scalar is splatted first and the vector op is applied afterwards, so a + s pushes a splat
// entry and then an add entry.
Float2 operator+(Float2 a, Float b) { return a + detail::splat<Float2>(b); }
Float2 operator-(Float2 a, Float b) { return a - detail::splat<Float2>(b); }
Float2 operator*(Float2 a, Float b) { return a * detail::splat<Float2>(b); }
Float2 operator/(Float2 a, Float b) { return a / detail::splat<Float2>(b); }
Float2 operator*(Float a, Float2 b) { return detail::splat<Float2>(a) * b; }
// Delegates to the Float2/Float overload. For example, a + 1.0f pushes three entries: a literal, a
// splat and an add.
Float2 operator+(Float2 a, float b) { return a + detail::literal(b); }
Float2 operator-(Float2 a, float b) { return a - detail::literal(b); }
Float2 operator*(Float2 a, float b) { return a * detail::literal(b); }
Float2 operator/(Float2 a, float b) { return a / detail::literal(b); }

Float4 operator*(Float4 a, Float4 b) { return op2<Float4>(kMul, a.id, b.id); }

Int operator+(Int a, Int b) { return op2<Int>(kAdd, a.id, b.id); }
Int operator-(Int a, Int b) { return op2<Int>(kSub, a.id, b.id); }
Int operator*(Int a, Int b) { return op2<Int>(kMul, a.id, b.id); }

// Takes two vectors and records a scalar-typed result.
Float dot(Float2 a, Float2 b) { return op2<Float>(kDot, a.id, b.id); }
Float min(Float a, Float b) { return op2<Float>(kMin, a.id, b.id); }
Float max(Float a, Float b) { return op2<Float>(kMax, a.id, b.id); }
Float2 min(Float2 a, Float2 b) { return op2<Float2>(kMin, a.id, b.id); }
Float2 max(Float2 a, Float2 b) { return op2<Float2>(kMax, a.id, b.id); }

namespace {
// The value, low and high ids go in a, b and c, in that order. Both bounds are resolved before the
// clamp entry is pushed.
template <GraphValue V>
V clamp_of(V value, const Arg<V>& low, const Arg<V>& high) {
  V lo = low.get();
  V hi = high.get();
  return V{Handle{detail::push(kClamp, V::kType, value.id, lo.id, hi.id)}};
}
}  // namespace

Float clamp(Float value, const Arg<Float>& low, const Arg<Float>& high) {
  return clamp_of(value, low, high);
}
Float2 clamp(Float2 value, const Arg<Float2>& low, const Arg<Float2>& high) {
  return clamp_of(value, low, high);
}

Float smoothstep(const Arg<Float>& edge0, const Arg<Float>& edge1, Float value) {
  Float e0 = edge0.get();
  Float e1 = edge1.get();
  // The operand order differs from the parameter order. The value goes in a and the edges in b and
  // c.
  return Float{Handle{detail::push(kSmoothstep, ValueType::Float, value.id, e0.id, e1.id)}};
}

Float pow(Float base, const Arg<Float>& exponent) {
  // The exponent may arrive as a plain float through Arg, which is why it is resolved into an
  // entry before the pow entry is pushed.
  Float e = exponent.get();
  return op2<Float>(kPow, base.id, e.id);
}

// The only comparison shown here, and it records a Bool-typed entry.
Bool gt(Float a, Float b) { return op2<Bool>(kGt, a.id, b.id); }

Float4 linear(Texture texture, Float2 coordinate) {
  // The texture id goes in a and the coordinate in b. linear and fetch differ only in opcode, and
  // size takes the texture alone.
  return op2<Float4>(kTexLinear, texture.id, coordinate.id);
}
Float4 fetch(Texture texture, Float2 coordinate) {
  return op2<Float4>(kTexFetch, texture.id, coordinate.id);
}
Float2 size(Texture texture) { return op1<Float2>(kTexSize, texture.id); }

}  // namespace tessaline::types
