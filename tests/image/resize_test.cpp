/*
 * Tests resize and place_top_left from the outside. Corner pixels must keep their colour through
 * large reductions, smooth scaling, odd widths and enlargement, within two steps per channel.
 * Averaging a fully transparent pixel with a red one must lower alpha without darkening the red.
 * Malformed sources or a zero target size must yield an error, and placement must leave the area
 * outside the source transparent.
 */
#include "platform/image/resize.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "image/sample_images.hpp"

namespace kestrel::image {
namespace {

using namespace samples;

constexpr Rgba red{255, 0, 0}, blue{0, 0, 255};

// Allows each channel, alpha included, to be off by at most 2, and prints the value received when
// it is not.
void expect_near(Rgba got, Rgba want) {
  EXPECT_LE(std::abs(got.r - want.r), 2) << int(got.r);
  EXPECT_LE(std::abs(got.g - want.g), 2) << int(got.g);
  EXPECT_LE(std::abs(got.b - want.b), 2) << int(got.b);
  EXPECT_LE(std::abs(got.a - want.a), 2) << int(got.a);
}

// Each case puts red at the top left and blue at the bottom right, so both corners have a known
// colour whatever the scale.
TEST(Resize, ColoursStayWhereTheyWere) {
  const struct {
    const char* name;
    Image source;
    std::uint32_t width, height;
    Filter filter;
  } cases[] = {
      {"a large reduction", blocks(2, 1, 500, {red, blue}), 2, 1, Filter::Area},
      {"a smooth one", blocks(2, 1, 500, {red, blue}), 40, 20, Filter::Smooth},
      // Odd sizes leave a remainder of pixels, which the last block takes.
      {"odd width", side_by_side(solid(500, 3, red), solid(501, 3, blue)), 2, 1, Filter::Area},
      {"growing", blocks(2, 1, 2, {red, blue}), 40, 20, Filter::Smooth},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = resize(c.source, c.width, c.height, c.filter);
    ASSERT_TRUE(out) << out.error().chain();
    ASSERT_EQ(out->width, c.width);
    ASSERT_EQ(out->height, c.height);
    expect_near(pixel_at(*out, 0, 0), red);
    expect_near(pixel_at(*out, c.width - 1, c.height - 1), blue);
  }
}

// Red beside clear averages to alpha 128 but keeps red at 255: colour is weighted by alpha, so the
// clear pixel's black adds nothing, whereas a plain average would give red 128.
TEST(Resize, TransparentPixelsDoNotDarkenTheirNeighbours) {
  for (const Filter filter : {Filter::Area, Filter::Smooth}) {
    SCOPED_TRACE(int(filter));
    auto out = resize(blocks(2, 1, 100, {red, clear}), 1, 1, filter);
    ASSERT_TRUE(out);
    expect_near(pixel_at(*out, 0, 0), {255, 0, 0, 128});
  }
}

TEST(Resize, MalformedPicturesAreRefused) {
  // In order: an empty picture, a target width of zero, and a 4 × 4 picture carrying 10 bytes
  // where 64 are needed.
  EXPECT_FALSE(resize(Image{}, 10, 10));
  EXPECT_FALSE(resize(solid(4, 4, red), 0, 10));
  EXPECT_FALSE(resize(Image{4, 4, std::vector<std::uint8_t>(10)}, 2, 2));
}

TEST(Resize, PlacingAtTheTopLeftLeavesTheRestTransparent) {
  // A 2 × 3 picture in a 4 × 2 canvas: columns 2 and 3 are padding, and only rows 0 and 1 of the
  // source fit.
  const Image placed = place_top_left(solid(2, 3, red), 4, 2);
  ASSERT_EQ(placed.rgba.size(), 4u * 2u * 4u);
  EXPECT_EQ(pixel_at(placed, 1, 1).a, 255);
  EXPECT_EQ(pixel_at(placed, 1, 1).r, 255);
  EXPECT_EQ(pixel_at(placed, 2, 0).a, 0);
  EXPECT_EQ(pixel_at(placed, 3, 1).a, 0);
}

}  // namespace
}  // namespace kestrel::image
