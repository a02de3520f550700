#pragma once

// Errors and size rules shared by the decoders; not part of the module's interface.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error/result.hpp"
#include "platform/image/decode.hpp"

namespace kestrel::image::detail {

inline Error too_large() { return Error("image too large"); }

inline Error corrupt(std::string_view format, std::string reason) {
  return Error(std::move(reason)).context("corrupt " + std::string(format) + " image");
}

inline Status check_size(std::uint64_t width, std::uint64_t height) {
  if (width > max_side_px || height > max_side_px || width * height > max_pixels) return too_large();
  return {};
}

struct Size {
  std::uint32_t width = 0, height = 0;
};

// `width` × `height` shrunk, aspect kept, until neither side is longer than `max_side`; no side
// goes below one pixel.
inline Size fitted(std::uint32_t width, std::uint32_t height, std::uint32_t max_side) {
  const std::uint32_t longer = std::max(width, height);
  if (longer <= max_side) return {width, height};
  const auto scaled = [&](std::uint32_t side) {
    return std::max<std::uint32_t>(1, std::uint32_t((std::uint64_t(side) * max_side + longer / 2) / longer));
  };
  return {scaled(width), scaled(height)};
}

}  // namespace kestrel::image::detail
