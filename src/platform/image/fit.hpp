#pragma once

#include <cstdint>

namespace kestrel::image {

// Every picture is laid out as if a terminal cell were this many pixels; the terminal is never
// asked for its real cell size.
constexpr std::uint32_t cell_width_px = 10;
constexpr std::uint32_t cell_height_px = 20;

// A rectangle of terminal cells, in screen coordinates.
struct CellRect {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;

  bool empty() const { return width == 0 || height == 0; }

  friend bool operator==(const CellRect&, const CellRect&) = default;
};

// `rect` shortened where it would run past the largest screen coordinate.
CellRect addressable(CellRect rect);

// Where a picture goes inside a rectangle: the cells it covers, from the rectangle's top-left
// corner, and the pixel size it is scaled to (within those cells, aspect ratio kept).
struct Fit {
  std::uint16_t columns = 0;
  std::uint16_t rows = 0;
  std::uint32_t pixel_width = 0;
  std::uint32_t pixel_height = 0;

  bool empty() const { return columns == 0 || rows == 0; }

  friend bool operator==(const Fit&, const Fit&) = default;
};

// A picture takes its own size in cells (rounded up); when that does not fit the rectangle it
// shrinks, keeping its aspect ratio. It is then scaled, up or down, to the largest size that
// fits its cells. An empty picture or rectangle gives an empty fit.
Fit fit_into(std::uint32_t width_px, std::uint32_t height_px, std::uint16_t columns, std::uint16_t rows);

// The largest size with the aspect ratio of `width` × `height` inside `box_width` × `box_height`;
// never below one pixel on a side.
struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};
PixelSize scale_into(std::uint32_t width, std::uint32_t height, std::uint32_t box_width,
                     std::uint32_t box_height);

}  // namespace kestrel::image
