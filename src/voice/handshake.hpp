#pragma once

// Opening a call: the voice WebSocket from hello to session description, with the UDP socket
// and its address discovery in between.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/ip/udp.hpp>
#include <boost/json/value.hpp>

#include "platform/async/awaitable.hpp"
#include "platform/error/result.hpp"
#include "platform/net/tls_context.hpp"
#include "platform/net/ws_client.hpp"
#include "voice/frames.hpp"
#include "voice/ip_discovery.hpp"
#include "voice/packet_loops.hpp"

namespace kestrel::voice {

struct VoiceParams;

inline constexpr const char* voice_target = "/?v=8";

// The host the voice server event names: the endpoint up to its first colon. The port after it
// is dropped; the connection takes the scheme's own.
std::string endpoint_host(std::string_view endpoint);

// Where a call's WebSocket goes and whom it trusts; the defaults are the endpoint's host and the
// system's roots.
struct Dial {
  // "host:port" in place of the endpoint's host: tests, and in builds with endpoint overrides
  // the non-empty value of KESTREL_VOICE_HOST.
  std::optional<std::string> host = host_override();
  std::optional<net::TlsContext> tls;
  std::chrono::steady_clock::duration discovery_limit = voice::discovery_limit;
  // How long each wait for the server (hello, ready, session description) may take.
  std::chrono::steady_clock::duration step_limit = std::chrono::seconds(15);
  std::chrono::milliseconds shortest_heartbeat = async::shortest_beat;  // tests beat faster

  static std::optional<std::string> host_override();
};

// What a finished handshake hands the call.
struct Handshake {
  net::WsConnection ws;
  std::chrono::milliseconds heartbeat{};
  std::uint32_t ssrc = 0;
  std::string mode;
  std::shared_ptr<UdpSocket> socket;  // connected to the voice server
  SecretKey key{};
};

// Runs the whole handshake on the calling coroutine's executor. Every failure is the error the
// call reports; whatever was opened is closed with it. A server that leaves a step unanswered
// past the dial's limit fails it with "voice: handshake timed out".
async::awaitable<Result<Handshake>> handshake(const VoiceParams& params, const Dial& dial);

// The hello is the first message, whatever its op: its heartbeat interval in milliseconds
// (`hello_interval`). The stream's end before it fails with "voice: no hello".
async::awaitable<Result<std::uint64_t>> read_hello(async::Receiver<net::WsIncoming>& reader);

// Reads messages until a JSON object whose "op" is `op`, discarding the others as
// `awaited_frame` says; a close fails with its code and reason. The end of the stream fails
// with "voice: stream ended waiting for op {op}".
async::awaitable<Result<boost::json::value>> next_op(async::Receiver<net::WsIncoming>& reader, std::int64_t op);

}  // namespace kestrel::voice
