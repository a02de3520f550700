/*
 * Walks a PNG's chunks without decoding it. read_layout keeps the first 13-byte IHDR, notes any
 * CgBI chunk and concatenates every IDAT payload. check_png then refuses an oversized header
 * through check_size, computes how many bytes the declared rows inflate to, and inflates the
 * collected data once into a buffer a little larger than that, so data that would inflate further
 * fails here. A file with no header, a header the size formula rejects, or no pixel data passes,
 * left to the decoder.
 */
#include "platform/image/png_checks.hpp"

#include <stb/stb_image.h>

#include <climits>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/image/decode_checks.hpp"

namespace kestrel::image::detail {
namespace {

constexpr std::string_view png = "PNG";

struct Header {
  std::uint32_t width = 0, height = 0;
  std::uint8_t depth = 0, colour = 0, interlace = 0;
};

struct Layout {
  std::optional<Header> header;
  bool apple = false;  // Apple's variant: raw deflate without the zlib header
  std::vector<std::uint8_t> pixel_data;  // every IDAT chunk's bytes, in order
};

std::uint32_t big_endian(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

bool is_type(const std::uint8_t* type, std::string_view name) { return std::memcmp(type, name.data(), 4) == 0; }

Result<Layout> read_layout(std::span<const std::uint8_t> bytes) {
  Layout layout;
  // The signature itself is not compared. Each pass of the loop needs 8 bytes for a chunk's length
  // and type.
  std::size_t at = 8;  // after the signature
  while (at + 8 <= bytes.size()) {
    const std::uint64_t length = big_endian(bytes.data() + at);
    const std::uint8_t* type = bytes.data() + at + 4;
    const std::uint8_t* data = type + 4;
    // Compared against the remaining bytes so that nothing wraps: the loop keeps at + 8 <= size,
    // and length is 64 bits wide. The 12 covers the length, type and trailing checksum fields.
    if (length + 12 > bytes.size() - at) return corrupt(png, "chunk runs past the end");
    if (is_type(type, "IEND")) break;
    if (is_type(type, "CgBI")) layout.apple = true;
    // Only the first such header counts. A later IHDR does not replace it.
    if (is_type(type, "IHDR") && length == 13 && !layout.header) {
      layout.header = Header{big_endian(data), big_endian(data + 4), data[8], data[9], data[12]};
    }
    if (is_type(type, "IDAT")) layout.pixel_data.insert(layout.pixel_data.end(), data, data + length);
    at += 12 + length;
  }
  return layout;
}

std::uint64_t channels_of(std::uint8_t colour) {
  switch (colour) {
    case 0: return 1;  // grey
    case 2: return 3;  // RGB
    case 3: return 1;  // palette index
    case 4: return 2;  // grey and alpha
    case 6: return 4;  // RGBA
  }
  return 0;
}

// The size of the inflated pixel data: each row is a filter byte and its packed samples; an
// interlaced picture stores seven reduced passes. 0 for a header the decoder will refuse.
std::uint64_t inflated_size(const Header& h) {
  const std::uint64_t bits_per_pixel = channels_of(h.colour) * h.depth;
  // A colour type outside the five listed gives 0 channels and therefore 0, and depths above 16
  // are refused as well.
  if (bits_per_pixel == 0 || h.depth > 16) return 0;
  auto rows = [&](std::uint64_t width, std::uint64_t height) {
    // For example, 100×10 RGB at depth 8 has 24 bits per pixel, which gives 300 bytes per row plus
    // the filter byte: 301 × 10 = 3010 bytes.
    return width == 0 || height == 0 ? 0 : height * (1 + (width * bits_per_pixel + 7) / 8);
  };
  if (h.interlace == 0) return rows(h.width, h.height);
  constexpr std::uint32_t x0[] = {0, 4, 0, 2, 0, 1, 0}, y0[] = {0, 0, 4, 0, 2, 0, 1};
  constexpr std::uint32_t dx[] = {8, 8, 4, 4, 2, 2, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
  std::uint64_t total = 0;
  for (int pass = 0; pass < 7; ++pass) {
    // Rounds up. In the second pass (x0 4, dx 8), a width of 10 gives (10 − 4 + 7) / 8 = 1 column.
    const std::uint64_t w = h.width > x0[pass] ? (h.width - x0[pass] + dx[pass] - 1) / dx[pass] : 0;
    const std::uint64_t ht = h.height > y0[pass] ? (h.height - y0[pass] + dy[pass] - 1) / dy[pass] : 0;
    total += rows(w, ht);
  }
  return total;
}

Status check_inflation(const Layout& layout, std::uint64_t expected) {
  // A little room past the exact size, for encoders that write a few bytes too many.
  const std::uint64_t room = expected + expected / 16 + 4096;
  // stb's zlib calls take int sizes, so both the buffer and the input must fit an int.
  if (room > std::uint64_t(INT_MAX) || layout.pixel_data.size() > std::size_t(INT_MAX)) return too_large();
  std::vector<char> out(room);
  const auto* in = reinterpret_cast<const char*>(layout.pixel_data.data());
  const int in_length = int(layout.pixel_data.size());
  const int inflated = layout.apple ? stbi_zlib_decode_noheader_buffer(out.data(), int(room), in, in_length)
                                    : stbi_zlib_decode_buffer(out.data(), int(room), in, in_length);
  // A negative result means the data was malformed or needed more than room bytes.
  if (inflated >= 0) return {};
  const char* reason = stbi_failure_reason();
  return corrupt(png, reason && *reason ? reason : "bad compressed data");
}

}  // namespace

Status check_png(std::span<const std::uint8_t> bytes) {
  auto layout = read_layout(bytes);
  if (!layout) return std::move(layout).error();
  if (!layout->header) return {};
  if (auto size = check_size(layout->header->width, layout->header->height); !size) return size;
  const std::uint64_t expected = inflated_size(*layout->header);
  // Nothing to measure here, so the file is left to the decoder.
  if (expected == 0 || layout->pixel_data.empty()) return {};
  return check_inflation(*layout, expected);
}

}  // namespace kestrel::image::detail
