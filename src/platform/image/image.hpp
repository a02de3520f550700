#pragma once

#include <cstdint>
#include <vector>

namespace kestrel::image {

// A decoded picture: `width` × `height` pixels, row-major, four bytes (R, G, B, A) each,
// alpha not premultiplied. A default value is the empty picture, which draws nothing.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;

  bool empty() const { return width == 0 || height == 0; }

  friend bool operator==(const Image&, const Image&) = default;
};

// A pixel without its alpha.
struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;

  friend bool operator==(const Rgb&, const Rgb&) = default;
};

}  // namespace kestrel::image
