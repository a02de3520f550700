#include "platform/image/picture_id.hpp"

#include <random>

namespace kestrel::image {

std::uint32_t fresh_picture_id() {
  // splitmix64: tiny, fast and well mixed; seeded once per thread.
  thread_local std::uint64_t state = (std::uint64_t(std::random_device{}()) << 32) ^ std::random_device{}();
  for (;;) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    const auto id = static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
    if (id != 0) return id;  // 0 means "no id" to the terminal
  }
}

}  // namespace kestrel::image
