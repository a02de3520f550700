#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/awaitable.hpp"
#include "platform/error/result.hpp"
#include "platform/net/http.hpp"
#include "platform/net/https_client.hpp"
#include "platform/net/tls_context.hpp"
#include "rest/endpoints.hpp"
#include "rest/take_back.hpp"
#include "rest/turns.hpp"

namespace kestrel::rest {

using async::awaitable;

// How a request reaches the service: the HTTPS client, or a fake in tests.
using Transport = std::function<awaitable<Result<net::Response>>(net::Request)>;
using Sleeper = std::function<awaitable<void>(std::chrono::steady_clock::duration)>;
using Clock = std::function<std::chrono::steady_clock::time_point()>;
// Told, from the thread of the waiting request, how long the account's requests wait out a rate
// limit: the time left when a wait longer than `long_wait` begins (or outlasts the others), and
// none once the last such wait has ended.
using LongWaitNotice = std::function<void(std::optional<std::chrono::steady_clock::duration>)>;
inline constexpr std::chrono::seconds long_wait{5};

// What tests put in place of the real thing; each left empty keeps the default.
struct Seams {
  std::optional<std::string> base_url;  // default: api_base()
  std::optional<net::TlsContext> tls;   // default: the system roots
  Transport transport;                  // default: an HTTPS client made for this Rest
  Sleeper sleep;                        // default: a timer on the calling coroutine's executor
  Clock now;                            // default: the steady clock
  std::optional<net::Timeouts> timeouts = std::nullopt;  // of the HTTPS client made here; default: net::Timeouts{}
};

// Makes a fresh request for one attempt. It may fail (a value that cannot be a path segment):
// the request then ends with that error, and nothing is sent.
//
// With g++ 12, put the builder in a named variable before the co_await:
//   RequestBuilder build = [url] { ... };
//   auto reply = co_await rest.send(std::move(build));
// A lambda converted to a temporary std::function inside the co_await expression is destroyed
// twice by that compiler (a double free).
using RequestBuilder = std::function<Result<net::Request>()>;

// The REST client of one account session; its operations are the free functions of
// rest/messages.hpp, users.hpp, servers.hpp and groups.hpp, all over the runner of fetch.hpp. A copy is a clone: it has its own copy of the token
// and shares the HTTP client, the four request permits, the global rate-limit gate and the lines
// of line_up with every other clone of the same `create`. Safe to use from many threads at once.
class Rest {
 public:
  // Builds the HTTP client (with types::USER_AGENT), four permits and an empty gate. Sends nothing;
  // fails only when the client cannot be built ("builder error").
  // `on_long_wait` (may be empty) is told of the waits longer than `long_wait`.
  static Result<Rest> create(std::string token, Seams seams = {}, LongWaitNotice on_long_wait = {});

  Rest clone() const { return *this; }

  // The request with `Authorization` set to the token exactly as stored.
  net::Request auth(net::Request request) const;

  // The request runner: takes a permit (first come, first served), waits out the global gate,
  // then attempts: a 429 is repeated after the wait it asks for, at most five times; any other
  // reply, or the sixth 429, is returned whatever its status, with its body unread and the
  // permit given back. The permit is given back for each wait of a 429 and taken again after
  // it, so requests waiting out long limits never hold up the account's other requests. A transport failure is returned at once, never repeated. A token with a
  // control character fails every request with "builder error" before anything is sent.
  // With `take_back`, a request taken back before an attempt fails with "taken back" and sends
  // nothing more.
  awaitable<Result<net::Response>> send(RequestBuilder build, std::optional<TakeBack> take_back = std::nullopt) const;

  // base URL + the path template, each "{}" replaced by the next value: percent-encoded as one
  // path segment before the '?', as a query value after it. "", "." and ".." segments fail with
  // "builder error".
  Result<std::string> url(std::string_view path_template, std::initializer_list<std::string_view> values = {}) const;
  const std::string& base_url() const;

  // A place at the end of the line `line`, shared by every clone: see Turn. Taken at once, so
  // the places of one line follow the order of these calls. A place with a `key` can be left
  // through any clone by `settle_turn` (see Lines::settle).
  Turn line_up(std::string_view line, std::string key = {}) const;
  // Leaves the place taken with `key`, if one is held; safe from any thread.
  bool settle_turn(std::string_view key) const;

  // Waits on the client's sleeper, the seam that lets tests of a repeated request go without
  // sleeping. Holds no permit and leaves the gate alone.
  awaitable<void> pause(std::chrono::steady_clock::duration wait) const;

  // The whole body of a plain GET of `url`, an absolute https address taken as it stands. It
  // goes straight to the HTTP client: no Authorization, no permit, no gate, no retry. Any
  // other address fails as "builder error" before anything is sent; a status from 400 to 599
  // gives the status error; a body past `limit` (at most `download_limit`) is cut off and fails.
  awaitable<Result<std::vector<std::uint8_t>>> download_bytes(std::string url,
                                                              std::size_t limit = download_limit) const;
  static constexpr std::size_t download_limit = std::size_t{32} << 20;

  struct Shared;

 private:
  Rest(std::shared_ptr<Shared> shared, std::string token) : shared_(std::move(shared)), token_(std::move(token)) {}

  // One request through the transport as it is, outside the permits and the gate.
  awaitable<Result<net::Response>> send_plain(net::Request request) const;

  std::shared_ptr<Shared> shared_;
  std::string token_;
};

}  // namespace kestrel::rest
