/*
 * Reads a bitmap's little-endian header fields and checks that the declared pixel rows fit inside
 * the file. Headers too short to read, zero sizes and compressed forms pass here unchecked and are
 * left to the decoder.
 */
#include "platform/image/bmp_checks.hpp"

#include <cstdlib>
#include <optional>

#include "platform/image/decode_checks.hpp"

namespace kestrel::image::detail {
namespace {

std::uint32_t little_endian(const std::uint8_t* p, int bytes) {
  std::uint32_t value = 0;
  // Starts at the highest byte and shifts each one up, so p[0] ends lowest: the bytes 0x10 0x02
  // give 0x0210.
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

struct Layout {
  std::uint64_t data_offset, width, height, bits_per_pixel, compression;
};

std::optional<Layout> read_layout(std::span<const std::uint8_t> bytes) {
  // 26 bytes reach the end of the OS/2 header's last field, the 16-bit bit count at offset 24.
  if (bytes.size() < 26) return std::nullopt;
  const std::uint8_t* p = bytes.data();
  const std::uint32_t info_size = little_endian(p + 14, 4);
  if (info_size == 12) {  // the old OS/2 header: 16-bit sizes, no compression
    return Layout{little_endian(p + 10, 4), little_endian(p + 18, 2), little_endian(p + 20, 2),
                  little_endian(p + 24, 2), 0};
  }
  // The longer header's compression field ends at offset 34.
  if (bytes.size() < 34) return std::nullopt;
  // Rows run bottom-up, or top-down when the height is negative.
  const auto height = static_cast<std::int32_t>(little_endian(p + 22, 4));
  return Layout{little_endian(p + 10, 4), little_endian(p + 18, 4),
                std::uint64_t(std::llabs(std::int64_t(height))), little_endian(p + 28, 2),
                little_endian(p + 30, 4)};
}

}  // namespace

Status check_bmp(std::span<const std::uint8_t> bytes) {
  const auto layout = read_layout(bytes);
  if (!layout || layout->width == 0 || layout->height == 0) return {};
  if (auto size = check_size(layout->width, layout->height); !size) return size;
  constexpr std::uint64_t uncompressed = 0, bit_fields = 3, alpha_bit_fields = 6;
  const std::uint64_t c = layout->compression;
  if (c != uncompressed && c != bit_fields && c != alpha_bit_fields) return {};

  // Rows are padded to four bytes; the last one may come without its padding.
  const std::uint64_t row_bits = layout->width * layout->bits_per_pixel;
  // Width 3 at 24 bits is 72 bits, so the stride is (72 + 31) / 32 × 4 = 12 bytes and the last row
  // needs (72 + 7) / 8 = 9; with height 2 and offset 54 the file must hold 54 + 12 + 9 = 75 bytes.
  const std::uint64_t stride = (row_bits + 31) / 32 * 4;
  const std::uint64_t needed = layout->data_offset + stride * (layout->height - 1) + (row_bits + 7) / 8;
  if (needed > bytes.size()) return corrupt("BMP", "pixel data runs past the end");
  return {};
}

}  // namespace kestrel::image::detail
