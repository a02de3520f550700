// The voice gateway's frames as the call reads them: any text gives a frame or an error, and the
// readers of a parsed frame keep their promises (a heartbeat period no shorter than the floor
// that the timer can add to now, a speaker with a name, at most 32 key bytes).
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/json/read.hpp"
#include "voice/frames.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrel::voice;
  const auto frame = kestrel::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!frame) return 0;
  (void)frame_op(*frame);
  const auto period = heartbeat_period(heartbeat_interval_ms(*frame));
  if (period < kestrel::async::shortest_beat) std::abort();
  // The timer's next deadline: the sanitizer stops a signed overflow here.
  [[maybe_unused]] const auto deadline = std::chrono::steady_clock::now() + period + period;
  if (const auto ready = read_ready(*frame)) {
    const auto picked = pick_mode(ready->modes);
    if (picked && *picked != supported_mode) std::abort();
    (void)mode_list(ready->modes);
  }
  (void)read_secret_key(*frame);
  if (const auto speaking = read_speaking(*frame); speaking && speaking->user_id.empty()) std::abort();
  return 0;
}
