#pragma once

#include <chrono>
#include <string>

namespace kestrel::app {

// One own confirmed message waiting for the timed auto-delete.
struct OpsecEntry {
  std::string channel_id;
  std::string message_id;
  std::chrono::system_clock::time_point sent_at;  // when the send's confirmation was applied
  friend bool operator==(const OpsecEntry&, const OpsecEntry&) = default;
};

}  // namespace kestrel::app
