#pragma once

#include <cstdint>

namespace kestrel::image {

// A fresh non-zero Kitty image id, from the fast per-thread generator.
std::uint32_t fresh_picture_id();

}  // namespace kestrel::image
