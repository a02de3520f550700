#pragma once

#include <cstdint>
#include <span>

#include "platform/error/result.hpp"
#include "platform/image/image.hpp"

namespace kestrel::image {

// Pictures larger than this are refused from their header alone, before any pixel memory is
// taken: a few hostile bytes must not make the drawing thread allocate gigabytes.
constexpr std::uint32_t max_side_px = 16384;
constexpr std::uint64_t max_pixels = 64ull * 1024 * 1024;  // 8192 × 8192
// The memory one decode may take, output and the decoder's own buffers together: the largest
// picture allowed at full size. Judged from the header, before any pixel memory is taken.
constexpr std::uint64_t max_decode_bytes = max_pixels * 4;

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
