#pragma once

// One decoder per format, each behind the signature check and the size rules of decode.cpp;
// not part of the module's interface.

#include <cstdint>
#include <span>

#include "platform/error/result.hpp"
#include "platform/image/decode_checks.hpp"
#include "platform/image/image.hpp"

namespace kestrel::image::detail {

// libjpeg-turbo. A `bound` lets the decoder drop detail while it decodes, down to the smallest
// of its scales (1/8 to 1) that still covers the picture fitted into the bound.
Result<Image> decode_jpeg(std::span<const std::uint8_t> bytes, Size bound);
// libpng.
Result<Image> decode_png(std::span<const std::uint8_t> bytes);
// giflib: the first frame on its canvas, transparent where it does not reach. A canvas larger
// than `bound` comes already shrunk to fit it, the work bounded by the part of the canvas the
// frame covers rather than by the size the file declares.
Result<Image> decode_gif(std::span<const std::uint8_t> bytes, Size bound);

}  // namespace kestrel::image::detail
