#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace kestrel::app {

// A timed auto-delete that did not go through, kept by message id until the message is gone.
// A passing failure is tried again later, and later still each time it fails again; a lasting
// refusal is not. Either way the message's row says so while it is held.
struct FailedAutoDelete {
  std::string channel_id;
  std::uint32_t failures = 0;  // attempts failed for a passing cause
  std::chrono::steady_clock::time_point retry_at{};  // the next attempt, unless refused or under way
  bool trying = false;                                // an attempt is under way
  std::optional<std::string> refused;                 // a lasting refusal's reason: no more attempts
  friend bool operator==(const FailedAutoDelete&, const FailedAutoDelete&) = default;
};

// The wait before the next attempt once `failures` attempts (one or more) have failed: 10 s,
// 30 s, 1 min, 5 min, then every 15 min for as long as the program runs.
std::chrono::seconds auto_delete_retry_wait(std::uint32_t failures);

}  // namespace kestrel::app
