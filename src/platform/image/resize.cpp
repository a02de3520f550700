#include "platform/image/resize.hpp"

#include <stb/stb_image_resize.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace kestrel::image {

Result<Image> resize(const Image& source, std::uint32_t width, std::uint32_t height, Filter filter) {
  if (source.empty() || width == 0 || height == 0) return Error("empty image");
  if (source.rgba.size() != std::size_t(source.width) * source.height * 4) {
    return Error("pixel data does not match the image size");
  }
  if (std::uint64_t(width) * 4 > INT_MAX || std::uint64_t(source.width) * 4 > INT_MAX ||
      height > INT_MAX || source.height > INT_MAX) {
    return Error("image too large");
  }
  Image out{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  const stbir_filter kind = filter == Filter::Area ? STBIR_FILTER_BOX : STBIR_FILTER_DEFAULT;
  const int ok = stbir_resize_uint8_generic(
      source.rgba.data(), int(source.width), int(source.height), 0, out.rgba.data(), int(width),
      int(height), 0, 4, /*alpha_channel=*/3, /*flags=*/0, STBIR_EDGE_CLAMP, kind,
      STBIR_COLORSPACE_SRGB, nullptr);
  if (!ok) return Error("out of memory while resizing");
  return out;
}

Image place_top_left(const Image& picture, std::uint32_t width, std::uint32_t height) {
  Image canvas{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0)};
  const std::size_t row_bytes = std::size_t(std::min(picture.width, width)) * 4;
  for (std::uint32_t y = 0; y < std::min(picture.height, height); ++y) {
    std::memcpy(canvas.rgba.data() + std::size_t(y) * width * 4,
                picture.rgba.data() + std::size_t(y) * picture.width * 4, row_bytes);
  }
  return canvas;
}

}  // namespace kestrel::image
