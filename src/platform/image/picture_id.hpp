#pragma once

#include <cstdint>

namespace kestrel::image {

// A fresh non-zero Kitty image id from a fast per-thread generator (not for secrets).
std::uint32_t fresh_picture_id();

}  // namespace kestrel::image
