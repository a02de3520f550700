/*
 * Places pictures on a terminal grid of fixed 10 × 20-pixel cells. fit_into picks a box of cells,
 * scale_into fits the picture into that box's pixels, and the box then narrows to the cells the
 * scaled picture covers.
 */
#include "platform/image/fit.hpp"

#include <algorithm>
#include <cstdint>

namespace kestrel::image {
namespace {

// Rounds up: 25 pixels over 10-pixel cells take 3.
std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

}  // namespace

CellRect addressable(CellRect rect) {
  constexpr std::uint16_t last = UINT16_MAX;
  // x at 65530 with width 10 keeps 5 cells.
  rect.width = std::min<std::uint16_t>(rect.width, last - rect.x);
  rect.height = std::min<std::uint16_t>(rect.height, last - rect.y);
  return rect;
}

PixelSize scale_into(std::uint32_t width, std::uint32_t height, std::uint32_t box_width,
                     std::uint32_t box_height) {
  if (width == 0 || height == 0 || box_width == 0 || box_height == 0) return {};
  const std::uint64_t w = width, h = height, bw = box_width, bh = box_height;
  // Compare bw / w with bh / h without division, so the tighter side sets the scale exactly.
  if (bw * h <= bh * w) {
    // Integer division floors the other side, kept at least 1: 1000 × 10 into 100 × 100 gives 100
    // × 1.
    return {box_width, static_cast<std::uint32_t>(std::max<std::uint64_t>(1, h * bw / w))};
  }
  return {static_cast<std::uint32_t>(std::max<std::uint64_t>(1, w * bh / h)), box_height};
}

Fit fit_into(std::uint32_t width_px, std::uint32_t height_px, std::uint16_t columns, std::uint16_t rows) {
  if (width_px == 0 || height_px == 0 || columns == 0 || rows == 0) return {};
  const std::uint64_t natural_columns = ceil_div(width_px, cell_width_px);
  const std::uint64_t natural_rows = ceil_div(height_px, cell_height_px);
  const bool fits = natural_columns <= columns && natural_rows <= rows;
  const std::uint64_t box_columns = fits ? natural_columns : columns;
  const std::uint64_t box_rows = fits ? natural_rows : rows;

  const PixelSize size =
      scale_into(width_px, height_px, static_cast<std::uint32_t>(box_columns * cell_width_px),
                 static_cast<std::uint32_t>(box_rows * cell_height_px));
  // 250 × 100 into 10 × 10 cells needs 25 × 5, too wide, so the box is 100 × 200 pixels; the
  // picture scales to 100 × 40 and covers 10 × 2 cells.
  return {static_cast<std::uint16_t>(ceil_div(size.width, cell_width_px)),
          static_cast<std::uint16_t>(ceil_div(size.height, cell_height_px)), size.width, size.height};
}

}  // namespace kestrel::image
