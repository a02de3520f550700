#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_service/fake_gateway.hpp"

namespace kestrel::fake {

// A loopback voice server: a TLS WebSocket that runs the handshake (hello on connect, ready on
// identify, session description on select protocol, an acknowledgement for each heartbeat) and
// a UDP peer that answers address discovery and sends every other datagram back, as a call's
// other side would send its audio. Each answer of the handshake can be replaced or left out, so
// a test can make any step fail. Runs on threads of its own; safe to use from the test's.
class FakeVoice {
 public:
  using Clock = std::chrono::steady_clock;

  enum class Discovery : std::uint8_t {
    answer,        // the client's address and port, the address ended by a zero byte
    without_zero,  // a 64-character address filling the whole field
    short_answer,  // 73 bytes
    silent,        // no answer
  };

  struct Options {
    long long heartbeat_interval_ms = 41250;
    std::uint32_t ssrc = 7;
    std::vector<std::string> modes{"aead_aes256_gcm_rtpsize", "aead_xchacha20_poly1305_rtpsize"};
    // The frames sent in place of the usual hello, ready and session description; an empty
    // text sends nothing at that step.
    std::optional<std::string> hello, ready, description;
    Discovery discovery = Discovery::answer;
    // Called on the fake's thread for each frame received, after the fake's own answer.
    std::function<void(FakeGateway& ws, const std::string& frame)> on_frame;
  };

  FakeVoice();
  explicit FakeVoice(Options options);
  ~FakeVoice();
  FakeVoice(const FakeVoice&) = delete;
  FakeVoice& operator=(const FakeVoice&) = delete;

  // The WebSocket side, for scripting frames and closes and for reading what arrived.
  FakeGateway& ws() { return *ws_; }
  const FakeGateway& ws() const { return *ws_; }
  std::string host() const { return ws_->host(); }
  const std::string& ca_pem() const { return ws_->ca_pem(); }
  std::uint16_t udp_port() const;

  // The secret key the session description hands out: bytes 1, 2, …, 32.
  static std::vector<std::uint8_t> secret_key();
  // What the fake answers discovery with for a client socket on 127.0.0.1.
  static constexpr const char* seen_address = "127.0.0.1";

  struct Datagram {
    std::vector<std::uint8_t> bytes;
    Clock::time_point at;
  };
  // Every datagram received, discovery requests included, in arrival order.
  std::vector<Datagram> datagrams() const;
  bool wait_for_datagrams(std::size_t count, Clock::duration limit = std::chrono::seconds(10)) const;

  struct Impl;

 private:
  std::unique_ptr<FakeGateway> ws_;
  std::shared_ptr<Impl> impl_;
};

}  // namespace kestrel::fake
