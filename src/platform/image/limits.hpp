#pragma once

#include <cstdint>

namespace kestrel::image {

// Pictures larger than this are refused from their header alone, before any pixel memory is
// taken: a few hostile bytes must not make the drawing thread allocate gigabytes.
constexpr std::uint32_t max_side_px = 16384;
constexpr std::uint64_t max_pixels = 64ull * 1024 * 1024;  // 8192 × 8192
// The memory one decode may take, output and the decoder's own buffers together: the largest
// picture allowed at full size. Judged from the header, before any pixel memory is taken.
constexpr std::uint64_t max_decode_bytes = max_pixels * 4;

// Whether a picture of this size is one the decoders take at all.
constexpr bool within_decode_limits(std::uint64_t width, std::uint64_t height) {
  return width <= max_side_px && height <= max_side_px && width * height <= max_pixels;
}

}  // namespace kestrel::image
