/*
 * Issues picture serials from one atomic counter, starting at 1.
 */
#include "app/image_entry.hpp"

#include <atomic>

namespace kestrel::app {

std::uint64_t next_picture_serial() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace kestrel::app
