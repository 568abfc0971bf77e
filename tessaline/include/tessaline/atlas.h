#pragma once

// One RGBA texture holding every texture of every registered drawable type.

#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "tessaline/registry.h"
#include "tessaline/shader.h"

namespace tessaline::opengl::codegen::atlas {

struct AtlasEntry {
  Image image;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Top-left texel of the image itself, one texel inside its placed rectangle.
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  // Stored with rows and columns exchanged.
  bool rotated = false;
};

struct ShaderTextures {
  std::map<std::pair<std::uint32_t, std::uint32_t>, AtlasEntry> entries;  // (type id, index)
  std::uint32_t side = 0;

  const AtlasEntry& get(std::uint32_t type_id, std::uint32_t index) const;
};

struct Atlas {
  ShaderTextures textures;
  std::vector<std::uint8_t> pixels;  // side × side texels, RGBA
};

struct AtlasItem {
  std::uint32_t type_id;
  std::uint32_t index;
  Image image;
};

// Calls every texture loader of the registered types once.
std::vector<AtlasItem> collect_items(std::span<const ShaderRecord> types);

// Packs the images with a one-texel border each into the smallest power-of-two
// square that holds them; stops with "failed to pack the textures" when none up
// to `max_side` does.
Atlas build(std::vector<AtlasItem> items, std::uint32_t max_side);

// Copies an entry's image into the atlas pixels, the border repeating its edge texels.
void copy_with_border(std::span<std::uint8_t> pixels, std::uint32_t side, const AtlasEntry& entry);

}  // namespace tessaline::opengl::codegen::atlas
