/*
 * Packs every texture of the registered drawable types into one square RGBA atlas. collect_items
 * calls the loaders and tags each image with its type id and its index in that type's texture
 * list. build pads each image with a one-pixel border copied from its edges, picks the smallest
 * power-of-two square the packer fills, copies the images in, and records where each landed, so
 * get can look one up by the same pair.
 */
#include "tessaline/atlas.h"

#include "number_text.h"

#include <algorithm>
#include <string>

#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#include <stb/stb_rect_pack.h>

namespace tessaline::opengl::codegen::atlas {

// A pair that build did not record stops the program; there is no fallback entry.
const AtlasEntry& ShaderTextures::get(std::uint32_t type_id, std::uint32_t index) const {
  auto found = entries.find({type_id, index});
  if (found == entries.end()) {
    fatal("unknown texture index: " + number_text(index));
  }
  return found->second;
}

// Each loader runs here once per call, and index t is the texture's position in its type's
// declared list.
std::vector<AtlasItem> collect_items(std::span<const ShaderRecord> types) {
  std::vector<AtlasItem> items;
  for (const ShaderRecord& record : types) {
    for (std::uint32_t t = 0; t < record.structure.textures.size(); ++t) {
      items.push_back(AtlasItem{record.type_id, t, (*record.structure.textures[t])()});
    }
  }
  return items;
}

namespace {

// Padding on every side of each image, filled with the image's edge pixels, so sampling just past
// an edge reads the image rather than its neighbour.
static constexpr std::uint32_t kBorder = 1;

// Tries one square container; fills the positions on success.
bool pack_into(std::uint32_t side, std::vector<stbrp_rect>& rects) {
  std::vector<stbrp_node> nodes(side);
  stbrp_context context;
  stbrp_init_target(&context, static_cast<int>(side), static_cast<int>(side), nodes.data(),
                    static_cast<int>(nodes.size()));
  // The packer answers 1 only when every rect was placed; a partial packing counts as failure.
  return stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size())) == 1;
}

}  // namespace

void copy_with_border(std::span<std::uint8_t> pixels, std::uint32_t side, const AtlasEntry& entry) {
  const std::uint32_t w = entry.width;
  const std::uint32_t h = entry.height;
  // Skipping empty images also keeps n - 1 in inside from wrapping.
  if (std::uint64_t{w} * h == 0) return;
  // A loader that returns fewer bytes than its size promises leaves the place empty.
  if (entry.image.rgba.size() < std::uint64_t{w} * h * 4) return;
  // entry.x and entry.y locate the image itself, so the border starts one pixel up and to the
  // left.
  const std::uint32_t px = entry.x - kBorder;
  const std::uint32_t py = entry.y - kBorder;
  // Rotated entries run the image's rows down the atlas columns.
  const std::uint32_t cols = entry.rotated ? h : w;
  const std::uint32_t rows = entry.rotated ? w : h;
  // Maps a bordered index to an image index by repeating the edges: for n = 3, indices 0 to 4
  // become 0, 0, 1, 2, 2.
  auto inside = [](std::uint32_t i, std::uint32_t n) {
    return std::min(i == 0 ? 0u : i - 1, n - 1);
  };
  for (std::uint32_t r = 0; r < rows + 2; ++r) {
    for (std::uint32_t c = 0; c < cols + 2; ++c) {
      const std::uint32_t ix = entry.rotated ? inside(r, w) : inside(c, w);
      const std::uint32_t iy = entry.rotated ? inside(c, h) : inside(r, h);
      const std::uint8_t* from = &entry.image.rgba[(std::size_t{iy} * w + ix) * 4];
      std::uint8_t* to = &pixels[(std::size_t{py + r} * side + (px + c)) * 4];
      std::copy_n(from, 4, to);
    }
  }
}

Atlas build(std::vector<AtlasItem> items, std::uint32_t max_side) {
  std::vector<stbrp_rect> rects(items.size());
  std::uint64_t area = 0;
  bool too_large = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::uint64_t w = std::uint64_t{items[i].image.width} + 2 * kBorder;
    const std::uint64_t h = std::uint64_t{items[i].image.height} + 2 * kBorder;
    too_large = too_large || w > max_side || h > max_side;
    rects[i] = stbrp_rect{};
    rects[i].id = static_cast<int>(i);
    // The clamp only keeps the cast in range; when it clamps, too_large is set and nothing is
    // packed.
    rects[i].w = static_cast<stbrp_coord>(std::min<std::uint64_t>(w, max_side));
    rects[i].h = static_cast<stbrp_coord>(std::min<std::uint64_t>(h, max_side));
    area += w * h;
  }

  std::uint32_t side = 0;
  if (!too_large) {
    // For example, two 10x10 images give 12x12 rects with area 288, so side 16 (256) is skipped
    // and 32 is the first side tried.
    for (std::uint64_t s = 2; s <= max_side; s *= 2) {
      if (s * s < area) continue;
      // With no items, side 2 is taken without packing, which gives an empty 2x2 atlas.
      if (rects.empty() || pack_into(static_cast<std::uint32_t>(s), rects)) {
        side = static_cast<std::uint32_t>(s);
        break;
      }
    }
  }
  if (side == 0) fatal("failed to pack the textures");

  Atlas atlas;
  atlas.textures.side = side;
  atlas.pixels.assign(std::size_t{side} * side * 4, 0);
  for (std::size_t i = 0; i < items.size(); ++i) {
    AtlasEntry entry;
    entry.width = items[i].image.width;
    entry.height = items[i].image.height;
    entry.x = static_cast<std::uint32_t>(rects[i].x) + kBorder;
    entry.y = static_cast<std::uint32_t>(rects[i].y) + kBorder;
    entry.rotated = false;  // the packer places every item upright
    entry.image = std::move(items[i].image);
    copy_with_border(atlas.pixels, side, entry);
    // A repeated (type id, index) pair keeps the later image.
    atlas.textures.entries.insert_or_assign({items[i].type_id, items[i].index}, std::move(entry));
  }
  return atlas;
}

}  // namespace tessaline::opengl::codegen::atlas
