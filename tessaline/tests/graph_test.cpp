/*
 * Tests how ShaderGraph::collect records operations. Each operation pushes an entry holding an
 * opcode, a value type, operands a, b, c and sub, and its handle is that entry's index. The
 * parameterized cases fix the push order: operands such as literals and conversions are pushed
 * just before the entry that uses them, left to right as written. Other tests check that numbering
 * restarts in each graph, that a nested collect has its own graph, and that operations outside any
 * collect stop the process.
 */
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <ostream>
#include <vector>

#include "support.h"
#include "tessaline/graph.h"
#include "tessaline/types.h"

namespace tessaline {
namespace {

using namespace types;
using graph::Entry;
using graph::ShaderGraph;
using graph::ValueType;
using testing::literally;

// One expected entry: opcode, type tag, operands a, b, c and sub.
struct Want {
  // Operands default to zero, so each case lists only the ones its entry uses.
  std::uint8_t opcode;
  ValueType type;
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::uint32_t c = 0;
  std::uint8_t sub = 0;
};

// Literal operands are compared as their raw bit patterns.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

struct GraphCase {
  const char* name;
  std::function<Float(Float, Int)> build;  // gets a Float at handle 0 and an Int at 1
  std::vector<Want> pushed;                // entries after the two inputs
  std::uint32_t result;
};

// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const GraphCase& c, std::ostream* out) { *out << c.name; }

class GraphOrder : public ::testing::TestWithParam<GraphCase> {};

TEST_P(GraphOrder, PushesEntriesInArgumentOrder) {
  const GraphCase& c = GetParam();
  auto built = ShaderGraph<Float>::collect([&] {
    Float f = input_raw<Float>(0);
    // Handle 1 is pushed directly as an input with index 1 and type Int, after the Float input at
    // handle 0.
    Int i = Int{Handle{graph::push_op(graph::Op{.opcode = graph::kInput, .input = 1},
                                      ValueType::Int)}};
    return c.build(f, i);
  });
  ASSERT_EQ(built.entries.size(), 2 + c.pushed.size());
  for (std::size_t k = 0; k < c.pushed.size(); ++k) {
    const Entry& e = built.entries[2 + k];
    const Want& w = c.pushed[k];
    // Reports the entry's handle, which is k plus the two inputs.
    SCOPED_TRACE(k + 2);
    EXPECT_EQ(e.op.opcode, w.opcode);
    EXPECT_EQ(e.type, w.type);
    EXPECT_EQ(e.op.a, w.a);
    EXPECT_EQ(e.op.b, w.b);
    EXPECT_EQ(e.op.c, w.c);
    EXPECT_EQ(e.op.sub, w.sub);
  }
  EXPECT_EQ(built.output.id, c.result);
}

using VT = ValueType;
// In LiteralMinusFloat the literal is entry 2 and the subtraction is entry 3 with a = 2, b = 0.
// FloatMinusLiteral gives a = 0, b = 2, so operands follow the expression as written, not the
// order of pushes.
INSTANTIATE_TEST_SUITE_P(
    Operations, GraphOrder,
    ::testing::Values(
        GraphCase{"SplatOfLiteral", [](Float, Int) { return Float2::from(2.5f).x(); },
                  {{31, VT::Float, bits(2.5f)}, {47, VT::Float2, 2}, {52, VT::Float, 3}}, 4},
        GraphCase{"LiteralMinusFloat", [](Float f, Int) { return 1.5f - f; },
                  {{31, VT::Float, bits(1.5f)}, {2, VT::Float, 2, 0}}, 3},
        GraphCase{"FloatMinusLiteral", [](Float f, Int) { return f - 1.5f; },
                  {{31, VT::Float, bits(1.5f)}, {2, VT::Float, 0, 2}}, 3},
        GraphCase{"Smoothstep", [](Float f, Int) { return smoothstep(0.0f, 1.0f, f); },
                  {{31, VT::Float, bits(0.0f)}, {31, VT::Float, bits(1.0f)},
                   {28, VT::Float, 0, 2, 3}}, 4},
        GraphCase{"SelectOnGt", [](Float f, Int) {
                    Bool above = gt(f, f);
                    Float negated = -f;
                    // Pushes the comparison at 2 and the negation at 3, then the select at 4 with
                    // a = 2, b = 0, c = 3: condition first, then the two choices.
                    return select(above, f, negated);
                  },
                  {{38, VT::Bool, 0, 0}, {8, VT::Float, 0}, {30, VT::Float, 2, 0, 3}}, 4},
        GraphCase{"Vector2FromMixedArguments",
                  [](Float f, Int i) {
                    // i is converted to Float at 2 for this vector and again at 6 for the next
                    // one, so repeated conversions are not shared; component picks carry sub 0 for
                    // x and 1 for y.
                    Float first = Float2(i, 3.0f).x();
                    Float second = Float2(f, i).y();
                    return first + second;
                  },
                  {{50, VT::Float, 1}, {31, VT::Float, bits(3.0f)}, {44, VT::Float2, 2, 3},
                   {52, VT::Float, 4},
                   {50, VT::Float, 1}, {44, VT::Float2, 0, 6}, {52, VT::Float, 7, 0, 0, 1},
                   {1, VT::Float, 5, 8}}, 9},
        GraphCase{"Vector4FromArguments",
                  [](Float f, Int) { return Float4(f, 0.5f, f, 1.0f).w(); },
                  {{31, VT::Float, bits(0.5f)}, {31, VT::Float, bits(1.0f)},
                   {46, VT::Float4, 0, 2}, {52, VT::Float, 4, 0, 0, 3}}, 5},
        GraphCase{"ClampVectorLiterals",
                  [](Float, Int) { return clamp(Float2::from(1.0f), 0.0f, 2.0f).len(); },
                  {{31, VT::Float, bits(1.0f)}, {47, VT::Float2, 2}, {31, VT::Float, bits(0.0f)},
                   {47, VT::Float2, 4}, {31, VT::Float, bits(2.0f)}, {47, VT::Float2, 6},
                   {22, VT::Float2, 3, 5, 7}, {53, VT::Float, 8}}, 9},
        GraphCase{"VectorTimesScalar",
                  [](Float f, Int) { return (f * Float2::from(1.0f)).x(); },
                  {{31, VT::Float, bits(1.0f)}, {47, VT::Float2, 2}, {47, VT::Float2, 0},
                   {3, VT::Float2, 4, 3}, {52, VT::Float, 5}}, 6},
        GraphCase{"VectorMinusLiteral",
                  [](Float f, Int) { return (Float2::from(1.0f) - 2.0f).x() * f; },
                  {{31, VT::Float, bits(1.0f)}, {47, VT::Float2, 2}, {31, VT::Float, bits(2.0f)},
                   {47, VT::Float2, 4}, {2, VT::Float2, 3, 5}, {52, VT::Float, 6},
                   {3, VT::Float, 7, 0}}, 8},
        GraphCase{"PowWithLiteralExponent", [](Float f, Int) { return pow(f, 2.0f).sqrt(); },
                  {{31, VT::Float, bits(2.0f)}, {17, VT::Float, 0, 2}, {16, VT::Float, 3}}, 4},
        GraphCase{"IntegerArithmetic", [](Float, Int i) { return Float::from((i - i) * i); },
                  {{2, VT::Int, 1, 1}, {3, VT::Int, 2, 1}, {50, VT::Float, 3}}, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Graph, HandlesCountFromZeroInEveryGraph) {
  // Two rounds show that the second collect numbers from 0 again instead of continuing.
  for (int round = 0; round < 2; ++round) {
    auto built = ShaderGraph<Float>::collect([] {
      Float a = Float::from(1.0f);
      Float b = Float::from(2.0f);
      EXPECT_EQ(a.id, 0u);
      EXPECT_EQ(b.id, 1u);
      return a + b;
    });
    EXPECT_EQ(built.output.id, 2u);
    EXPECT_EQ(built.entries.size(), 3u);
  }
}

TEST(Graph, NestedCollectLeavesTheOuterGraphUnchanged) {
  std::size_t inner_size = 0;
  auto outer = ShaderGraph<Float>::collect([&] {
    Float a = Float::from(1.0f);
    // The inner graph numbers its own entries: 5.0 at 0, 2.0 at 1 and the product at 2. The outer
    // graph then resumes with b at 1.
    auto inner = ShaderGraph<Float>::collect([] { return Float::from(5.0f) * 2.0f; });
    inner_size = inner.entries.size();
    EXPECT_EQ(inner.output.id, 2u);
    Float b = Float::from(3.0f);
    EXPECT_EQ(b.id, 1u);
    return a + b;
  });
  EXPECT_EQ(inner_size, 3u);
  EXPECT_EQ(outer.entries.size(), 3u);
}

// Creating a literal or an input with no active collect stops the process with this message.
TEST(GraphDeathTest, OperationOutsideAGraphStops) {
  const auto message = literally("executing not in a shader graph context");
  EXPECT_DEATH(Float::from(1.0f), message);
  EXPECT_DEATH(input_raw<Float2>(-1), message);
  // A collect that finished also leaves no graph behind.
  EXPECT_DEATH(
      {
        ShaderGraph<Float>::collect([] { return Float::from(1.0f); });
        Float::from(2.0f);
      },
      message);
}

}  // namespace
}  // namespace tessaline
