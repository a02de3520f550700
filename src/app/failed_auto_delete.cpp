/*
 * Picks the retry wait for a failed auto-delete from a fixed ladder.
 */
#include "app/failed_auto_delete.hpp"

#include <algorithm>
#include <array>

namespace kestrel::app {

std::chrono::seconds auto_delete_retry_wait(std::uint32_t failures) {
  using namespace std::chrono_literals;
  static constexpr std::array<std::chrono::seconds, 5> waits{10s, 30s, 60s, 300s, 900s};
  // Zero counts as one, and the last step repeats: 7 failures clamp to index 4, giving 900 s.
  const std::size_t step = std::clamp<std::size_t>(failures, 1, waits.size()) - 1;
  return waits[step];
}

}  // namespace kestrel::app
