#pragma once

#include <cstdint>

#include "platform/image/fit.hpp"
#include "platform/image/image.hpp"

namespace kestrel::image {

// A non-zero Kitty image id for `picture` fitted into `target`: the same for the same pixels at
// the same fitted size wherever the rectangle lies, so the terminal's copy of a picture serves
// it until it changes or is fitted to another size, which gets another id.
std::uint32_t picture_id(const Image& picture, CellRect target);

}  // namespace kestrel::image
