#pragma once

#include <cstdint>

#include "platform/error/result.hpp"
#include "platform/image/image.hpp"

namespace kestrel::image {

enum class Filter : std::uint8_t {
  Smooth,  // for pictures shown at their pixel size
  Area,    // plain average over each target pixel: for sampling down to a coarse grid
};

// A copy of `source` at `width` × `height` pixels (the caller keeps the aspect ratio), blended
// in sRGB with alpha weighting. Fails on an empty source or size, or when memory runs out.
Result<Image> resize(const Image& source, std::uint32_t width, std::uint32_t height,
                     Filter filter = Filter::Smooth);

// `picture` laid over a transparent canvas of `width` × `height` at its top-left corner,
// cut off where it is larger.
Image place_top_left(const Image& picture, std::uint32_t width, std::uint32_t height);

// Copies `picture` onto `canvas` with its top-left corner at (`left`, `top`), cut off where it
// reaches past the canvas's edges.
void paste(const Image& picture, Image& canvas, std::uint32_t left, std::uint32_t top);

}  // namespace kestrel::image
