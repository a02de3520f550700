#pragma once

#include <cstdint>

#include "platform/image/fit.hpp"
#include "platform/image/image.hpp"

namespace kestrel::image {

// A non-zero Kitty image id for `picture` drawn into `target`: the same for the same pixels and
// rectangle, so a picture that stays as it was keeps its id, its placement and its bytes on the
// wire from frame to frame; a changed, moved or resized one gets another.
std::uint32_t picture_id(const Image& picture, CellRect target);

}  // namespace kestrel::image
