#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/awaitable.hpp"
#include "platform/async/queue.hpp"
#include "platform/error/result.hpp"
#include "platform/net/tls_context.hpp"
#include "platform/net/ws_message.hpp"

namespace kestrel::net {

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
  // How long one write may take. A peer that stops reading would otherwise hold it for as long
  // as TCP keeps the connection; past the limit the connection is closed.
  std::chrono::steady_clock::duration write_limit = std::chrono::seconds(15);
};

// Opens wss://{host}{target}, where host is "name" or "name:port" (443 when left out), with
// only the protocol's own headers in the opening handshake. The peer's certificate is verified
// for the host against the options' roots, as the HTTPS client does. Connecting, the TLS
// handshake and the opening handshake each have 15 seconds; reading has no time limit.
//
// Cancelling a connect, or a write, closes the connection at once and throws
// operation_aborted, as Asio's own operations do: a caller that gives up on a stalled peer
// leaves nothing open behind it.
async::awaitable<Result<WsConnection>> ws_connect(async::executor ex, std::string host,
                                                  std::string target, WsOptions options = {});

}  // namespace kestrel::net
