#pragma once

// Errors and size rules shared by the decoders; not part of the module's interface.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error/result.hpp"
#include "platform/image/limits.hpp"

namespace kestrel::image::detail {

// A JPEG's scans each cost a pass over the blocks they cover. The common progressions take 6 to
// 10 scans and each block of a component part of 6 passes at most; a crafted file repeats
// nearly empty scans hundreds of times at a full pass each.
constexpr std::uint64_t max_jpeg_scans = 100;
constexpr std::uint64_t max_jpeg_block_scans = max_pixels / 64 * 3 * 8;  // 8 passes over 3 components
// Warnings (damaged data that the decoder steps over) a JPEG may raise and still be shown.
constexpr int max_jpeg_warnings = 8;

inline Error too_large() { return Error("image too large"); }

inline Error corrupt(std::string_view format, std::string reason) {
  return Error(std::move(reason)).context("corrupt " + std::string(format) + " image");
}

inline Status check_size(std::uint64_t width, std::uint64_t height) {
  if (!within_decode_limits(width, height)) return too_large();
  return {};
}

// A picture's size in pixels; as a bound, the all-zero size bounds nothing.
struct Size {
  std::uint32_t width = 0, height = 0;

  bool bounds() const { return width > 0 && height > 0; }
  friend bool operator==(Size, Size) = default;
};

// `width` × `height` shrunk, aspect kept, until it fits inside `bound`; never enlarged, and no
// side below one pixel.
inline Size fitted(std::uint32_t width, std::uint32_t height, Size bound) {
  if (!bound.bounds() || (width <= bound.width && height <= bound.height)) return {width, height};
  // Whichever side is tighter sets the scale: width / height against bound.width / bound.height.
  const bool height_limited = std::uint64_t(width) * bound.height <= std::uint64_t(height) * bound.width;
  const std::uint32_t from = height_limited ? height : width;
  const std::uint32_t to = height_limited ? bound.height : bound.width;
  const auto scaled = [&](std::uint32_t side) {
    return std::max<std::uint32_t>(1, std::uint32_t((std::uint64_t(side) * to + from / 2) / from));
  };
  return height_limited ? Size{scaled(width), to} : Size{to, scaled(height)};
}

}  // namespace kestrel::image::detail
