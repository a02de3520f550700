#pragma once

#include <cstdint>
#include <span>

#include "platform/error/result.hpp"

namespace kestrel::image::detail {

// What stb_image does not check in a PNG before it takes memory: the declared size against our
// limits, chunks that claim more bytes than the file holds (stb grows its buffer to the claim),
// and compressed pixel data that inflates past the size the header declares (stb keeps growing
// its output, up to gigabytes from a few megabytes). The last costs one extra inflation into a
// buffer of the declared size. Leaves anything else to the decoder.
Status check_png(std::span<const std::uint8_t> bytes);

}  // namespace kestrel::image::detail
