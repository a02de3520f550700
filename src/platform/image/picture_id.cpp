#include "platform/image/picture_id.hpp"

#include "platform/random/random.hpp"

namespace kestrel::image {

std::uint32_t fresh_picture_id() {
  for (;;) {
    const std::uint32_t id = random::next_u32();
    if (id != 0) return id;  // 0 means "no id" to the terminal
  }
}

}  // namespace kestrel::image
