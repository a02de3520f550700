#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/awaitable.hpp"
#include "platform/async/queue.hpp"
#include "platform/error/result.hpp"
#include "platform/net/tls_context.hpp"

namespace kestrel::net {

// One message as it arrived; a binary message's bytes are not checked here. A close message
// (only with WsOptions::report_close) carries the peer's close reason, empty when it gave none,
// and its close code, 0 when it gave none.
struct WsMessage {
  std::string data;
  bool binary = false;
  bool close = false;
  std::uint16_t close_code = 0;
};

// A close message's code and reason as one text, "4004 Authentication failed." ("4000" without
// a reason); empty when the peer gave no code.
std::string close_text(const WsMessage& close);

// What the reading half yields: each message in order, then at most one error when the
// connection broke. The queue closes after a close frame from the peer or after that error.
using WsIncoming = Result<WsMessage>;

// The writing half. Writes go out one at a time, in the order awaited. Dropping the last copy
// closes the connection at once, without a close frame.
class WsWriter {
 public:
  struct Shared;
  explicit WsWriter(std::shared_ptr<Shared> shared);

  async::awaitable<Status> write_text(std::string text);

 private:
  std::shared_ptr<Shared> shared_;
};

struct WsConnection {
  async::Receiver<WsIncoming> reader;
  WsWriter writer;
};

struct WsOptions {
  std::optional<TlsContext> tls;  // none: the system roots
  // Messages up to this size are read whole; a large user account's first dispatch runs to
  // tens of megabytes.
  std::size_t read_limit = std::size_t{64} << 20;
  // The peer's close frame arrives as a last message marked `close` before the queue closes,
  // for a client that shows why it was sent away. It does so too when the closing handshake
  // after it fails (data after the close frame, a hang-up before TLS's own close).
  bool report_close = false;
};

// Opens wss://{host}{target}, where host is "name" or "name:port" (443 when left out), with
// only the protocol's own headers in the opening handshake. The peer's certificate is verified
// for the host against the options' roots, as the HTTPS client does. Connecting, the TLS handshake and the opening
// handshake each have 15 seconds; reading has no time limit.
async::awaitable<Result<WsConnection>> ws_connect(async::executor ex, std::string host,
                                                  std::string target, WsOptions options = {});

}  // namespace kestrel::net
