/*
 * Tests the input encoding: how declared fields are laid out, the graph entries that inputs
 * create, how writes are packed into 16-byte texels, and how quads are encoded. Each declaration
 * pushes an entry into the graph being collected. For that reason layout_of and structure_of run
 * inside ShaderGraph::collect, and the literal they return only satisfies its Float result.
 * InputEncoder then fills texels in declaration order, and QuadEncoder appends each drawable's
 * data texels plus one quad record per draw.
 */
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "drawables.h"
#include "support.h"
#include "tessaline/encoding.h"
#include "tessaline/graph.h"

namespace tessaline {
namespace {

using namespace opengl::codegen::encoding;
using graph::ShaderGraph;
using testing::literally;

// Declares the kinds in order and returns the finished layout.
InputStructure layout_of(const std::vector<FieldKind>& kinds) {
  InputStructure structure;
  ShaderGraph<types::Float>::collect([&] {
    InputCollector collector;
    for (FieldKind kind : kinds) {
      switch (kind) {
        case FieldKind::Uint8: collector.read_uint8(); break;
        case FieldKind::Uint16: collector.read_uint16(); break;
        case FieldKind::Uint32: collector.read_uint32(); break;
        case FieldKind::Int8: collector.read_int8(); break;
        case FieldKind::Int16: collector.read_int16(); break;
        case FieldKind::Int32: collector.read_int32(); break;
        case FieldKind::Float: collector.read_float(); break;
      }
    }
    // finish runs after the last read, so the structure holds every declared field and its final
    // size.
    structure = collector.finish();
    return types::Float::from(0.0f);
  });
  return structure;
}

struct LayoutCase {
  std::vector<FieldKind> kinds;
  std::vector<std::uint32_t> offsets;
  std::uint32_t size;
};

// Each field takes the lowest free offset that is a multiple of its own size, and size is the end
// of the last occupied byte, not rounded up. In the fourth case Int8 takes 0, Int16 skips to 2,
// the next Int8 fills the hole at 1, Int32 goes to 4 and Uint16 to 8, ending at 10.
TEST(InputLayout, FirstFitWithNaturalAlignment) {
  using K = FieldKind;
  const std::vector<LayoutCase> cases = {
      {{}, {}, 0},
      {{K::Uint8, K::Uint32, K::Uint8}, {0, 4, 1}, 8},
      {{K::Float, K::Float, K::Float, K::Float, K::Float, K::Float, K::Float, K::Uint8, K::Uint8,
        K::Uint8, K::Uint8},
       {0, 4, 8, 12, 16, 20, 24, 28, 29, 30, 31},
       32},
      {{K::Int8, K::Int16, K::Int8, K::Int32, K::Uint16}, {0, 2, 1, 4, 8}, 10},
      {{K::Uint32, K::Uint16, K::Uint16}, {0, 4, 6}, 8},
  };
  for (const LayoutCase& c : cases) {
    const InputStructure s = layout_of(c.kinds);
    // Checked first so the index loop cannot read past fields.
    ASSERT_EQ(s.fields.size(), c.offsets.size());
    for (std::size_t i = 0; i < c.offsets.size(); ++i) {
      EXPECT_EQ(s.fields[i].offset, c.offsets[i]) << "field " << i;
      EXPECT_EQ(s.fields[i].kind, c.kinds[i]);
    }
    EXPECT_EQ(s.size, c.size);
  }
}

TEST(InputLayout, InputsArePushedAsGraphEntriesInDeclarationOrder) {
  auto built = ShaderGraph<types::Float>::collect([] {
    InputCollector collector;
    collector.read_uint8();
    collector.texture(testing::test_image_loader());
    collector.read_float();
    collector.resolution();
    collector.texture(testing::test_image_loader());
    return types::Float::from(0.0f);
  });
  using graph::ValueType;
  // Data fields and textures are numbered separately from 0, an integer read comes out as Int, and
  // the resolution uses input -2.
  const std::vector<std::pair<std::int64_t, ValueType>> want = {
      {0, ValueType::Int}, {0, ValueType::Texture}, {1, ValueType::Float},
      {-2, ValueType::Float2}, {1, ValueType::Texture}};
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(built.entries[i].op.opcode, graph::kInput);
    EXPECT_EQ(built.entries[i].op.input, want[i].first);
    EXPECT_EQ(built.entries[i].type, want[i].second);
  }
}

// Encodes one set of writes into a block laid out by `kinds`.
template <class Writes>
std::vector<Texel> encode(const InputStructure& s, Writes writes) {
  // One zero-filled texel per 16 bytes of layout, so fields never written stay zero.
  std::vector<Texel> texels(s.texels(), Texel{});
  // 640 and 480 are the pass resolution that the encoder hands back from resolution().
  InputEncoder encoder(texels, s, 640.0f, 480.0f);
  writes(encoder);
  return texels;
}

TEST(InputEncoding, PacksFieldsLittleEndianIntoTexelComponents) {
  using K = FieldKind;
  // uint32 at 0, uint16 at 4 and 6, int8 at 8, float at 12, uint8 at 9.
  const InputStructure s = layout_of({K::Uint32, K::Uint16, K::Uint16, K::Int8, K::Float, K::Uint8});
  const auto texels = encode(s, [](InputEncoder& e) {
    e.write_int(0x12345678);
    e.write_int(0xBEEF);
    e.write_int(0xABCD);  // offset 6: texel 0, component y, bits 16..31
    e.write_int(-2);
    e.write_float(1.0f);
    e.write_int(300);  // truncated to its 8 bits: 44
  });
  ASSERT_EQ(texels.size(), 1u);
  EXPECT_EQ(texels[0][0], 0x12345678u);
  EXPECT_EQ(texels[0][1], 0xABCDBEEFu);
  // Byte 8 holds -2 as 0xFE and byte 9 holds 44, the lower byte in the low bits of component 2.
  EXPECT_EQ(texels[0][2], (44u << 8) | 0xFEu);
  EXPECT_EQ(texels[0][3], 0x3F800000u);
}

TEST(InputEncoding, FewerWritesLeaveZerosAndTheResolutionIsThePass) {
  const InputStructure s = layout_of({FieldKind::Float, FieldKind::Float, FieldKind::Uint8});
  const auto texels = encode(s, [](InputEncoder& e) {
    EXPECT_EQ(e.resolution(), std::make_pair(640.0f, 480.0f));
    e.write_float(-0.0f);
  });
  // -0.0f keeps its sign bit, so the float's bits are stored unchanged; the Float and Uint8 that
  // were never written stay zero.
  EXPECT_EQ(texels[0], (Texel{0x80000000u, 0, 0, 0}));
}

TEST(InputEncodingDeathTest, WritesMustMatchTheDeclarations) {
  const InputStructure s = layout_of({FieldKind::Uint8, FieldKind::Float});
  const auto mismatch = literally("invalid shader data structure: write/read type mismatch");
  // write_int fits any integer field, but a float into the Uint8, an int into the Float, or a
  // third write each stop the process.
  EXPECT_DEATH(encode(s, [](InputEncoder& e) { e.write_float(1.0f); }), mismatch);
  EXPECT_DEATH(encode(s, [](InputEncoder& e) {
                 e.write_int(1);
                 e.write_int(2);
               }),
               mismatch);
  EXPECT_DEATH(encode(s, [](InputEncoder& e) {
                 e.write_int(1);
                 e.write_float(2.0f);
                 e.write_int(3);
               }),
               literally("invalid shader data structure: writes more than reads"));
}

// Four floats and a byte: size 17, two texels.
struct TwentyBytes {
  std::array<float, 4> values{};
  std::uint8_t tag = 0;
  using Vars = std::pair<std::array<types::Float, 4>, types::Int>;
  // Declared in the same order that write emits the values, since the encoder checks each write
  // against the declaration at that position.
  static Vars shader_vars(data::ShaderVars& v) {
    return Vars{data::declare<std::array<float, 4>>(v), data::declare<std::uint8_t>(v)};
  }
  void write(data::ShaderDataWriter& w) const { data::write(w, values, tag); }
  static types::Float4 draw(const shader::DrawContext<TwentyBytes>&) {
    return types::Float4(0.0f, 0.0f, 0.0f, 0.0f);
  }
};

// No fields, so its quad gets an empty data span and adds no texels.
struct NoData {
  using Vars = std::array<types::Int, 0>;
  static Vars shader_vars(data::ShaderVars&) { return {}; }
  void write(data::ShaderDataWriter&) const {}
  static types::Float4 draw(const shader::DrawContext<NoData>&) {
    return types::Float4(1.0f, 1.0f, 1.0f, 1.0f);
  }
};

template <class S>
InputStructure structure_of() {
  InputStructure structure;
  ShaderGraph<types::Float>::collect([&] {
    // InputStructure::of returns a pair; only its first member, the layout, is kept.
    structure = InputStructure::of<S>().first;
    return types::Float::from(0.0f);
  });
  return structure;
}

TEST(QuadEncoder, AppendsDataTexelsAndQuadsInDrawOrder) {
  const InputStructure wide = structure_of<TwentyBytes>();
  const InputStructure none = structure_of<NoData>();
  EXPECT_EQ(wide.size, 17u);
  EXPECT_EQ(none.size, 0u);

  QuadEncoder encoder;
  // A size of 17 rounds up to two data texels per draw; 3 and 5 become the quads' type ids.
  encoder.encode(TwentyBytes{{1.0f, 2.0f, 3.0f, 4.0f}, 9}, wide, 3, Bounds{1, 2, 3, 4}, 8, 8);
  encoder.encode(NoData{}, none, 5, Bounds{5, 6, 7, 8}, 8, 8);
  encoder.encode(TwentyBytes{{5.0f, 6.0f, 7.0f, 8.0f}, 7}, wide, 3, Bounds{}, 8, 8);

  ASSERT_EQ(encoder.quads.size(), 3u);
  const auto& q = encoder.quads;
  using Span = std::pair<std::uint64_t, std::uint64_t>;
  auto span = [](const QuadEncoded& quad) { return Span{quad.data_start, quad.data_end}; };
  // Spans are texel indices into encoder.data: the first draw fills 0 and 1, NoData adds none, so
  // the third draw starts at 2.
  EXPECT_EQ(span(q[0]), Span(0, 2));
  EXPECT_EQ(span(q[1]), Span(2, 2));
  EXPECT_EQ(span(q[2]), Span(2, 4));
  // Bounds{5, 6, 7, 8} comes back as top 5, left 6, bottom 7, right 8.
  EXPECT_EQ((std::array{q[1].left, q[1].top, q[1].right, q[1].bottom}),
            (std::array<std::uint16_t, 4>{6, 5, 8, 7}));
  EXPECT_EQ(q[1].type_id, 5u);
  ASSERT_EQ(encoder.data.size(), 4u);
  EXPECT_EQ(encoder.data[0][0], std::bit_cast<std::uint32_t>(1.0f));
  // The byte at offset 16 lands in component 0 of the second texel.
  EXPECT_EQ(encoder.data[1], (Texel{9, 0, 0, 0}));
  EXPECT_EQ(encoder.data[2][3], std::bit_cast<std::uint32_t>(8.0f));
  EXPECT_EQ(encoder.data[3], (Texel{7, 0, 0, 0}));

  encoder.clear();
  EXPECT_TRUE(encoder.quads.empty());
  EXPECT_TRUE(encoder.data.empty());
}

}  // namespace
}  // namespace tessaline
