#pragma once

// Errors and size rules shared by the decoders; not part of the module's interface.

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

}  // namespace kestrel::image::detail
