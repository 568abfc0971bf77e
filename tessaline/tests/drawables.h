#pragma once

// Small drawable types shared by the generator, backend and frame tests.

#include <array>
#include <cstdint>
#include <memory>

#include "tessaline/shader.h"
#include "tessaline/types.h"

namespace tessaline::testing {

using data::ShaderDataWriter;
using data::ShaderVars;
using shader::DrawContext;
using namespace types;

// A byte and a float; the grey level is their product.
struct GreyQuad {
  std::uint8_t level = 0;
  float gain = 0.0f;

  struct Vars {
    Int level;
    Float gain;
  };
  static Vars shader_vars(ShaderVars& v) {
    return Vars{data::declare<std::uint8_t>(v), data::declare<float>(v)};
  }
  void write(ShaderDataWriter& w) const { data::write(w, level, gain); }
  static Float4 draw(const DrawContext<GreyQuad>& c) {
    Float v = Float::from(c.vars.level) * c.vars.gain;
    return Float4(v, v, v, 1.0f);
  }
};

// One colour, four bytes 0..255 (straight alpha).
struct Solid {
  std::array<std::uint8_t, 4> rgba{};

  using Vars = std::array<Int, 4>;
  static Vars shader_vars(ShaderVars& v) { return data::declare<std::array<std::uint8_t, 4>>(v); }
  void write(ShaderDataWriter& w) const { data::write(w, rgba); }
  static Float4 draw(const DrawContext<Solid>& c) {
    Float r = Float::from(c.vars[0]) / 255.0f;
    Float g = Float::from(c.vars[1]) / 255.0f;
    Float b = Float::from(c.vars[2]) / 255.0f;
    Float a = Float::from(c.vars[3]) / 255.0f;
    return Float4(r, g, b, a);
  }
};

// Signed and wide fields, to see them decoded on the GPU.
struct Probe {
  std::int8_t i8 = 0;
  std::int16_t i16 = 0;
  std::uint16_t u16 = 0;
  std::uint32_t u32 = 0;
  float f = 0.0f;

  struct Vars {
    Int i8, i16, u16, u32;
    Float f;
  };
  static Vars shader_vars(ShaderVars& v) {
    return Vars{v.read_int8(), v.read_int16(), v.read_uint16(), v.read_uint32(), v.read_float()};
  }
  void write(ShaderDataWriter& w) const {
    w.write_int(i8);
    w.write_int(i16);
    w.write_int(u16);
    w.write_int(static_cast<std::int32_t>(u32));
    w.write_float(f);
  }
  // red (i8 + 128) / 255, green (i16 + 32768) / 65535, blue u16 / 65535 × f, alpha u32 / 255.
  static Float4 draw(const DrawContext<Probe>& c) {
    Float r = (Float::from(c.vars.i8) + 128.0f) / 255.0f;
    Float g = (Float::from(c.vars.i16) + 32768.0f) / 65535.0f;
    Float b = Float::from(c.vars.u16) / 65535.0f * c.vars.f;
    Float a = Float::from(c.vars.u32) / 255.0f;
    return Float4(r, g, b, a);
  }
};

// Four floats of padding and a colour: 20 bytes, two data texels per quad.
struct Wide {
  std::array<float, 4> pad{};
  std::array<std::uint8_t, 4> rgba{};

  struct Vars {
    std::array<Float, 4> pad;
    std::array<Int, 4> rgba;
  };
  static Vars shader_vars(ShaderVars& v) {
    return Vars{data::declare<std::array<float, 4>>(v),
                data::declare<std::array<std::uint8_t, 4>>(v)};
  }
  void write(ShaderDataWriter& w) const { data::write(w, pad, rgba); }
  static Float4 draw(const DrawContext<Wide>& c) {
    Float r = Float::from(c.vars.rgba[0]) / 255.0f;
    Float g = Float::from(c.vars.rgba[1]) / 255.0f;
    Float b = Float::from(c.vars.rgba[2]) / 255.0f;
    return Float4(r, g, b, 1.0f);
  }
};

// A 4 × 3 image whose texel (x, y) is (40x + 10, 60y + 20, 200 - 30x, 255).
inline Image test_image() {
  Image image{4, 3, {}};
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) {
      image.rgba.insert(image.rgba.end(),
                        {static_cast<std::uint8_t>(40 * x + 10), static_cast<std::uint8_t>(60 * y + 20),
                         static_cast<std::uint8_t>(200 - 30 * x), 255});
    }
  }
  return image;
}

inline TextureLoader test_image_loader() {
  return std::make_shared<const std::function<Image()>>(test_image);
}

// Declares the test image as the only input.
struct WithTestImage {
  struct Vars {
    Texture image;
  };
  static Vars shader_vars(ShaderVars& v) { return Vars{v.texture(test_image_loader())}; }
  void write(ShaderDataWriter&) const {}
};

// The test image, linearly sampled at the quad's pixel centres.
struct Picture : WithTestImage {
  static Float4 draw(const DrawContext<Picture>& c) {
    Float2 origin(c.bounds.x(), c.bounds.y());
    // Integer coordinates are texel centres; pixel centres lie half a pixel in.
    return linear(c.vars.image, c.position - origin - 0.5f);
  }
};

// The test image again, fetched texel by texel.
struct FetchedPicture : WithTestImage {
  static Float4 draw(const DrawContext<FetchedPicture>& c) {
    Float2 origin(c.bounds.x(), c.bounds.y());
    return fetch(c.vars.image, c.position - origin);
  }
};

}  // namespace tessaline::testing
