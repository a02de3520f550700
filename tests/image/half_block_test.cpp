/*
 * Checks that encode_half_block turns a picture into terminal cells, each showing an upper and a
 * lower pixel as its foreground and background colour. Pictures are placed from the target
 * rectangle's top-left corner, sized by the same cell fitting as fit_into. The tests check the
 * area covered, each cell's glyph and colours, how transparent halves are left out, and that
 * shrunk pictures stay inside the target.
 */
#include "platform/image/half_block.hpp"

#include <gtest/gtest.h>

#include "image/sample_images.hpp"

namespace kestrel::image {
namespace {

using namespace samples;

constexpr Rgba red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255},
    grey{128, 128, 128}, yellow{255, 255, 0};

// Drops alpha so expected colours compare directly with the cells' fg and bg, which hold no alpha.
Rgb rgb(Rgba c) { return {c.r, c.g, c.b}; }

TEST(HalfBlock, EachCellShowsItsUpperAndLowerPixel) {
  // 20 × 40 pixels: exactly 2 × 2 cells, each block of 10 × 10 pixels one half of a cell.
  const Image picture = blocks(2, 4, 10, {red, green, blue, white, grey, yellow, green, red});
  // Target {5, 3, 60, 8}: the picture starts at column 5, row 3 and may use up to 60 × 8 cells.
  auto encoded = encode_half_block(picture, {5, 3, 60, 8});
  ASSERT_TRUE(encoded) << encoded.error().chain();
  EXPECT_EQ(encoded->area, (CellRect{5, 3, 2, 2}));
  // Each cell's fg is its upper pixel and its bg the lower one, e.g. cell (5, 3) is red over blue.
  const std::vector<HalfBlockCell> expected{
      {5, 3, upper_half_block, rgb(red), rgb(blue)},
      {6, 3, upper_half_block, rgb(green), rgb(white)},
      {5, 4, upper_half_block, rgb(grey), rgb(green)},
      {6, 4, upper_half_block, rgb(yellow), rgb(red)},
  };
  EXPECT_EQ(encoded->cells, expected);
}

TEST(HalfBlock, TransparentHalvesLeaveTheCellsBackground) {
  const Image picture = blocks(3, 4, 10, {red, clear, clear,  //
                                          blue, green, clear,  //
                                          clear, clear, clear,  //
                                          clear, clear, white});
  auto encoded = encode_half_block(picture, {0, 0, 60, 8});
  ASSERT_TRUE(encoded);
  EXPECT_EQ(encoded->area, (CellRect{0, 0, 3, 2}));
  // A cell whose two halves are both clear is left out entirely; a clear upper half switches to
  // the lower-half glyph, with the visible colour as fg and no bg.
  const std::vector<HalfBlockCell> expected{
      {0, 0, upper_half_block, rgb(red), rgb(blue)},
      {1, 0, lower_half_block, rgb(green), std::nullopt},
      {2, 1, lower_half_block, rgb(white), std::nullopt},
  };
  EXPECT_EQ(encoded->cells, expected);
}

TEST(HalfBlock, ATinyPictureFillsTheUpperHalfOfOneCell) {
  // 2 × 2 pixels take one cell, scaled to its upper square; the lower half stays empty.
  auto encoded = encode_half_block(solid(2, 2, blue), {4, 1, 10, 5});
  ASSERT_TRUE(encoded);
  const std::vector<HalfBlockCell> expected{{4, 1, upper_half_block, rgb(blue), std::nullopt}};
  EXPECT_EQ(encoded->cells, expected);
}

TEST(HalfBlock, PicturesAreFittedAtTheTopLeftAndNeverOutside) {
  const struct {
    const char* name;
    Image picture;
    CellRect target;
    CellRect area;
  } cases[] = {
      {"small keeps its cells", solid(25, 30, red), {7, 2, 60, 8}, {7, 2, 3, 2}},
      {"large shrinks with its aspect", solid(1000, 800, red), {0, 10, 60, 8}, {0, 10, 20, 8}},
      {"wide shrinks with its aspect", solid(2000, 100, red), {1, 1, 60, 8}, {1, 1, 60, 2}},
      {"empty target", solid(25, 30, red), {3, 4, 0, 8}, {3, 4, 0, 0}},
      {"empty picture", Image{}, {3, 4, 60, 8}, {3, 4, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto encoded = encode_half_block(c.picture, c.target);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(encoded->area, c.area);
    // An opaque picture covers its area completely, and nothing else.
    EXPECT_EQ(encoded->cells.size(), std::size_t(c.area.width) * c.area.height);
    for (const HalfBlockCell& cell : encoded->cells) {
      EXPECT_GE(cell.x, c.area.x);
      EXPECT_LT(cell.x, c.area.x + c.area.width);
      EXPECT_GE(cell.y, c.area.y);
      EXPECT_LT(cell.y, c.area.y + c.area.height);
    }
  }
}

TEST(HalfBlock, AShrunkPictureKeepsItsLayout) {
  // 800 × 800, left half red, right half blue: shrunk to 16 × 8 cells, the colours stay put.
  auto encoded = encode_half_block(blocks(2, 2, 400, {red, blue, red, blue}), {0, 0, 60, 8});
  ASSERT_TRUE(encoded);
  ASSERT_EQ(encoded->area, (CellRect{0, 0, 16, 8}));
  ASSERT_EQ(encoded->cells.size(), 16u * 8u);
  for (const HalfBlockCell& cell : encoded->cells) {
    SCOPED_TRACE(::testing::Message() << cell.x << "," << cell.y);
    // 800 pixels go into 8 rows of 20, so 160 pixels of width give 16 columns, and the red left
    // half lands in columns 0 to 7.
    const Rgb side = cell.x < 8 ? rgb(red) : rgb(blue);
    EXPECT_EQ(cell.fg, side);
    EXPECT_EQ(cell.bg, side);
  }
}

}  // namespace
}  // namespace kestrel::image
