#pragma once

#include <cstdint>
#include <span>

#include "platform/error/result.hpp"

namespace kestrel::image::detail {

// stb_image reads past the end of a bitmap as zeros, so a 54-byte header declaring 8000 × 8000
// pixels would decode, slowly, into a quarter of a gigabyte of black: an uncompressed bitmap
// must hold every row it declares. Leaves anything else to the decoder.
Status check_bmp(std::span<const std::uint8_t> bytes);

}  // namespace kestrel::image::detail
