#pragma once

// Per-type data layout and the per-pass store of encoded quads.

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "tessaline/shader.h"

namespace tessaline::opengl::codegen::encoding {

enum class FieldKind : std::uint8_t {
  Uint8 = 0,
  Uint16 = 1,
  Uint32 = 2,
  Int8 = 3,
  Int16 = 4,
  Int32 = 5,
  Float = 6,
};

// Bytes of a field, which are also its alignment.
std::uint32_t field_size(FieldKind kind);

struct InputField {
  std::uint32_t offset;
  FieldKind kind;
};

// One texel of the data buffer: four 32-bit words.
using Texel = std::array<std::uint32_t, 4>;
static constexpr std::uint32_t kTexelBytes = 16;

struct InputStructure {
  std::vector<InputField> fields;
  std::vector<TextureLoader> textures;
  std::uint32_t size = 0;  // end of the furthest field in bytes

  std::uint32_t texels() const { return (size + kTexelBytes - 1) / kTexelBytes; }

  template <shader::Shader S>
  static std::pair<InputStructure, typename data::Data<S>::Vars> of();
};

class InputCollector final : public data::ShaderVars {
 public:
  types::Int read_int8() override { return declare_int(FieldKind::Int8); }
  types::Int read_int16() override { return declare_int(FieldKind::Int16); }
  types::Int read_int32() override { return declare_int(FieldKind::Int32); }
  types::Int read_uint8() override { return declare_int(FieldKind::Uint8); }
  types::Int read_uint16() override { return declare_int(FieldKind::Uint16); }
  types::Int read_uint32() override { return declare_int(FieldKind::Uint32); }
  types::Float read_float() override;
  types::Texture texture(TextureLoader loader) override;
  types::Float2 resolution() override;

  InputStructure finish();

 private:
  types::Int declare_int(FieldKind kind);
  // Places a field at the first free, naturally aligned offset and returns its index.
  std::uint32_t declare(FieldKind kind);

  std::vector<InputField> fields_;
  std::vector<TextureLoader> textures_;
  std::vector<std::uint8_t> used_;
};

template <shader::Shader S>
std::pair<InputStructure, typename data::Data<S>::Vars> InputStructure::of() {
  InputCollector collector;
  auto vars = data::declare<S>(collector);
  return {collector.finish(), std::move(vars)};
}

class InputEncoder final : public data::ShaderDataWriter {
 public:
  InputEncoder(std::span<Texel> texels, const InputStructure& structure, float width, float height)
      : texels_(texels), structure_(structure), width_(width), height_(height) {}

  std::pair<float, float> resolution() const override { return {width_, height_}; }
  void write_float(float value) override;
  void write_int(std::int32_t value) override;

 private:
  const InputField& next_field();

  std::span<Texel> texels_;
  const InputStructure& structure_;
  float width_;
  float height_;
  std::size_t cursor_ = 0;
};

struct QuadEncoded {
  std::uint64_t data_start;
  std::uint64_t data_end;
  std::uint16_t left;
  std::uint16_t top;
  std::uint16_t right;
  std::uint16_t bottom;
  std::uint32_t type_id;

  bool operator==(const QuadEncoded&) const = default;
};

// The quads of the pass in progress and their data texels. Storage is kept
// from pass to pass.
struct QuadEncoder {
  std::vector<QuadEncoded> quads;
  std::vector<Texel> data;

  // Appends one quad; `bounds` are already clipped.
  template <data::ShaderData S>
  void encode(const S& value, const InputStructure& structure, std::uint32_t type_id,
              const Bounds& bounds, float width, float height) {
    std::size_t start = data.size();
    data.resize(start + structure.texels(), Texel{});
    InputEncoder encoder(std::span<Texel>(data).subspan(start), structure, width, height);
    data::Data<S>::write(value, encoder);
    quads.push_back(QuadEncoded{start, data.size(), bounds.left, bounds.top, bounds.right,
                                bounds.bottom, type_id});
  }

  void clear() {
    quads.clear();
    data.clear();
  }
};

}  // namespace tessaline::opengl::codegen::encoding
