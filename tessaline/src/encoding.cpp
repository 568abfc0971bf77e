/*
 * Lays out shader input fields in a byte buffer and writes their values into texels. While a graph
 * is being recorded, InputCollector places each declared field at the first free offset aligned to
 * its size and records a kInput op naming the field's index. finish hands over the layout and
 * empties the collector. InputEncoder then writes values in declaration order, checking each
 * value's kind against its field, and store packs the bits into the right texel word.
 */
#include "tessaline/encoding.h"

#include <bit>

namespace tessaline::opengl::codegen::encoding {

// Float, 32-bit and any other kinds take four bytes.
std::uint32_t field_size(FieldKind kind) {
  switch (kind) {
    case FieldKind::Uint8:
    case FieldKind::Int8:
      return 1;
    case FieldKind::Uint16:
    case FieldKind::Int16:
      return 2;
    default:
      return 4;
  }
}

// First fit at multiples of the field's size, so every field is aligned to its own size and small
// fields fill gaps. For example, Uint8 takes offset 0, then Float skips to 4, then Uint16 lands at
// 2. The return value is the field's index, not its offset.
std::uint32_t InputCollector::declare(FieldKind kind) {
  const std::uint32_t size = field_size(kind);
  auto is_free = [&](std::uint32_t p) {
    for (std::uint32_t i = p; i < p + size; ++i) {
      if (i < used_.size() && used_[i] != 0) return false;
    }
    return true;
  };
  std::uint32_t p = 0;
  while (!is_free(p)) p += size;
  if (used_.size() < p + size) used_.resize(p + size, 0);
  for (std::uint32_t i = p; i < p + size; ++i) used_[i] = 1;
  fields_.push_back(InputField{p, kind});
  return static_cast<std::uint32_t>(fields_.size() - 1);
}

types::Int InputCollector::declare_int(FieldKind kind) {
  graph::Op op{.opcode = graph::kInput, .input = declare(kind)};
  return types::Int{types::Handle{graph::push_op(op, graph::ValueType::Int)}};
}

types::Float InputCollector::read_float() {
  graph::Op op{.opcode = graph::kInput, .input = declare(FieldKind::Float)};
  return types::Float{types::Handle{graph::push_op(op, graph::ValueType::Float)}};
}

types::Texture InputCollector::texture(TextureLoader loader) {
  textures_.push_back(std::move(loader));
  // Textures are numbered separately from fields; the index refers to textures_.
  graph::Op op{.opcode = graph::kInput, .input = static_cast<std::int64_t>(textures_.size() - 1)};
  return types::Texture{types::Handle{graph::push_op(op, graph::ValueType::Texture)}};
}

types::Float2 InputCollector::resolution() {
  return types::input_raw<types::Float2>(graph::kInputResolution);
}

// The byte size is used_.size(). The moved-from vectors are cleared explicitly because their state
// after a move is unspecified, and clearing leaves the collector ready for the next graph.
InputStructure InputCollector::finish() {
  InputStructure structure{std::move(fields_), std::move(textures_),
                           static_cast<std::uint32_t>(used_.size())};
  fields_.clear();
  textures_.clear();
  used_.clear();
  return structure;
}

// Each write takes the next field, so writes must come in the order the fields were declared.
const InputField& InputEncoder::next_field() {
  if (cursor_ >= structure_.fields.size()) {
    fatal("invalid shader data structure: writes more than reads");
  }
  return structure_.fields[cursor_++];
}

namespace {
// Stores `bits` (the low `width` bits of a value) at byte offset `offset`,
// little-endian within its 32-bit word.
void store(std::span<Texel> texels, std::uint32_t offset, std::uint32_t width, std::uint32_t bits) {
  std::uint32_t& word = texels[offset / kTexelBytes][(offset / 4) % 4];
  const std::uint32_t shift = 8 * (offset % 4);
  // A 32-bit width is special-cased because shifting 1u by 32 is undefined. For Uint8 at offset 5:
  // word 1 of texel 0, shift 8, mask 0xFF.
  const std::uint32_t mask = width == 32 ? ~0u : ((1u << width) - 1u);
  // Only the field's own bits change; neighbouring fields sharing the word are kept.
  word = (word & ~(mask << shift)) | ((bits & mask) << shift);
}
}  // namespace

void InputEncoder::write_int(std::int32_t value) {
  const InputField& field = next_field();
  if (field.kind == FieldKind::Float) {
    fatal("invalid shader data structure: write/read type mismatch");
  }
  // Only the low bits of the value are kept, so -1 written to an Int8 field is stored as 0xFF.
  store(texels_, field.offset, 8 * field_size(field.kind), static_cast<std::uint32_t>(value));
}

void InputEncoder::write_float(float value) {
  const InputField& field = next_field();
  if (field.kind != FieldKind::Float) {
    fatal("invalid shader data structure: write/read type mismatch");
  }
  store(texels_, field.offset, 32, std::bit_cast<std::uint32_t>(value));
}

}  // namespace tessaline::opengl::codegen::encoding
