#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/image/image.hpp"

namespace kestrel::image::samples {

using Bytes = std::vector<std::uint8_t>;

struct Rgba {
  std::uint8_t r, g, b, a = 255;
};

constexpr Rgba clear{0, 0, 0, 0};

// A picture of `width` × `height` blocks, each `block` pixels square, coloured row by row.
Image blocks(std::uint32_t width, std::uint32_t height, std::uint32_t block,
             std::initializer_list<Rgba> colours);
Image solid(std::uint32_t width, std::uint32_t height, Rgba colour);
// `left` and `right`, of one height, next to each other.
Image side_by_side(const Image& left, const Image& right);
Rgba pixel_at(const Image& picture, std::uint32_t x, std::uint32_t y);

// Files in each format, written by the real encoders (GIF by a minimal one of the tests').
Bytes png_file(const Image& picture);
Bytes jpeg_file(const Image& picture);
Bytes bmp_file(const Image& picture);
Bytes webp_file(const Image& picture);
Bytes animated_webp_file(const std::vector<Image>& frames);  // lossless, 100 ms a frame
// Every frame the same size, each pixel one of at most four colours.
Bytes gif_file(const std::vector<Image>& frames);
// One frame at (`left`, `top`) of a canvas of `width` × `height`, which it need not fill.
Bytes gif_on_canvas(std::uint16_t width, std::uint16_t height, std::uint16_t left, std::uint16_t top,
                    const Image& frame);

// A PNG with the given header fields whose compressed pixel data inflates to `inflated`.
Bytes png_with_pixel_data(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                          std::uint8_t colour, bool interlaced, const Bytes& inflated);
// Pixel data for a PNG of one colour: every row "no filter" followed by `fill` bytes, for
// each of the seven passes when interlaced.
Bytes solid_scanlines(std::uint32_t width, std::uint32_t height, std::uint32_t bits_per_pixel,
                      std::uint8_t fill, bool interlaced);

// Headers declaring a size, with no pixel data behind them.
Bytes png_header(std::uint32_t width, std::uint32_t height);
Bytes jpeg_header(std::uint16_t width, std::uint16_t height);
Bytes gif_header(std::uint16_t width, std::uint16_t height);
Bytes bmp_header(std::int32_t width, std::int32_t height);
Bytes webp_lossless_header(std::uint32_t width, std::uint32_t height);
Bytes webp_animation_header(std::uint32_t width, std::uint32_t height);  // the canvas

}  // namespace kestrel::image::samples
