#pragma once

#include <cstdint>
#include <span>

#include "platform/error/result.hpp"
#include "platform/image/image.hpp"
#include "platform/image/limits.hpp"

namespace kestrel::image {

// Decodes PNG (libpng), JPEG (libjpeg-turbo), GIF (giflib; its first frame), BMP (stb_image,
// after checks of its own) or WebP (libwebp), recognised by the leading bytes alone.
// Errors read well after "decode: ": "image too large", "unsupported image format",
// "corrupt PNG image" (with the decoder's reason as inner message) and the like.
Result<Image> decode(std::span<const std::uint8_t> bytes);

// As `decode`, then shrunk, aspect kept, until it fits in `max_width` × `max_height` pixels
// (never enlarged): what a downloaded picture keeps of itself for where it is drawn. A JPEG
// drops detail while it decodes. A bound of 0 on either side bounds nothing.
Result<Image> decode_within(std::span<const std::uint8_t> bytes, std::uint32_t max_width, std::uint32_t max_height);

// The same within a square of `max_side` pixels.
inline Result<Image> decode_within(std::span<const std::uint8_t> bytes, std::uint32_t max_side) {
  return decode_within(bytes, max_side, max_side);
}

}  // namespace kestrel::image
