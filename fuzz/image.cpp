// Picture decoding with its caps: a picture of the declared size and shape, or an error.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/image/decode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto picture = kestrel::image::decode_within(std::span(data, size), 256);
  if (!picture) {
    if (picture.error().outer().empty()) std::abort();
    return 0;
  }
  if (picture->width == 0 || picture->height == 0 || picture->width > 256 || picture->height > 256 ||
      picture->rgba.size() != std::size_t(picture->width) * picture->height * 4) {
    std::abort();
  }
  return 0;
}
