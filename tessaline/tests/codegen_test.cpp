/*
 * Checks the GLSL fragment-shader generator character for character. Whole shaders are built from
 * registered drawables: the prelude, then one if / else if branch per fragType, then a closing
 * brace. Single branches are built from hand-made entry lists through lit, op and input, which
 * reaches graphs no drawable produces. The tests cover how fields are unpacked from data-buffer
 * texels, how float literals are written, how use counting decides between inlining a value,
 * naming it, or dropping it, and how statements, built-in inputs and atlas-placed texture reads
 * are written. The last test pins the messages that abort generation on malformed graphs.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "drawables.h"
#include "support.h"
#include "tessaline/codegen.h"
#include "tessaline/opengl.h"

namespace tessaline {
namespace {

using namespace opengl::codegen;
using atlas::AtlasEntry;
using atlas::ShaderTextures;
using encoding::FieldKind;
using encoding::InputField;
using graph::Entry;
using graph::Op;
using graph::ValueType;
using testing::literally;

// Kept as a std::string so expected texts can be built with +.
const std::string kPrelude(kFragmentPrelude);

// Registers the drawables on a renderer state that never touches GL.
template <class... S>
std::string generate(const ShaderTextures& textures = {}) {
  opengl::GlData data;
  (data.register_<S>(), ...);
  return glsl::generate_fragment_shader(data.shaders.records(), textures);
}

// A record straight from entries, for graphs no drawable builds.
ShaderRecord record(std::vector<Entry> entries, std::uint32_t output,
                    std::vector<InputField> fields = {}, std::uint32_t size = 0) {
  // The output entry's index becomes the Float4 handle of the graph. The fields and the byte size
  // form the input structure used for unpacking.
  return ShaderRecord{graph::ShaderGraph<types::Float4>{std::move(entries),
                                                        types::Float4{types::Handle{output}}},
                      encoding::InputStructure{std::move(fields), {}, size}, 0};
}

std::string branch_of(const ShaderRecord& type, const ShaderTextures& textures = {}) {
  std::string out;
  // Appends only the body of one branch, without the prelude or the if header.
  glsl::emit_graph_function(out, type, textures);
  return out;
}

Entry lit(float f) {
  // Stores bit_cast bits in operand a, the same encoding types::detail::literal uses.
  return {Op{.opcode = graph::kLitF32, .a = std::bit_cast<std::uint32_t>(f)}, ValueType::Float};
}
Entry op(std::uint8_t code, ValueType type, std::uint32_t a = 0, std::uint32_t b = 0,
         std::uint32_t c = 0, std::uint32_t d = 0) {
  return {Op{.opcode = code, .a = a, .b = b, .c = c, .d = d}, type};
}
Entry input(std::int64_t index, ValueType type) {
  // Negative indices select built-ins (-1 fragPosition, -2 uResolution, -3 fragBounds, as the
  // statements test shows). Non-negative indices select declared fields or textures.
  return {Op{.opcode = graph::kInput, .input = index}, type};
}

TEST(Glsl, FixedTextsHaveTheirLengths) {
  // Pinning the lengths and ends makes any edit to the fixed shader texts fail here.
  EXPECT_EQ(kVertexShader.size(), 1044u);
  EXPECT_EQ(kFragmentPrelude.size(), 307u);
  EXPECT_TRUE(kVertexShader.starts_with("\n#version 330 core\n"));
  EXPECT_TRUE(kVertexShader.ends_with("int(packedData.w);    \n}"));
}

TEST(Glsl, ByteForByteForSmallGraphs) {
  // The uint8 level sits in bits 0–7 of word x and the float gain in word y. The product is used
  // three times, so it gets a variable, while single-use values stay inline.
  const std::string grey =
      "if(fragType == 0){uvec4 _p0=texelFetch(uBuffer,fragData+0);int _i0=int(((_p0.x>>0u)&255u));"
      "float _i1=uintBitsToFloat((_p0.y));float _6=(float(_i0)*_i1);outColor=vec4(_6,_6,_6,1.0);}";
  // Solid: four uint8 fields in one word; each channel used once, so all inline.
  std::string solid = "uvec4 _p0=texelFetch(uBuffer,fragData+0);";
  for (int k = 0; k < 4; ++k) {
    // Four uint8 fields at offsets 0–3 all come from word x, shifted by 0, 8, 16 and 24.
    solid += "int _i" + std::to_string(k) + "=int(((_p0.x>>" + std::to_string(8 * k) +
             "u)&255u));";
  }
  solid += "outColor=vec4((float(_i0)/255.0),(float(_i1)/255.0),(float(_i2)/255.0),"
           "(float(_i3)/255.0));";

  // With nothing registered, only the prelude and main's closing brace remain.
  EXPECT_EQ(generate<>(), kPrelude + "}");
  EXPECT_EQ(generate<testing::GreyQuad>(), kPrelude + grey + "}");
  EXPECT_EQ(generate<testing::GreyQuad>(),
            generate<testing::GreyQuad>());  // registration is deterministic
  EXPECT_EQ((generate<testing::GreyQuad, testing::Solid>()),
            kPrelude + grey + "else if(fragType == 1){" + solid + "}}");
}

TEST(Glsl, FieldUnpackingPerKind) {
  struct Case {
    InputField field;
    std::string line;
  };
  // A texel holds 16 bytes, so offset / 16 picks _pN, (offset % 16) / 4 picks the x–w word, and
  // (offset % 4) × 8 the shift. For example, 21 gives _p1, word y, shift 8. Offset 252 is texel
  // 15, written _pf. Signed kinds pass the sign bias to uint2int.
  const Case cases[] = {
      {{21, FieldKind::Uint8}, "int _i0=int(((_p1.y>>8u)&255u));"},
      {{6, FieldKind::Uint16}, "int _i0=int(((_p0.y>>16u)&65535u));"},
      {{36, FieldKind::Uint32}, "int _i0=int((_p2.y));"},
      {{3, FieldKind::Int8}, "int _i0=uint2int(((_p0.x>>24u)&255u),128u);"},
      {{14, FieldKind::Int16}, "int _i0=uint2int(((_p0.w>>16u)&65535u),32768u);"},
      {{8, FieldKind::Int32}, "int _i0=int((_p0.z));"},
      {{252, FieldKind::Float}, "float _i0=uintBitsToFloat((_pf.w));"},
  };
  for (const Case& c : cases) {
    // The structure's size ends right after the field, so the number of texels fetched just covers
    // it.
    const std::uint32_t size = c.field.offset + encoding::field_size(c.field.kind);
    const std::string text =
        branch_of(record({input(0, ValueType::Int), op(graph::kSplat4, ValueType::Float4, 0)}, 1,
                         {c.field}, size));
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
  }
  // Size 17 fetches two texels; size 0 none.
  EXPECT_EQ(branch_of(record({lit(1.0f), op(graph::kSplat4, ValueType::Float4, 0)}, 1,
                             {{16, FieldKind::Uint8}}, 17)),
            "uvec4 _p0=texelFetch(uBuffer,fragData+0);uvec4 _p1=texelFetch(uBuffer,fragData+1);"
            "int _i0=int(((_p1.x>>0u)&255u));outColor=vec4(1.0);");
  // A structure of size 0 emits no fetches, and here the output is a splat of a literal.
  EXPECT_EQ(branch_of(record({lit(1.0f), op(graph::kSplat4, ValueType::Float4, 0)}, 1)),
            "outColor=vec4(1.0);");
}

TEST(Glsl, FloatLiterals) {
  const float inf = std::numeric_limits<float>::infinity();
  // The cases show the formatting rules: negatives are wrapped in parentheses; values from 1e-4
  // through 1.5e15 are written in plain decimal with a ".0" where needed, and others use an
  // exponent; infinities and NaN are written through bit-pattern conversions.
  const std::pair<float, const char*> cases[] = {
      {-2.0f, "(-2.0)"},
      {0.0f, "0.0"},
      {-0.0f, "(-0.0)"},
      {1.0f, "1.0"},
      {0.5f, "0.5"},
      {0.1f, "0.1"},
      {1e-4f, "0.0001"},
      {123456.0f, "123456.0"},
      {1.5e15f, "1500000000000000.0"},
      {1e-5f, "1e-5"},
      {3.0e20f, "3e20"},
      {2.5e20f, "2.5e20"},
      {1e16f, "1e16"},
      {-1.25e-7f, "(-1.25e-7)"},
      {inf, "uintBitsToFloat(0x7F800000u)"},
      {-inf, "uintBitsToFloat(0xFF800000u)"},
      {std::nanf(""), "intBitsToFloat(-1)"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(glsl::f32_literal(value), text) << value;
}

TEST(Glsl, UseCountingInlinesNamesAndDropsDeadEntries) {
  // 16 literals (entries 0..15), entry 16 = 15 + 15 used twice, entry 17 dead.
  std::vector<Entry> entries;
  for (int i = 0; i < 16; ++i) entries.push_back(lit(static_cast<float>(i)));
  entries.push_back(op(graph::kAdd, ValueType::Float, 15, 15));     // 16 -> _10
  entries.push_back(op(graph::kSin, ValueType::Float, 16));         // 17, dead
  entries.push_back(op(graph::kMul, ValueType::Float, 16, 16));     // 18 -> _12
  entries.push_back(op(graph::kMul, ValueType::Float, 18, 18));     // 19, once
  entries.push_back(op(graph::kSplat4, ValueType::Float4, 19));     // 20 output
  // Variable names are "_" plus the entry index in hex: 16 becomes _10 and 18 becomes _12. Entry
  // 16 counts two uses because the dead entry 17 adds none, and entry 19, used once, is inlined
  // into the output.
  EXPECT_EQ(branch_of(record(entries, 20)),
            "float _10=(15.0+15.0);float _12=(_10*_10);outColor=vec4((_12*_12));");

  // The 16th entry as a variable is "_f".
  std::vector<Entry> small(15, lit(0.0f));
  small.push_back(op(graph::kNeg, ValueType::Float, 0));                  // 15
  small.push_back(op(graph::kVec4, ValueType::Float4, 15, 15, 15, 15));  // 16
  // The negated literal is written "(-0.0)" and is used four times, so it becomes a variable named
  // _f.
  EXPECT_EQ(branch_of(record(small, 16)), "float _f=(-0.0);outColor=vec4(_f,_f,_f,_f);");
}

TEST(Glsl, StatementsAndBuiltInInputs) {
  // k = 0; while (k < 3) k = k + 1; colour from k, the position and the bounds.
  const std::vector<Entry> entries = {
      input(-1, ValueType::Float2),                             // 0 fragPosition
      input(-2, ValueType::Float2),                             // 1 uResolution
      input(-3, ValueType::Float4),                             // 2 fragBounds
      lit(0.0f),                                                // 3
      op(graph::kVarDecl, ValueType::Float, 3),                 // 4 float _4=0.0;
      lit(3.0f),                                                // 5
      op(graph::kLt, ValueType::Bool, 4, 5),                    // 6
      op(graph::kWhile, ValueType::Float, 6),                   // 7
      lit(1.0f),                                                // 8
      op(graph::kAdd, ValueType::Float, 4, 8),                  // 9
      op(graph::kVarAssign, ValueType::Float, 4, 9),            // 10
      op(graph::kEnd, ValueType::Float),                        // 11
      op(graph::kDiv, ValueType::Float2, 0, 1),                 // 12
      op(graph::kComponent, ValueType::Float, 12),              // 13 .x
      {Op{.opcode = graph::kComponent, .sub = 3, .a = 2}, ValueType::Float},  // 14 .w
      op(graph::kVec4, ValueType::Float4, 4, 13, 14, 8),        // 15
  };
  // kVarDecl declares _4, and later reads and kVarAssign refer to it by name. kWhile opens a loop
  // on its condition and kEnd closes it. A component's sub 0 gives .x and sub 3 gives .w.
  EXPECT_EQ(branch_of(record(entries, 15)),
            "float _4=0.0;while((_4<3.0)){_4=(_4+1.0);}"
            "outColor=vec4(_4,(fragPosition/uResolution).x,fragBounds.w,1.0);");
}

TEST(Glsl, TextureAccessUsesTheAtlasPlacement) {
  ShaderTextures textures;
  textures.side = 64;
  textures.entries[{0, 0}] = AtlasEntry{{}, 4, 3, 9, 17, false};
  textures.entries[{0, 1}] = AtlasEntry{{}, 4, 3, 33, 1, true};
  const std::vector<Entry> entries = {
      input(0, ValueType::Texture),                  // 0
      input(1, ValueType::Texture),                  // 1
      input(-1, ValueType::Float2),                  // 2
      op(graph::kTexLinear, ValueType::Float4, 0, 2),  // 3
      op(graph::kTexLinear, ValueType::Float4, 1, 2),  // 4
      op(graph::kTexFetch, ValueType::Float4, 1, 2),   // 5
      op(graph::kTexSize, ValueType::Float2, 1),       // 6
      op(graph::kMul, ValueType::Float4, 3, 4),        // 7
      op(graph::kMul, ValueType::Float4, 7, 5),        // 8
      op(graph::kComponent, ValueType::Float, 6),      // 9
      op(graph::kSplat4, ValueType::Float4, 9),        // 10
      op(graph::kMul, ValueType::Float4, 8, 10),       // 11
  };
  // Linear reads add the atlas offset to the clamped coordinate plus 0.5 and then divide by the
  // side, 64. The rotated entry swaps both the coordinate (.yx) and the size. texelFetch uses
  // integer coordinates, and kTexSize reports the unrotated size (4, 3).
  EXPECT_EQ(branch_of(record(entries, 11), textures),
            "outColor=(("
            "(texture(uAtlas,(vec2(9.0,17.0)+clamp(0.5+fragPosition,vec2(0.0),vec2(4.0,3.0)))/64.0)"
            "*texture(uAtlas,(vec2(33.0,1.0)+clamp(0.5+fragPosition.yx,vec2(0.0),vec2(3.0,4.0)))"
            "/64.0))"
            "*texelFetch(uAtlas,ivec2(33,1)+clamp(ivec2(fragPosition).yx,ivec2(0),ivec2(3,4)),0))"
            "*vec4(vec2(4.0,3.0).x));");
}

TEST(GlslDeathTest, ProgrammingErrorsStopGeneration) {
  ShaderTextures textures;
  textures.side = 2;
  // A texture value kept in a variable has no GLSL type.
  EXPECT_DEATH(branch_of(record({lit(1.0f), op(graph::kAdd, ValueType::Texture, 0, 0),
                                 op(graph::kVec4, ValueType::Float4, 1, 1, 1, 1)},
                                2)),
               literally("not yet implemented"));
  // The texture operand 9 names no entry.
  EXPECT_DEATH(branch_of(record({input(-1, ValueType::Float2),
                                 op(graph::kTexLinear, ValueType::Float4, 9, 0)},
                                1),
                         textures),
               literally("invalid value"));
  // The texture input 3 has no placement in the atlas map.
  EXPECT_DEATH(branch_of(record({input(3, ValueType::Texture), input(-1, ValueType::Float2),
                                 op(graph::kTexLinear, ValueType::Float4, 0, 1)},
                                2),
                         textures),
               literally("unknown texture index: 3"));
  // Opcode 65 aborts with an internal error.
  EXPECT_DEATH(branch_of(record({lit(1.0f), op(65, ValueType::Float4, 0)}, 1)),
               "internal error");
  // Entry 0 refers to entry 1, which comes after it. This forward reference is also an internal
  // error, so operands must name earlier entries.
  EXPECT_DEATH(branch_of(record({op(graph::kSplat4, ValueType::Float4, 1), lit(1.0f)}, 0)),
               "internal error");
}

}  // namespace
}  // namespace tessaline
