#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "tessaline/fatal.h"

namespace tessaline::graph {

// Result type of a graph entry; the numbers are part of the generated code's contract.
enum class ValueType : std::uint8_t {
  Float = 0,
  Float2 = 1,
  Float3 = 2,
  Float4 = 3,
  Int = 4,
  Bool = 8,
  Texture = 12,
};

// The operation vocabulary. The numbers are stable: the generator switches on them.
enum Opcode : std::uint8_t {
  kInput = 0, kAdd, kSub, kMul, kDiv, kMod, kDot, kCross, kNeg, kSin, kCos, kTan, kAsin, kAcos,
  kAtan, kAtan2, kSqrt, kPow, kExp, kLog, kMin, kMax, kClamp, kAbs, kSign, kFloor, kFract,
  kMix, kSmoothstep, kStep, kSelect, kLitF32, kLitI32, kLitBool, kEq, kNe, kLt, kLe, kGt, kGe,
  kAnd, kOr, kXor, kNot, kVec2, kVec3, kVec4, kSplat2, kSplat3, kSplat4, kIntToFloat,
  kFloatToInt, kComponent, kLength, kNormalize, kDfdx, kDfdy, kFwidth, kTexLinear, kTexFetch,
  kTexSize, kVarDecl, kVarAssign, kWhile, kEnd,
};
static constexpr std::uint8_t kOpcodeCount = 65;

// Input indices below zero name the built-in inputs.
static constexpr std::int64_t kInputFragPosition = -1;
static constexpr std::int64_t kInputResolution = -2;
static constexpr std::int64_t kInputBounds = -3;

struct Op {
  std::uint8_t opcode = 0;
  std::uint8_t sub = 0;  // component index, or boolean literal
  std::uint32_t a = 0;   // first operand, or the bits of a literal
  std::uint32_t b = 0;
  std::uint32_t c = 0;
  std::uint32_t d = 0;
  std::int64_t input = 0;  // input index of opcode 0
};

struct Entry {
  Op op;
  ValueType type;
};

// Appends one entry to the graph under construction on this thread and returns
// its index. Stops when no graph is being built.
std::uint32_t push_op(const Op& op, ValueType type);

namespace detail {
// Replaces this thread's graph slot and returns what it held.
std::optional<std::vector<Entry>> exchange_current(std::optional<std::vector<Entry>> next);
}  // namespace detail

template <class T>
struct ShaderGraph {
  std::vector<Entry> entries;
  T output;

  // Builds one graph in isolation; an enclosing graph under construction is
  // kept aside and restored afterwards.
  template <class Build>
  static ShaderGraph collect(Build&& build) {
    auto outer = detail::exchange_current(std::vector<Entry>{});
    T output = std::forward<Build>(build)();
    auto built = detail::exchange_current(std::move(outer));
    if (!built) fatal("executing not in a shader graph context");
    return ShaderGraph{std::move(*built), output};
  }
};

}  // namespace tessaline::graph
