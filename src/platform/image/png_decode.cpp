#include <cstring>
#include <memory>

#include "platform/image/decode_checks.hpp"
#include "platform/image/decoders.hpp"
#include "platform/image/library_calls.hpp"

namespace kestrel::image::detail {
namespace {

std::uint32_t big_endian(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::uint32_t channels_of(std::uint8_t colour_type) {
  switch (colour_type) {
    case 2: return 3;  // RGB
    case 4: return 2;  // grey and alpha
    case 6: return 4;  // RGBA
    default: return 1;  // grey, palette
  }
}

// The header chunk, which must come first, judged before libpng reads further: a file that
// stops after its header is refused for its size as the other formats are; and since deflate
// turns at most 1032 bytes into one, a file shorter than its pixel rows over that cannot hold
// them, so it is refused before libpng fills hundreds of megabytes with nothing.
Status check_header(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t header_end = 8 + 8 + 10;  // signature, chunk length and type, fields
  if (bytes.size() < header_end || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return {};
  const std::uint32_t width = big_endian(bytes.data() + 16), height = big_endian(bytes.data() + 20);
  if (auto size = check_size(width, height); !size) return size;
  const std::uint64_t row_bits = std::uint64_t(width) * bytes[24] * channels_of(bytes[25]);
  const std::uint64_t rows = (1 + (row_bits + 7) / 8) * height;
  if (bytes.size() < rows / 1032) return corrupt("PNG", "not enough image data");
  return {};
}

}  // namespace

// libpng's simplified reader: it handles every depth, colour type and interlacing, checks each
// chunk's checksum and stops inflating once the declared rows are full. Its errors end up in
// `message`, never in a jump through our frames.
Result<Image> decode_png(std::span<const std::uint8_t> bytes) {
  if (auto checked = check_header(bytes); !checked) return checked.error();
  auto calls = png_calls();
  if (!calls) return calls.error();
  const PngCalls& lib = **calls;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  std::unique_ptr<png_image, void (*)(png_imagep)> guard(&png, lib.free);
  if (!lib.begin_read_from_memory(&png, bytes.data(), bytes.size())) return corrupt("PNG", png.message);
  if (auto size = check_size(png.width, png.height); !size) return size.error();

  png.format = PNG_FORMAT_RGBA;
  Image out{png.width, png.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(png))};
  if (!lib.finish_read(&png, nullptr, out.rgba.data(), 0, nullptr)) return corrupt("PNG", png.message);
  return out;
}

}  // namespace kestrel::image::detail
