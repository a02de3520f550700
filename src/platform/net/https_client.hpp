#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/http.hpp"
#include "platform/net/tls_context.hpp"

namespace kestrel::net {

struct Timeouts {
  std::chrono::steady_clock::duration connect = std::chrono::seconds(15);  // name lookup, TCP and TLS handshake
  std::chrono::steady_clock::duration headers = std::chrono::seconds(30);  // request written to headers read
  std::chrono::steady_clock::duration body_idle = std::chrono::seconds(30);  // silence while reading a body
  // The whole request, from its start to the last byte of the body: a server that answers a byte
  // at a time, never silent for long, is cut off too. Room for the largest download at about
  // 300 KB/s.
  std::chrono::steady_clock::duration total = std::chrono::seconds(120);
};

// Turns a host name into its addresses as text ("127.0.0.1", "::1"). The default asks the
// system's resolver; a test gives a slow or failing one.
using NameLookup = std::function<awaitable<Result<std::vector<std::string>>>(std::string host)>;

struct ClientOptions {
  std::string user_agent;
  std::optional<TlsContext> tls;  // none: the system roots
  Timeouts timeouts;
  std::size_t body_limit = std::size_t{64} << 20;
  std::chrono::steady_clock::duration idle_keep = std::chrono::seconds(90);  // pooled connections older are dropped
  NameLookup lookup = {};  // none: the system's resolver
};

// An HTTPS/1.1 client with a keep-alive connection pool per host. Copies share the pool, so make
// one client per set of requests that should reuse connections. Every request carries the
// user agent; redirects are returned, never followed. Safe to use from several threads.
//
// Failures: an invalid URL or header value fails with outer message "builder error" before
// anything is sent; a connection, TLS or transfer failure (time-outs included) with
// "error sending request for url (URL)", and a request that went out without its answer's status
// coming back is marked so (`answer_lost`). Every request ends by `Timeouts::total`, its body
// read included. A request that is safe to repeat (GET, HEAD, PUT,
// DELETE) whose pooled connection the server had closed is sent once more on a fresh one; any
// other (POST, PATCH) may have been acted on, so it fails instead. A pooled connection is taken
// only after checking that the server has neither closed it nor sent anything since its last
// reply, and one whose reply was followed by more bytes is never pooled. Interim replies (1xx
// but 101) are skipped to the final one; a status outside 100 to 599 fails the request, as
// 101 does unless the request asked for an upgrade (`reply_role`).
class HttpsClient {
 public:
  static Result<HttpsClient> create(ClientOptions options);

  // Sends the request and waits for the status line and headers; read the body with text().
  awaitable<Result<Response>> send(Request request);
  // A plain GET, as for downloading a file from any host.
  awaitable<Result<Response>> get(std::string url);

  // Connections currently waiting in the pool, all hosts together.
  std::size_t idle_connections() const;

  struct State;

 private:
  explicit HttpsClient(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace kestrel::net
