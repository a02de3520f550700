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

// Decodes PNG (libpng), JPEG (libjpeg-turbo), GIF (giflib; its first frame), BMP (stb_image,
// after checks of its own) or WebP (libwebp), recognised by the leading bytes alone.
// Errors read well after "decode: ": "image too large", "unsupported image format",
// "corrupt PNG image" (with the decoder's reason as inner message) and the like.
Result<Image> decode(std::span<const std::uint8_t> bytes);

// As `decode`, then shrunk, aspect kept, until neither side is longer than `max_side` pixels:
// what a downloaded picture keeps of itself. A JPEG drops detail while it decodes.
Result<Image> decode_within(std::span<const std::uint8_t> bytes, std::uint32_t max_side);

}  // namespace kestrel::image
