#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/error/result.hpp"
#include "platform/image/fit.hpp"
#include "platform/image/image.hpp"

namespace kestrel::image {

constexpr std::string_view upper_half_block = "▀";
constexpr std::string_view lower_half_block = "▄";

// One drawn cell: `symbol` in `fg`, over `bg` when set. Each cell shows two pixels, one above
// the other. Where one of them is transparent the cell keeps its own background (`bg` unset) and
// the symbol is the half that shows the other one; where both are, there is no cell at all.
struct HalfBlockCell {
  std::uint16_t x = 0;  // screen column
  std::uint16_t y = 0;  // screen row
  std::string_view symbol;
  Rgb fg;
  std::optional<Rgb> bg;

  friend bool operator==(const HalfBlockCell&, const HalfBlockCell&) = default;
};

struct HalfBlockPicture {
  CellRect area;  // the cells the fitted picture covers, from the target's top-left corner
  std::vector<HalfBlockCell> cells;  // row-major, all inside `area`
};

// Pixels with less alpha than this count as transparent: a cell has no partial cover.
constexpr std::uint8_t opaque_from_alpha = 128;

// The picture fitted into `target` and drawn as half blocks; nothing lies outside `target`.
// An empty picture or target gives an empty picture.
Result<HalfBlockPicture> encode_half_block(const Image& picture, CellRect target);

}  // namespace kestrel::image
