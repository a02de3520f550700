#include "platform/image/resize.hpp"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/image/library_calls.hpp"

namespace kestrel::image {
namespace {

// Averages blocks of `kx` × `ky` pixels (the last column and row of blocks also take the
// remainder), weighting colours by alpha. Large reductions go through this first: the filter
// then works on a few times the target size instead of the whole picture, which for a
// photograph in a few cells is most of the time of a frame.
Image shrink_by_blocks(const Image& source, std::uint32_t kx, std::uint32_t ky) {
  const std::uint32_t width = source.width / kx, height = source.height / ky;
  Image out{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  std::vector<std::uint64_t> sums(std::size_t(width) * 4);  // r·a, g·a, b·a, a per block
  for (std::uint32_t row = 0; row < height; ++row) {
    std::fill(sums.begin(), sums.end(), 0);
    const std::uint32_t first_y = row * ky;
    const std::uint32_t end_y = row + 1 == height ? source.height : first_y + ky;
    for (std::uint32_t y = first_y; y < end_y; ++y) {
      const std::uint8_t* p = source.rgba.data() + std::size_t(y) * source.width * 4;
      for (std::uint32_t column = 0; column < width; ++column) {
        const std::uint32_t end_x = column + 1 == width ? source.width : (column + 1) * kx;
        // One row of a block fits 32 bits: at most 8192 pixels of 255 · 255.
        std::uint32_t r = 0, g = 0, b = 0, a = 0;
        for (std::uint32_t x = column * kx; x < end_x; ++x, p += 4) {
          r += std::uint32_t(p[0]) * p[3];
          g += std::uint32_t(p[1]) * p[3];
          b += std::uint32_t(p[2]) * p[3];
          a += p[3];
        }
        std::uint64_t* sum = sums.data() + std::size_t(column) * 4;
        sum[0] += r, sum[1] += g, sum[2] += b, sum[3] += a;
      }
    }
    std::uint8_t* q = out.rgba.data() + std::size_t(row) * width * 4;
    for (std::uint32_t column = 0; column < width; ++column, q += 4) {
      const std::uint64_t* sum = sums.data() + std::size_t(column) * 4;
      const std::uint64_t end_x = column + 1 == width ? source.width : (column + 1) * kx;
      const std::uint64_t pixels = (end_x - std::uint64_t(column) * kx) * (end_y - first_y);
      const std::uint64_t alpha = sum[3];
      for (int c = 0; c < 3; ++c) q[c] = alpha ? std::uint8_t((sum[c] + alpha / 2) / alpha) : 0;
      q[3] = std::uint8_t((alpha + pixels / 2) / pixels);
    }
  }
  return out;
}

// Keeps at least twice the target's pixels on each side for the filter to work with.
std::uint32_t block_factor(std::uint32_t from, std::uint32_t to) { return std::max(1u, from / to); }

}  // namespace

Result<Image> resize(const Image& source, std::uint32_t width, std::uint32_t height, Filter filter) {
  if (source.empty() || width == 0 || height == 0) return Error("empty image");
  if (source.rgba.size() != std::size_t(source.width) * source.height * 4) {
    return Error("pixel data does not match the image size");
  }
  if (std::uint64_t(width) * 4 > INT_MAX || std::uint64_t(source.width) * 4 > INT_MAX ||
      height > INT_MAX || source.height > INT_MAX) {
    return Error("image too large");
  }
  auto stb = detail::stb_calls();
  if (!stb) return stb.error();
  const std::uint32_t kx = block_factor(source.width, width), ky = block_factor(source.height, height);
  Image shrunk;
  if (kx > 1 || ky > 1) shrunk = shrink_by_blocks(source, kx, ky);
  const Image& input = shrunk.empty() ? source : shrunk;

  Image out{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  const stbir_filter kind = filter == Filter::Area ? STBIR_FILTER_BOX : STBIR_FILTER_DEFAULT;
  const int ok = (*stb)->resize_uint8_generic(
      input.rgba.data(), int(input.width), int(input.height), 0, out.rgba.data(), int(width),
      int(height), 0, 4, /*alpha_channel=*/3, /*flags=*/0, STBIR_EDGE_CLAMP, kind,
      STBIR_COLORSPACE_SRGB, nullptr);
  if (!ok) return Error("out of memory while resizing");
  return out;
}

Image place_top_left(const Image& picture, std::uint32_t width, std::uint32_t height) {
  Image canvas{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0)};
  paste(picture, canvas, 0, 0);
  return canvas;
}

void paste(const Image& picture, Image& canvas, std::uint32_t left, std::uint32_t top) {
  if (left >= canvas.width || top >= canvas.height) return;
  const std::size_t row_bytes = std::size_t(std::min(picture.width, canvas.width - left)) * 4;
  for (std::uint32_t y = 0; y < std::min(picture.height, canvas.height - top); ++y) {
    std::memcpy(canvas.rgba.data() + ((std::size_t(top) + y) * canvas.width + left) * 4,
                picture.rgba.data() + std::size_t(y) * picture.width * 4, row_bytes);
  }
}

}  // namespace kestrel::image
