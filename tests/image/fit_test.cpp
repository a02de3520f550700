#include "platform/image/fit.hpp"

#include <gtest/gtest.h>

namespace kestrel::image {
namespace {

TEST(Fit, PicturesTakeTheirRoundedCellsOrShrinkToTheRectangle) {
  const struct {
    const char* name;
    std::uint32_t width, height;
    std::uint16_t columns, rows;
    Fit expected;
  } cases[] = {
      // Small pictures keep their own size in cells and grow to fill them.
      {"small", 25, 30, 60, 8, {3, 2, 30, 36}},
      {"one pixel", 1, 1, 60, 8, {1, 1, 10, 10}},
      {"exact cells", 600, 160, 60, 8, {60, 8, 600, 160}},
      // Larger ones shrink, the tighter side deciding.
      {"too tall", 1000, 800, 60, 8, {20, 8, 200, 160}},
      {"too wide", 2000, 100, 60, 8, {60, 2, 600, 30}},
      {"a thread of pixels", 1, 10000, 60, 8, {1, 8, 1, 160}},
      {"wider than a rectangle one cell high", 400, 20, 10, 1, {10, 1, 100, 5}},
      {"no columns", 25, 30, 0, 8, {}},
      {"no rows", 25, 30, 60, 0, {}},
      {"no picture", 0, 30, 60, 8, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fit_into(c.width, c.height, c.columns, c.rows), c.expected);
  }
}

TEST(Fit, ScaledPicturesKeepTheirAspectAndStayInside) {
  for (std::uint32_t width : {1u, 7u, 333u, 1000u, 4096u}) {
    for (std::uint32_t height : {1u, 9u, 250u, 800u, 3000u}) {
      SCOPED_TRACE(::testing::Message() << width << " x " << height);
      const Fit fit = fit_into(width, height, 60, 8);
      EXPECT_LE(fit.columns, 60);
      EXPECT_LE(fit.rows, 8);
      EXPECT_LE(fit.pixel_width, fit.columns * cell_width_px);
      EXPECT_LE(fit.pixel_height, fit.rows * cell_height_px);
      // One side fills its box; the other is within a pixel of the exact ratio.
      const double ratio = double(width) / height;
      EXPECT_NEAR(double(fit.pixel_width), fit.pixel_height * ratio, 1.0 + ratio);
    }
  }
}

TEST(Fit, RectanglesStopAtTheLastCoordinate) {
  EXPECT_EQ(addressable({65530, 65000, 100, 100}), (CellRect{65530, 65000, 5, 100}));
  EXPECT_EQ(addressable({1, 2, 3, 4}), (CellRect{1, 2, 3, 4}));
}

}  // namespace
}  // namespace kestrel::image
