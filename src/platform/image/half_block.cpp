/*
 * Draws a picture as text cells of half-block glyphs: it fits the picture into the target cells,
 * shrinks it by area averaging to a grid of one pixel per column and two per row, then turns each
 * vertical pair of grid pixels into one cell. Pixels below the alpha threshold count as absent,
 * and a pair with both absent yields no cell, so the output lists only drawn cells, row by row.
 */
#include "platform/image/half_block.hpp"

#include <algorithm>

#include "platform/image/resize.hpp"

namespace kestrel::image {
namespace {

// A cell is one pixel wide and two high in the grid, so each grid pixel covers a square of
// the nominal cell: half a cell's height, a whole cell's width.
constexpr std::uint32_t grid_px = cell_width_px;
static_assert(cell_height_px == 2 * grid_px);

std::uint32_t grid_length(std::uint32_t pixels, std::uint32_t limit) {
  // Rounds to the nearest whole grid pixel, clamped to [1, limit], so a sliver still gets one
  // pixel and rounding never overflows the fitted cells.
  return std::clamp<std::uint32_t>((pixels + grid_px / 2) / grid_px, 1, limit);
}

std::optional<Rgb> visible_pixel(const Image& grid, std::uint32_t x, std::uint32_t y) {
  // Rows past a shorter grid read as transparent rather than out of bounds.
  if (x >= grid.width || y >= grid.height) return std::nullopt;
  const std::uint8_t* p = grid.rgba.data() + (std::size_t(y) * grid.width + x) * 4;
  if (p[3] < opaque_from_alpha) return std::nullopt;
  return Rgb{p[0], p[1], p[2]};
}

std::optional<HalfBlockCell> cell_at(const Image& grid, std::uint16_t column, std::uint16_t row) {
  const auto upper = visible_pixel(grid, column, 2u * row);
  const auto lower = visible_pixel(grid, column, 2u * row + 1);
  // The lower pixel becomes the background, or stays unset so the cell keeps its own.
  if (upper) return HalfBlockCell{0, 0, upper_half_block, *upper, lower};
  if (lower) return HalfBlockCell{0, 0, lower_half_block, *lower, std::nullopt};
  return std::nullopt;
}

}  // namespace

Result<HalfBlockPicture> encode_half_block(const Image& picture, CellRect target) {
  target = addressable(target);
  const Fit fit = fit_into(picture.width, picture.height, target.width, target.height);
  if (fit.empty()) return HalfBlockPicture{{target.x, target.y, 0, 0}, {}};

  auto grid = resize(picture, grid_length(fit.pixel_width, fit.columns),
                     grid_length(fit.pixel_height, 2u * fit.rows), Filter::Area);
  if (!grid) return std::move(grid).error().context("half-block picture");

  HalfBlockPicture out{{target.x, target.y, fit.columns, fit.rows}, {}};
  out.cells.reserve(std::size_t(fit.columns) * fit.rows);
  for (std::uint16_t row = 0; row < fit.rows; ++row) {
    for (std::uint16_t column = 0; column < fit.columns; ++column) {
      auto cell = cell_at(*grid, column, row);
      if (!cell) continue;
      cell->x = static_cast<std::uint16_t>(target.x + column);
      cell->y = static_cast<std::uint16_t>(target.y + row);
      out.cells.push_back(*cell);
    }
  }
  return out;
}

}  // namespace kestrel::image
