// The voice handshake's reading of the server's messages, message by message as the handshake
// takes them: the hello, then whatever comes until the ready frame, then until the session
// description. A close ends the handshake with its own code and reason wherever it comes; no
// close is ever read as a frame. Input: message records (tests/voice/message_records.hpp).
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "voice/frames.hpp"
#include "voice/message_records.hpp"
#include "voice/server_messages.hpp"

namespace {

using namespace kestrel::voice;

// A close must fail the step with the close's own text.
void check_close(const kestrel::net::WsMessage& message, const kestrel::Error* failure) {
  if (!message.close) return;
  const auto expected = connection_closed(kestrel::net::close_text(message));
  if (failure == nullptr || failure->outer() != expected.outer()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto messages = testing::message_records(std::span(data, size));
  if (messages.empty()) return 0;
  const auto interval = hello_interval(messages[0]);
  check_close(messages[0], interval ? nullptr : &interval.error());
  if (!interval) return 0;
  if (heartbeat_period(*interval) < kestrel::async::shortest_beat) std::abort();

  std::int64_t waiting_for = 2;
  for (std::size_t i = 1; i < messages.size(); ++i) {
    auto frame = awaited_frame(messages[i], waiting_for);
    check_close(messages[i], frame ? nullptr : &frame.error());
    if (!frame) return 0;
    if (!*frame) continue;
    if (frame_op(**frame) != waiting_for) std::abort();
    if (waiting_for == 4) {
      (void)read_secret_key(**frame);
      return 0;
    }
    const auto ready = read_ready(**frame);
    if (!ready) return 0;
    if (const auto mode = pick_mode(ready->modes); mode && *mode != supported_mode) std::abort();
    waiting_for = 4;
  }
  return 0;
}
