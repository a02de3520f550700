#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kestrel::fake {

// MESSAGE_CREATE dispatches at a steady rate into one channel, for trials of a client under an
// event flood. Each start sends `per_second` events a second for `seconds` seconds from a thread
// of its own; the i-th of a flood of N (from 1) says "flood message i of N" and comes from the
// user "flooder" (id 77). The messages are only sent, never kept by a board, so a page fetched
// later does not hold them. Ids rise from 10^15, above any board's, and timestamps rise by 100 µs
// a message from 2024-01-02, after any board's, across all the floods of one object.
class GatewayFlood {
 public:
  struct Plan {
    std::uint64_t per_second = 0;
    std::uint64_t seconds = 0;
    std::string channel_id;
  };
  using Send = std::function<void(std::string frame)>;
  // Called on the flood's thread once a flood has ended, with how many events it sent.
  using Done = std::function<void(std::uint64_t sent)>;

  GatewayFlood(Plan plan, Send send, Done done = {});
  ~GatewayFlood();  // ends a running flood at once and joins its thread
  GatewayFlood(const GatewayFlood&) = delete;
  GatewayFlood& operator=(const GatewayFlood&) = delete;

  // Starts a flood unless one is running; whether it started.
  bool start();

  // "PER_SECOND SECONDS CHANNEL_ID", as the fake service's --gateway-flood takes it; throws
  // std::runtime_error on anything else.
  static Plan parse(const std::string& text);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kestrel::fake
