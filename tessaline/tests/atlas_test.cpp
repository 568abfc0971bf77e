/*
 * Checks how atlas::build packs RGBA images into one square atlas. The tests cover the side it
 * picks for a given set of images and size limit, the one-texel border copied from each image's
 * edge texels, the transposed copy for rotated entries, and the aborts for requests that cannot
 * fit or indices it does not know. Each image is a coordinate pattern tagged with a seed, so every
 * atlas texel can be traced back to its source image and texel.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "support.h"
#include "tessaline/atlas.h"

namespace tessaline {
namespace {

using namespace opengl::codegen::atlas;
using testing::literally;

// An image whose texel (x, y) is (x, y, seed, 255).
Image pattern(std::uint32_t w, std::uint32_t h, std::uint8_t seed) {
  // The rgba bytes start empty, then rows are appended top to bottom with x varying fastest, 4
  // bytes per texel. x and y are cut to uint8, so a 288-wide image repeats its x values after 255.
  Image image{w, h, {}};
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      image.rgba.insert(image.rgba.end(), {static_cast<std::uint8_t>(x),
                                           static_cast<std::uint8_t>(y), seed, 255});
    }
  }
  return image;
}

using Rgba = std::array<std::uint8_t, 4>;

Rgba texel(const Atlas& atlas, std::uint32_t x, std::uint32_t y) {
  // Atlas pixels are row-major, side texels per row and 4 bytes each. y is widened to size_t
  // before multiplying.
  const std::size_t at = (std::size_t{y} * atlas.textures.side + x) * 4;
  return {atlas.pixels[at], atlas.pixels[at + 1], atlas.pixels[at + 2], atlas.pixels[at + 3]};
}

std::uint8_t clamp_to(int v, std::uint32_t n) {
  // Maps a border coordinate onto the nearest image texel, for example clamp_to(-1, 5) = 0 and
  // clamp_to(5, 5) = 4. The uint8 cast wraps in the same way pattern does.
  return static_cast<std::uint8_t>(std::clamp(v, 0, static_cast<int>(n) - 1));
}

// Every texel of the entry's rectangle (image and border) is the image's edge-clamped texel.
void expect_placed(const Atlas& atlas, const AtlasEntry& e, std::uint8_t seed) {
  // The entry needs one free column and row before it and one after it for its border, all inside
  // the atlas.
  ASSERT_GE(e.x, 1u);
  ASSERT_GE(e.y, 1u);
  ASSERT_LE(e.x + e.width + 1, atlas.textures.side);
  ASSERT_LE(e.y + e.height + 1, atlas.textures.side);
  // r and c run from -1 to height and width inclusive, so the border ring is checked along with
  // the image.
  for (int r = -1; r <= static_cast<int>(e.height); ++r) {
    for (int c = -1; c <= static_cast<int>(e.width); ++c) {
      const Rgba want{clamp_to(c, e.width), clamp_to(r, e.height), seed, 255};
      ASSERT_EQ(texel(atlas, e.x + c, e.y + r), want) << c << "," << r;
    }
  }
}

TEST(Atlas, NoTextureGivesTheSmallestAtlas) {
  const Atlas atlas = build({}, 4096);
  // With no items the atlas side is 2, giving 2 × 2 × 4 = 16 bytes, all zero.
  EXPECT_EQ(atlas.textures.side, 2u);
  EXPECT_EQ(atlas.pixels, std::vector<std::uint8_t>(16, 0));
}

TEST(Atlas, GlyphSizedImageNeedsA512Atlas) {
  std::vector<AtlasItem> items;
  // The bordered rectangle is 290 × 290, larger than 256, so the expected side is 512.
  items.push_back({4, 0, pattern(288, 288, 7)});
  const Atlas atlas = build(std::move(items), 16384);
  EXPECT_EQ(atlas.textures.side, 512u);
  const AtlasEntry& e = atlas.textures.get(4, 0);
  EXPECT_EQ(e.width, 288u);
  EXPECT_EQ(e.height, 288u);
  EXPECT_FALSE(e.rotated);
  expect_placed(atlas, e, 7);
}

TEST(Atlas, SeveralTexturesWithBordersDoNotOverlap) {
  struct Size {
    std::uint32_t type, index, w, h;
  };
  const std::vector<Size> sizes = {{0, 0, 30, 10}, {0, 1, 5, 5},  {1, 0, 1, 1},
                                   {2, 0, 12, 40}, {2, 1, 7, 3},  {2, 2, 16, 16}};
  std::vector<AtlasItem> items;
  std::uint32_t area = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    items.push_back({sizes[i].type, sizes[i].index,
                     pattern(sizes[i].w, sizes[i].h, static_cast<std::uint8_t>(i))});
    // The bordered areas are 384 + 49 + 9 + 588 + 45 + 324 = 1399, and 32 × 32 = 1024 is too small
    // to hold them.
    area += (sizes[i].w + 2) * (sizes[i].h + 2);
  }
  const Atlas atlas = build(std::move(items), 4096);
  // 1399 texels of rectangles: a 32 × 32 square is too small, 64 × 64 holds them.
  EXPECT_EQ(area, 1399u);
  EXPECT_EQ(atlas.textures.side, 64u);

  // Each bordered texel records the index of the item that claimed it, so a second claim on the
  // same texel shows an overlap. The width 64 matches the side expected above.
  std::vector<int> owner(64 * 64, -1);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const AtlasEntry& e = atlas.textures.get(sizes[i].type, sizes[i].index);
    expect_placed(atlas, e, static_cast<std::uint8_t>(i));
    for (std::uint32_t y = e.y - 1; y < e.y + e.height + 1; ++y) {
      for (std::uint32_t x = e.x - 1; x < e.x + e.width + 1; ++x) {
        EXPECT_EQ(owner[y * 64 + x], -1) << "overlap at " << x << "," << y;
        owner[y * 64 + x] = static_cast<int>(i);
      }
    }
  }
}

TEST(Atlas, EmptyImageIsPlacedWithoutPixels) {
  std::vector<AtlasItem> items;
  items.push_back({0, 0, Image{0, 3, {}}});
  const Atlas atlas = build(std::move(items), 64);
  EXPECT_EQ(atlas.textures.side, 8u);  // a 2 × 5 rectangle is taller than 4
  EXPECT_EQ(atlas.textures.get(0, 0).height, 3u);
  // The entry keeps its height of 3, but with width 0 neither the image nor a border is copied, so
  // every byte stays zero.
  EXPECT_EQ(atlas.pixels, std::vector<std::uint8_t>(8 * 8 * 4, 0));
}

TEST(Atlas, RotatedEntryRunsRowsDownColumns) {
  // A 3 × 2 image stored rotated occupies 4 columns by 5 rows with its border.
  AtlasEntry e{pattern(3, 2, 9), 3, 2, 1, 1, true};
  std::vector<std::uint8_t> pixels(8 * 8 * 4, 0);
  // The positional fields are image, width 3, height 2, x 1 and y 1, with rotated set. The copy
  // writes into an 8-texel-wide buffer.
  copy_with_border(pixels, 8, e);
  auto at = [&](std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (y * 8 + x) * 4;
    return Rgba{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  };
  for (std::uint32_t r = 0; r < 5; ++r) {
    for (std::uint32_t c = 0; c < 4; ++c) {
      // Atlas column c comes from image row c - 1, atlas row r from image column r - 1.
      const Rgba want{clamp_to(static_cast<int>(r) - 1, 3), clamp_to(static_cast<int>(c) - 1, 2),
                      9, 255};
      EXPECT_EQ(at(c, r), want) << c << "," << r;
    }
  }
  // The texels just right of and just below the 4 × 5 rectangle stay zero, so the copy does not
  // write past the bordered area.
  EXPECT_EQ(at(4, 0), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(at(0, 5), (Rgba{0, 0, 0, 0}));
}

TEST(AtlasDeathTest, ImpossibleRequestsStop) {
  // A 63-wide image is 65 wide with its border, and it cannot fit in a 64 side whichever way it is
  // turned.
  EXPECT_DEATH(
      {
        std::vector<AtlasItem> items;
        items.push_back({0, 0, pattern(63, 1, 0)});
        build(std::move(items), 64);
      },
      literally("failed to pack the textures"));
  // Five bordered 32 × 32 squares need 5120 texels, more than 64 × 64 = 4096.
  EXPECT_DEATH(
      {
        std::vector<AtlasItem> items;
        for (std::uint32_t i = 0; i < 5; ++i) items.push_back({0, i, pattern(30, 30, 0)});
        build(std::move(items), 64);
      },
      literally("failed to pack the textures"));
  // Looking up an index that was never added aborts, and the message names the index.
  EXPECT_DEATH(build({}, 64).textures.get(1, 7), literally("unknown texture index: 7"));
}

}  // namespace
}  // namespace tessaline
