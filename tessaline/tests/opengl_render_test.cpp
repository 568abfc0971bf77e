// Frames drawn on Mesa's software renderer in an off-screen context.

#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "drawables.h"
#include "egl_context.h"
#include "tessaline/codegen.h"
#include "tessaline/gl_bindings.h"
#include "tessaline/opengl.h"

namespace tessaline {
namespace {

using namespace opengl;
using graph::Entry;
using graph::Op;
using graph::ValueType;
using testing::EglContext;
using Rgba = std::array<std::uint8_t, 4>;

class Frames : public ::testing::Test {
 protected:
  static constexpr int kSize = 64;

  void SetUp() override {
    // Stops the test before any GL work when the context reports an error.
    ASSERT_EQ(egl.error(), "");
    // Clears to transparent black, the same colour expect_pixels expects wherever `inside` answers
    // nothing.
    egl.clear_color(0.0f, 0.0f, 0.0f, 0.0f);
  }

  // Checks every pixel: `inside(x, y)` answers the expected colour, or nothing for background.
  template <class Inside>
  void expect_pixels(Inside inside, int tolerance = 0) {
    // Pixels are row-major, so pixel (x, y) sits at y * kSize + x; for example, (3, 2) is entry
    // 131.
    const auto pixels = egl.read_pixels();
    int wrong = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const Rgba want = inside(x, y).value_or(Rgba{0, 0, 0, 0});
        const Rgba& got = pixels[static_cast<std::size_t>(y * kSize + x)];
        bool same = true;
        // The uint8 channels are promoted to int before subtracting, so the difference can be
        // negative and std::abs sees the true distance, which may be at most `tolerance` per
        // channel.
        for (int c = 0; c < 4; ++c) same = same && std::abs(got[c] - want[c]) <= tolerance;
        // Only the first five mismatches are printed, so a frame of 4096 wrong pixels stays
        // readable; `wrong` still counts every one for the final check.
        if (!same && ++wrong <= 5) {
          // Unary plus prints each channel as a number rather than as a character.
          ADD_FAILURE() << "pixel " << x << "," << y << ": got " << +got[0] << " " << +got[1]
                        << " " << +got[2] << " " << +got[3] << ", want " << +want[0] << " "
                        << +want[1] << " " << +want[2] << " " << +want[3];
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  EglContext egl{kSize, kSize};
};

// Bounds are half-open: left and top are inside, right and bottom are not, so green{40, 40, 41,
// 41} below covers exactly one pixel.
bool within(int x, int y, const Bounds& b) {
  return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
}

// Every opcode of the vocabulary in one graph, with a plain and a rotated texture.
codegen::ShaderRecord every_operation() {
  // Each entry is addressed by its index in `g`; push returns that index, and every operand here
  // is pushed before the operation that names it.
  std::vector<Entry> g;
  auto push = [&](std::uint8_t code, ValueType type, std::uint32_t a = 0, std::uint32_t b = 0,
                  std::uint32_t c = 0, std::uint32_t d = 0, std::uint8_t sub = 0) {
    g.push_back(Entry{Op{.opcode = code, .sub = sub, .a = a, .b = b, .c = c, .d = d}, type});
    return static_cast<std::uint32_t>(g.size() - 1);
  };
  auto input = [&](std::int64_t index, ValueType type) {
    g.push_back(Entry{Op{.opcode = graph::kInput, .input = index}, type});
    return static_cast<std::uint32_t>(g.size() - 1);
  };
  // A float literal is stored as its bit pattern in operand `a`, so infinity, NaN and negative
  // zero-like tiny values reach the graph unchanged.
  auto f32 = [&](float v) { return push(graph::kLitF32, ValueType::Float, std::bit_cast<std::uint32_t>(v)); };
  using VT = ValueType;
  const auto F = VT::Float;
  const auto B = VT::Bool;

  const auto field = input(0, F);
  const auto pos = input(-1, VT::Float2);
  const auto res = input(-2, VT::Float2);
  const auto bounds = input(-3, VT::Float4);
  const auto tex0 = input(0, VT::Texture);
  const auto tex1 = input(1, VT::Texture);
  // The last argument is `sub`; for kComponent it selects the component, 0 giving `x` and 1 giving
  // `y`.
  const auto x = push(graph::kComponent, F, pos, 0, 0, 0, 0);
  const auto y = push(graph::kComponent, F, pos, 0, 0, 0, 1);
  const auto half = f32(0.5f);
  // Seeding the sum with the field and one component each of bounds and res puts every input into
  // the output.
  std::vector<std::uint32_t> terms = {field, push(graph::kComponent, F, bounds, 0, 0, 0, 3),
                                      push(graph::kComponent, F, res, 0, 0, 0, 1)};
  // Each binary float operation takes (x, y).
  for (std::uint8_t code : {graph::kAdd, graph::kSub, graph::kMul, graph::kDiv, graph::kMod,
                            graph::kAtan2, graph::kPow, graph::kMin, graph::kMax, graph::kStep}) {
    terms.push_back(push(code, F, x, y));
  }
  for (std::uint8_t code : {graph::kNeg, graph::kSin, graph::kCos, graph::kTan, graph::kAsin,
                            graph::kAcos, graph::kAtan, graph::kSqrt, graph::kExp, graph::kLog,
                            graph::kAbs, graph::kSign, graph::kFloor, graph::kFract, graph::kDfdx,
                            graph::kDfdy, graph::kFwidth}) {
    // Each unary operation takes the constant 0.5.
    terms.push_back(push(code, F, half));
  }
  for (std::uint8_t code : {graph::kClamp, graph::kMix, graph::kSmoothstep}) {
    // Each three-operand operation takes (x, 0.5, y).
    terms.push_back(push(code, F, x, half, y));
  }
  // The cast stores -5 as its 32-bit two's-complement pattern in operand `a`.
  const auto i = push(graph::kLitI32, VT::Int, static_cast<std::uint32_t>(-5));
  terms.push_back(push(graph::kIntToFloat, F, push(graph::kFloatToInt, VT::Int,
                                                   push(graph::kIntToFloat, F, i))));
  std::vector<std::uint32_t> conditions = {push(graph::kLitBool, B, 0, 0, 0, 0, 1)};
  for (std::uint8_t code : {graph::kEq, graph::kNe, graph::kLt, graph::kLe, graph::kGt, graph::kGe}) {
    conditions.push_back(push(code, B, x, y));
  }
  auto condition = conditions[0];
  for (std::size_t k = 1; k < conditions.size(); ++k) {
    // Rotates the combining operator by k: k = 1 and 4 use Or, k = 2 and 5 use Xor, k = 3 and 6
    // use And, so all three appear among the six links.
    const std::uint8_t code = k % 3 == 0 ? graph::kAnd : k % 3 == 1 ? graph::kOr : graph::kXor;
    condition = push(code, B, condition, conditions[k]);
  }
  // The negated chain becomes the condition of a select between x and y.
  terms.push_back(push(graph::kSelect, F, push(graph::kNot, B, condition), x, y));
  const auto v2 = push(graph::kVec2, VT::Float2, x, y);
  const auto v3 = push(graph::kVec3, VT::Float3, x, y, half);
  terms.push_back(push(graph::kLength, F, push(graph::kCross, VT::Float3, v3,
                                               push(graph::kSplat3, VT::Float3, half))));
  terms.push_back(push(graph::kDot, F, push(graph::kNormalize, VT::Float2, v2),
                       push(graph::kSplat2, VT::Float2, half)));
  terms.push_back(push(graph::kComponent, F, push(graph::kTexSize, VT::Float2, tex1)));
  for (float v : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::quiet_NaN(), -1.25e-7f, 3e20f}) {
    terms.push_back(push(graph::kMin, F, f32(v), x));
  }
  // k = 0; while (k < 3) k = k + 1;
  const auto k = push(graph::kVarDecl, F, f32(0.0f));
  // The loop is a kWhile entry holding the condition, then the body entries, then kEnd. Only `k`
  // is added to the terms, so the loop counts through its variable alone.
  push(graph::kWhile, F, push(graph::kLt, B, k, f32(3.0f)));
  push(graph::kVarAssign, F, k, push(graph::kAdd, F, k, f32(1.0f)));
  push(graph::kEnd, F);
  terms.push_back(k);

  // Folds every term into one left-leaning chain of adds, so a single float depends on all of
  // them.
  auto sum = terms[0];
  for (std::size_t t = 1; t < terms.size(); ++t) sum = push(graph::kAdd, F, sum, terms[t]);
  const auto colour = push(graph::kMul, VT::Float4, push(graph::kSplat4, VT::Float4, sum),
                           push(graph::kTexLinear, VT::Float4, tex0, v2));
  const auto out = push(graph::kMul, VT::Float4, colour, push(graph::kTexFetch, VT::Float4, tex1, v2));
  return codegen::ShaderRecord{
      graph::ShaderGraph<types::Float4>{std::move(g), types::Float4{types::Handle{out}}},
      codegen::encoding::InputStructure{
          {{0, codegen::encoding::FieldKind::Float}}, {}, 4},
      0};
}

TEST_F(Frames, EveryGeneratedProgramCompilesAndLinks) {
  OpenGl gl(egl.loader(), false);
  // The empty program, then one program for all the test drawables.
  gl.render(kSize, kSize, [](OpenGl&) {});
  gl.render(kSize, kSize, [](OpenGl& r) {
    r.register_<testing::GreyQuad>();
    r.register_<testing::Solid>();
    r.register_<testing::Probe>();
    r.register_<testing::Wide>();
    r.register_<testing::Picture>();
    r.register_<testing::FetchedPicture>();
  });
  // A GL program name of 0 never names a program object, so nonzero shows that the render
  // registering all six drawables produced one.
  EXPECT_NE(gl.data().program->program, 0u);

  codegen::atlas::ShaderTextures textures;
  textures.side = 64;
  // One atlas entry per texture input of every_operation, keyed like tex0 and tex1.
  textures.entries[{0, 0}] = codegen::atlas::AtlasEntry{{}, 4, 3, 1, 1, false};
  textures.entries[{0, 1}] = codegen::atlas::AtlasEntry{{}, 5, 2, 8, 1, true};
  const codegen::ShaderRecord types[] = {every_operation()};
  const std::string fragment = codegen::glsl::generate_fragment_shader(types, textures);
  // Each needle is a fragment the generated GLSL must contain; the streamed needle names the
  // missing one.
  for (std::string_view needle : {"while(", "uintBitsToFloat(0x7F800000u)", "intBitsToFloat(-1)",
                                  "(-5)", "^^", ".yx", "texelFetch(uAtlas"}) {
    EXPECT_NE(fragment.find(needle), std::string::npos) << needle;
  }
  // The generated fragment shader, paired with the shared vertex shader, must yield a nonzero
  // program name.
  EXPECT_NE(GlProgram::create(gl.bindings(), codegen::kVertexShader, fragment), 0u);
}

TEST_F(Frames, QuadsExactlyCoverTheirBounds) {
  OpenGl gl(egl.loader(), false);
  // With top, left, bottom, right, red spans rows 5–29 and columns 10–19: 25 × 10 pixels.
  const Bounds red{5, 10, 30, 20};
  const Bounds green{40, 40, 41, 41};
  // A one-pixel-high strip on the last row, so the frame's bottom edge is checked too.
  const Bounds blue{0, 63, 64, 64};
  gl.render(kSize, kSize, [&](OpenGl& r) {
    r.register_<testing::Solid>();
    r.draw(testing::Solid{{255, 0, 0, 255}}, red);
    r.draw(testing::Solid{{0, 255, 0, 255}}, green);
    r.draw(testing::Solid{{0, 0, 255, 255}}, blue);
  });
  expect_pixels([&](int x, int y) -> std::optional<Rgba> {
    if (within(x, y, red)) return Rgba{255, 0, 0, 255};
    if (within(x, y, green)) return Rgba{0, 255, 0, 255};
    if (within(x, y, blue)) return Rgba{0, 0, 255, 255};
    return std::nullopt;
  });
}

TEST_F(Frames, StraightAlphaBlendsOverWhatIsBelow) {
  OpenGl gl(egl.loader(), false);
  const Bounds white{0, 0, 32, 64};
  const Bounds glass{16, 8, 48, 56};
  gl.render(kSize, kSize, [&](OpenGl& r) {
    r.register_<testing::Solid>();
    r.draw(testing::Solid{{255, 255, 255, 255}}, white);
    r.draw(testing::Solid{{0, 0, 255, 102}}, glass);
  });
  // colour = src × a + dst × (1 − a); alpha = a + dst alpha × (1 − a), with a = 102/255 = 0.4.
  expect_pixels(
      [&](int x, int y) -> std::optional<Rgba> {
        // Here a = 0.4. Over white, red and green are 0 × 0.4 + 255 × 0.6 = 153, blue is 255, and
        // alpha is 0.4 + 1 × 0.6 = 1, or 255. Over the transparent background, blue and alpha are
        // both 255 × 0.4 = 102. Tolerance 1 absorbs rounding.
        if (within(x, y, glass)) {
          return within(x, y, white) ? Rgba{153, 153, 255, 255} : Rgba{0, 0, 102, 102};
        }
        if (within(x, y, white)) return Rgba{255, 255, 255, 255};
        return std::nullopt;
      },
      1);
}

TEST_F(Frames, PerQuadDataReachesTheShader) {
  OpenGl gl(egl.loader(), false);
  const Bounds a{0, 0, 10, 10};
  const Bounds b{0, 10, 10, 20};
  const Bounds c{20, 0, 30, 30};
  gl.render(kSize, kSize, [&](OpenGl& r) {
    r.register_<testing::Probe>();
    r.register_<testing::GreyQuad>();
    r.draw(testing::Probe{-1, -32768, 65535, 255, 0.2f}, a);
    r.draw(testing::Probe{127, 32767, 13107, 255, 1.0f}, b);
    r.draw(testing::GreyQuad{4, 0.05f}, c);
  });
  expect_pixels([&](int x, int y) -> std::optional<Rgba> {
    if (within(x, y, a)) return Rgba{127, 0, 51, 255};
    if (within(x, y, b)) return Rgba{255, 255, 51, 255};
    if (within(x, y, c)) return Rgba{51, 51, 51, 255};
    return std::nullopt;
  });
}

TEST_F(Frames, TexturesComeFromTheAtlas) {
  OpenGl gl(egl.loader(), false);
  const Bounds linear{8, 8, 11, 12};    // exactly the 4 × 3 image
  const Bounds fetched{8, 20, 11, 24};
  const Bounds stretched{20, 8, 26, 16};  // 8 × 6: beyond the image the edge repeats
  gl.render(kSize, kSize, [&](OpenGl& r) {
    r.register_<testing::Picture>();
    r.register_<testing::FetchedPicture>();
    r.draw(testing::Picture{}, linear);
    r.draw(testing::FetchedPicture{}, fetched);
    r.draw(testing::Picture{}, stretched);
  });
  const Image image = testing::test_image();
  // Clamps to the 4 × 3 image, so the stretched quad repeats the last column and row. Pixel (15,
  // 25) is texel (7, 5) there and reads (3, 2).
  auto texel = [&](int tx, int ty) {
    tx = std::clamp(tx, 0, 3);
    ty = std::clamp(ty, 0, 2);
    // Four bytes per texel and four texels per row, so texel (3, 2) starts at byte (2 × 4 + 3) × 4
    // = 44.
    const std::size_t at = static_cast<std::size_t>(ty * 4 + tx) * 4;
    return Rgba{image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3]};
  };
  expect_pixels([&](int x, int y) -> std::optional<Rgba> {
    for (const Bounds& q : {linear, fetched, stretched}) {
      if (within(x, y, q)) return texel(x - q.left, y - q.top);
    }
    return std::nullopt;
  });
}

TEST_F(Frames, QuadsAreClippedAtThePassEdge) {
  OpenGl gl(egl.loader(), false);
  // Clipped to 64 × 64, the first quad keeps columns 50–63 and rows 0–9, 14 × 10 = 140 pixels. The
  // second keeps columns 0–3 and rows 54–63, 4 × 10 = 40. The third starts at column 70, is wholly
  // outside, and is not counted, hence two quads.
  const GlStatistics s = gl.render(kSize, kSize, [&](OpenGl& r) {
    r.register_<testing::Solid>();
    r.draw(testing::Solid{{255, 255, 0, 255}}, Bounds{0, 50, 10, 100});
    r.draw(testing::Solid{{255, 0, 255, 255}}, Bounds{54, 0, 90, 4});
    r.draw(testing::Solid{{255, 255, 255, 255}}, Bounds{0, 70, 10, 80});
  });
  EXPECT_EQ(s.quads, 2u);
  EXPECT_EQ(s.pixels, 14u * 10 + 4u * 10);
  expect_pixels([&](int x, int y) -> std::optional<Rgba> {
    if (x >= 50 && y < 10) return Rgba{255, 255, 0, 255};
    if (x < 4 && y >= 54) return Rgba{255, 0, 255, 255};
    return std::nullopt;
  });
}

TEST_F(Frames, BatchesWrapTheStreamBuffer) {
  // 16 texels hold five quads of three texels; a frame of eight needs two batches.
  OpenGl gl(egl.loader(), false, 16);
  // Three frames on one OpenGl object. The red channel includes `frame` (at most 30 × 7 + 2 =
  // 212), so a quad left from an earlier frame would read as a wrong colour.
  for (int frame = 0; frame < 3; ++frame) {
    std::vector<Bounds> placed;
    const GlStatistics s = gl.render(kSize, kSize, [&](OpenGl& r) {
      r.register_<testing::Wide>();
      for (int q = 0; q < 8; ++q) {
        const auto left = static_cast<std::uint16_t>(8 * q);
        const auto top = static_cast<std::uint16_t>(8 * frame);
        // Each quad is 6 × 6 at column 8q and row 8·frame, leaving two background pixels between
        // neighbours.
        placed.push_back(Bounds{top, left, static_cast<std::uint16_t>(top + 6),
                                static_cast<std::uint16_t>(left + 6)});
        r.draw(testing::Wide{{}, {static_cast<std::uint8_t>(30 * q + frame), 100, 200, 255}},
               placed.back());
      }
    });
    EXPECT_EQ(s.quads, 8u);
    // At least two draw calls, since eight quads exceed one batch of the 16-texel buffer.
    EXPECT_GE(s.draw_calls, 2u);
    expect_pixels([&](int x, int y) -> std::optional<Rgba> {
      for (int q = 0; q < 8; ++q) {
        if (within(x, y, placed[static_cast<std::size_t>(q)])) {
          return Rgba{static_cast<std::uint8_t>(30 * q + frame), 100, 200, 255};
        }
      }
      return std::nullopt;
    });
  }
}

}  // namespace
}  // namespace tessaline
