#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrel::fake {

// A loopback TLS WebSocket endpoint playing the service's Gateway, scripted by a test: it sends a
// hello on every connection it accepts, records every frame it receives with its arrival time,
// and sends frames or closes when told. It runs on a thread of its own; every member is safe to
// call from the test's thread.
class FakeGateway {
 public:
  using Clock = std::chrono::steady_clock;

  struct Frame {
    std::string text;
    bool binary = false;
    Clock::time_point at;
  };

  // Every accepted connection first gets `hello` (when not empty).
  explicit FakeGateway(std::string hello);
  ~FakeGateway();
  FakeGateway(const FakeGateway&) = delete;
  FakeGateway& operator=(const FakeGateway&) = delete;

  static std::string hello_with_interval(long long interval_ms);

  // "127.0.0.1:port" to give the client, and the authority to trust for it.
  std::string host() const;
  const std::string& ca_pem() const;

  // Sends a frame on the newest connection, after everything sent before it.
  void send(std::string frame, bool binary = false);
  // Sends a close frame on the newest connection.
  void close(unsigned short code = 1000, std::string reason = {});
  // Drops the newest connection's socket without a close frame.
  void drop();
  // Sends a close frame, then, once the client has answered it, a text frame `after` (under 126
  // bytes) as a peer that ignores the closing handshake does.
  void close_then_send(unsigned short code, std::string reason, std::string after);

  // Called on the fake's thread for each accepted connection, after its hello is queued, and
  // for each frame received, after it is recorded: how a fake answers what the client says.
  // Set before the client connects.
  void on_connect(std::function<void()> handler);
  void on_frame(std::function<void(const std::string& text)> handler);

  std::size_t connections() const;
  // Waits until `count` connections have ended (the client closed them or they broke); false
  // when `limit` passed first.
  bool wait_for_ended(std::size_t count, Clock::duration limit = std::chrono::seconds(10)) const;
  std::vector<Frame> frames() const;
  // The newest connection's opening handshake: its target and its header names, lower case.
  std::string handshake_target() const;
  std::vector<std::string> handshake_headers() const;
  // Waits until `count` frames have arrived; false when `limit` passed first.
  bool wait_for_frames(std::size_t count, Clock::duration limit = std::chrono::seconds(10)) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kestrel::fake
