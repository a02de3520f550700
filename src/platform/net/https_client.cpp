// The one file that instantiates Beast's HTTP and TLS coroutines for the client: keep it so,
// since each such file costs tens of seconds and about a gigabyte to compile.
#include "platform/net/https_client.hpp"

#include <poll.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <fmt/format.h>

#include "platform/async/as_result.hpp"
#include "platform/async/detached.hpp"
#include "platform/net/reply_head.hpp"
#include "platform/net/system_reason.hpp"
#include "platform/net/url.hpp"

namespace kestrel::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;

namespace {

using async::as_result;
constexpr std::size_t max_idle_per_host = 8;

using Parser = ReplyParser;

struct HttpsConnection {
  HttpsConnection(const asio::any_io_executor& ex, asio::ssl::context& tls) : stream(asio::make_strand(ex), tls) {}

  beast::ssl_stream<beast::tcp_stream> stream;
  beast::flat_buffer buffer;
  Clock::time_point idle_since;
};

// Why a step under the request's overall deadline failed: past the deadline, that it took too
// long as a whole (a body trickling in byte by byte is cut off so, though it is never silent for
// long); else the step's own reason.
Error step_failure(const error_code& error, Clock::time_point deadline, Clock::duration total) {
  if (error != beast::error::timeout || Clock::now() < deadline) return Error(system_reason(error));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(total).count();
  return Error(ms % 1000 == 0 ? fmt::format("no whole answer within {} s", ms / 1000)
                              : fmt::format("no whole answer within {} ms", ms));
}

bool valid_header_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F || c == ':') return false;
  }
  return true;
}

Result<http::request<http::string_body>> build_request(const Request& request, const HttpsTarget& target,
                                                       const std::string& user_agent) {
  const auto verb = http::string_to_verb(request.method);
  if (verb == http::verb::unknown) return Error("invalid method").context("builder error");
  http::request<http::string_body> out{verb, target.target, 11};
  out.set(http::field::host, target.authority);
  out.set(http::field::user_agent, user_agent);
  out.set(http::field::accept, "*/*");
  for (const auto& h : request.headers) {
    if (!valid_header_name(h.name)) return Error("invalid header name").context("builder error");
    if (has_control_character(h.value)) return Error("invalid header value").context("builder error");
    out.insert(h.name, h.value);
  }
  if (request.json_body) {
    out.set(http::field::content_type, "application/json");
    out.body() = *request.json_body;
  }
  out.prepare_payload();
  return out;
}

// Whether a request may go out a second time: the service acts on these the same however often
// it gets them. A POST or PATCH that was received but not answered must not be repeated.
bool repeatable(http::verb verb) {
  return verb == http::verb::get || verb == http::verb::head || verb == http::verb::put ||
         verb == http::verb::delete_;
}

// Whether bytes have been read past the last reply, into the read buffer or decrypted inside
// TLS: the next request would take them for its answer.
bool holds_unread(HttpsConnection& c) { return c.buffer.size() > 0 || SSL_pending(c.stream.native_handle()) > 0; }

// An idle connection that holds unread bytes or has become readable holds the server's close or
// stray bytes: either way it cannot carry another request.
bool unusable(HttpsConnection& c) {
  if (holds_unread(c)) return true;
  pollfd probe{beast::get_lowest_layer(c.stream).socket().native_handle(), POLLIN | POLLRDHUP, 0};
  return ::poll(&probe, 1, 0) != 0;
}

awaitable<Result<std::vector<std::string>>> system_lookup(std::string host) {
  tcp::resolver resolver(co_await asio::this_coro::executor);
  auto [error, results] = co_await resolver.async_resolve(host, "", as_result);
  if (error) co_return Error(system_reason(error));
  std::vector<std::string> addresses;
  for (const auto& entry : results) addresses.push_back(entry.endpoint().address().to_string());
  co_return addresses;
}

// What the request and its lookup share: the lookup's result, and the timer the request waits
// on until it comes or the deadline passes. Both sides run on the connection's strand.
struct PendingLookup {
  explicit PendingLookup(const asio::any_io_executor& ex) : wake(ex) {}
  std::optional<Result<std::vector<std::string>>> result;
  asio::steady_timer wake;
};

awaitable<void> run_lookup(std::shared_ptr<PendingLookup> pending, NameLookup lookup, std::string host) {
  pending->result = co_await lookup(std::move(host));
  pending->wake.cancel();
}

// The lookup runs as a task of its own, so that the request can stop waiting for it at the
// deadline: a system lookup cannot be interrupted, and would otherwise hold the request, and
// the permit it took, for as long as the resolver likes. An abandoned lookup ends on its own.
awaitable<Result<std::vector<tcp::endpoint>>> look_up(const NameLookup& lookup, const HttpsTarget& target,
                                                      Clock::time_point deadline) {
  const auto ex = co_await asio::this_coro::executor;
  auto pending = std::make_shared<PendingLookup>(ex);
  pending->wake.expires_at(deadline);
  async::spawn_detached(ex, run_lookup(pending, lookup ? lookup : NameLookup(system_lookup), target.host));
  // The lookup may have finished before the spawn returned, leaving no wait to cancel.
  if (!pending->result) co_await pending->wake.async_wait(as_result);  // cancelled when the result is in
  if (!pending->result) co_return Error("host name lookup timed out");
  if (!*pending->result) co_return Error(pending->result->error().outer());
  std::vector<tcp::endpoint> endpoints;
  for (const std::string& text : **pending->result) {
    error_code error;
    const auto address = asio::ip::make_address(text, error);
    if (!error) endpoints.emplace_back(address, target.port);
  }
  if (endpoints.empty()) co_return Error("host name has no address");
  co_return endpoints;
}

// A failed TLS handshake, with the reason the peer's certificate was refused when it was.
Error handshake_failure(HttpsConnection& c, const error_code& error) {
  auto failure = Error(system_reason(error));
  if (auto reason = verify_failure(c.stream.native_handle())) failure = Error(std::move(*reason)).context(failure.outer());
  return failure;
}

// Runs on the connection's strand, as every operation on a connection does. One deadline covers
// the name lookup, the TCP connect and the TLS handshake. Gives the failure, or none.
awaitable<std::optional<Error>> connect(HttpsConnection& c, const HttpsTarget& target, const NameLookup& lookup,
                                        Clock::time_point deadline) {
  std::vector<tcp::endpoint> endpoints;
  error_code parse_error;
  const auto literal = asio::ip::make_address(target.host, parse_error);
  if (target.host_is_ip && !parse_error) {
    endpoints.emplace_back(literal, target.port);
  } else {
    auto found = co_await look_up(lookup, target, deadline);
    if (!found) co_return found.error().outer_only();
    endpoints = std::move(*found);
  }
  auto& layer = beast::get_lowest_layer(c.stream);
  layer.expires_at(deadline);
  auto [connect_error, endpoint] = co_await layer.async_connect(endpoints, as_result);
  (void)endpoint;
  if (connect_error) co_return Error(system_reason(connect_error));
  if (!set_peer_name(c.stream.native_handle(), target.host, target.host_is_ip)) {
    co_return Error(system_reason(make_error_code(boost::system::errc::invalid_argument)));  // never unverified
  }
  auto [handshake_error] = co_await c.stream.async_handshake(asio::ssl::stream_base::client, as_result);
  layer.expires_never();
  if (handshake_error) co_return handshake_failure(c, handshake_error);
  co_return std::nullopt;
}

struct Exchange {
  error_code error;
  bool response_began = false;
  bool sent = false;  // the request was written whole
};

// Writes the request and reads the headers of its final reply into `parser`, skipping interim
// replies: Beast hands each back as a whole message, and each reply needs a fresh parser. One
// deadline covers the lot, so a server sending interim replies without end is cut off too.
// A reply that answers nothing (see `reply_role`) ends the reading there.
awaitable<Exchange> write_and_read_header(HttpsConnection& c, const http::request<http::string_body>& request,
                                          bool upgrade_asked, std::unique_ptr<Parser>& parser,
                                          Clock::time_point deadline, std::size_t body_limit) {
  auto& layer = beast::get_lowest_layer(c.stream);
  layer.expires_at(deadline);
  auto [write_error, written] = co_await http::async_write(c.stream, request, as_result);
  (void)written;
  if (write_error) co_return Exchange{write_error, false, false};
  bool began = false;
  for (;;) {
    auto [read_error, read] = co_await http::async_read_header(c.stream, c.buffer, *parser, as_result);
    (void)read;
    began = began || parser->got_some() || c.buffer.size() > 0;
    const auto role = reply_role(parser->get().result_int(), upgrade_asked);
    if (read_error || !role || *role == ReplyRole::Answer) {
      layer.expires_never();
      co_return Exchange{read_error, began, true};
    }
    parser = make_reply_parser(body_limit);
  }
}

// Stops with `body_limit` once the body passes `limit` bytes, without reading the rest.
awaitable<error_code> read_body(HttpsConnection& c, Parser& parser, Clock::duration idle_limit, std::size_t limit,
                                Clock::time_point deadline) {
  auto& layer = beast::get_lowest_layer(c.stream);
  while (!parser.is_done()) {
    if (parser.get().body().size() > limit) co_return http::error::body_limit;
    layer.expires_at(std::min(Clock::now() + idle_limit, deadline));  // silence, and the whole request
    auto [error, read] = co_await http::async_read_some(c.stream, c.buffer, parser, as_result);
    (void)read;
    if (error) co_return error;
  }
  layer.expires_never();
  co_return error_code{};
}

// A body that stopped before its declared length says how far it got: the bytes that came are
// not the body, and nothing may be read from them.
Error body_failure(Error failure, const error_code& error, const Parser& parser) {
  const auto declared = parser.content_length();
  if (error == http::error::body_limit || !declared) return failure;
  return failure.context(fmt::format("body ended after {} of {} bytes", parser.get().body().size(), *declared));
}

}  // namespace

struct HttpsClient::State {
  State(ClientOptions o, TlsContext t) : options(std::move(o)), tls(std::move(t)) {}

  ClientOptions options;
  TlsContext tls;
  mutable std::mutex mutex;
  std::map<std::string, std::vector<std::unique_ptr<HttpsConnection>>> idle;

  asio::ssl::context& ssl() const { return *static_cast<asio::ssl::context*>(tls.native()); }

  std::unique_ptr<HttpsConnection> take(const std::string& key) {
    std::lock_guard lock(mutex);
    auto it = idle.find(key);
    if (it == idle.end()) return nullptr;
    auto& list = it->second;
    while (!list.empty()) {
      auto c = std::move(list.back());
      list.pop_back();
      if (Clock::now() - c->idle_since < options.idle_keep) return c;
    }
    return nullptr;
  }

  // Pools the connection of a reply read whole, unless the reply ends its use.
  void give_back(const std::string& key, std::unique_ptr<HttpsConnection> c, const Parser& parser) {
    const auto& reply = parser.get();
    if (!reply.keep_alive() || reply.result() == http::status::switching_protocols || holds_unread(*c)) return;
    c->idle_since = Clock::now();
    std::lock_guard lock(mutex);
    auto& list = idle[key];
    if (list.size() < max_idle_per_host) list.push_back(std::move(c));
  }
};

namespace {

// The body of a response still on its connection; the connection goes back to the pool once the
// body has been read whole, or is closed when the body is dropped unread.
class ConnectionBody final : public BodySource {
 public:
  ConnectionBody(std::shared_ptr<HttpsClient::State> state, std::string key, std::unique_ptr<HttpsConnection> c,
                 std::unique_ptr<Parser> parser, Clock::time_point deadline)
      : state_(std::move(state)),
        key_(std::move(key)),
        connection_(std::move(c)),
        parser_(std::move(parser)),
        deadline_(deadline) {}

  awaitable<Result<std::string>> read_all(std::size_t limit) override {
    auto c = std::move(connection_);
    auto parser = std::move(parser_);
    const auto& timeouts = state_->options.timeouts;
    auto error = co_await asio::co_spawn(c->stream.get_executor(),
                                         read_body(*c, *parser, timeouts.body_idle, limit, deadline_),
                                         asio::use_awaitable);
    if (!error && parser->get().body().size() > limit) error = http::error::body_limit;
    if (error) {
      co_return body_failure(step_failure(error, deadline_, timeouts.total), error, *parser)
          .context("error decoding response body");
    }
    state_->give_back(key_, std::move(c), *parser);
    co_return std::move(parser->get().body());
  }

 private:
  std::shared_ptr<HttpsClient::State> state_;
  std::string key_;
  std::unique_ptr<HttpsConnection> connection_;
  std::unique_ptr<Parser> parser_;
  Clock::time_point deadline_;
};

class FailedBody final : public BodySource {
 public:
  explicit FailedBody(std::string detail) : detail_(std::move(detail)) {}
  awaitable<Result<std::string>> read_all(std::size_t) override {
    co_return Error(detail_).context("error decoding response body");
  }

 private:
  std::string detail_;
};

Headers copy_headers(const http::response_header<>& header) {
  Headers out;
  for (const auto& field : header) out.push_back({std::string(field.name_string()), std::string(field.value())});
  return out;
}

}  // namespace

Result<HttpsClient> HttpsClient::create(ClientOptions options) {
  std::optional<TlsContext> tls = options.tls;
  if (!tls) {
    auto roots = TlsContext::system_roots();
    if (!roots) return std::move(roots).error();
    tls = std::move(*roots);
  }
  if (has_control_character(options.user_agent)) return Error("invalid user agent").context("builder error");
  auto state = std::make_shared<State>(std::move(options), std::move(*tls));
  return HttpsClient(std::move(state));
}

awaitable<Result<Response>> HttpsClient::get(std::string url) { return send(Request::get(std::move(url))); }

awaitable<Result<Response>> HttpsClient::send(Request request) {
  auto state = state_;
  auto target = parse_https_url(request.url);
  if (!target) co_return std::move(target).error();
  auto http_request = build_request(request, *target, state->options.user_agent);
  if (!http_request) co_return std::move(http_request).error();
  const auto& timeouts = state->options.timeouts;
  const auto deadline = Clock::now() + timeouts.total;
  const auto ex = co_await asio::this_coro::executor;
  // Connections are bound to the event loop that opened them, so each loop has its own pool:
  // a worker's request must not wait on the main thread's loop, nor the other way round.
  const auto* loop = &asio::query(ex, asio::execution::context);
  const std::string key = fmt::format("{}:{}@{}", target->host, target->port, static_cast<const void*>(loop));

  const bool may_repeat = repeatable(http_request->method());
  const bool upgrade_asked = http_request->count(http::field::upgrade) > 0;
  auto c = state->take(key);
  if (c && unusable(*c)) c.reset();
  bool reused = c != nullptr;
  for (;;) {
    if (!c) {
      c = std::make_unique<HttpsConnection>(ex, state->ssl());
      auto failure = co_await asio::co_spawn(c->stream.get_executor(),
                                             connect(*c, *target, state->options.lookup,
                                                     std::min(Clock::now() + timeouts.connect, deadline)),
                                             asio::use_awaitable);
      if (failure) co_return sending_failure(request.url, std::move(*failure));
    }
    auto parser = make_reply_parser(state->options.body_limit);
    auto exchange = co_await asio::co_spawn(
        c->stream.get_executor(),
        write_and_read_header(*c, *http_request, upgrade_asked, parser,
                              std::min(Clock::now() + timeouts.headers, deadline), state->options.body_limit),
        asio::use_awaitable);
    if (exchange.error) {
      // A pooled connection the server has since closed fails before any byte of a response
      // arrives; that is no answer to this request, so one that is safe to repeat goes once
      // more on a fresh connection. The server may still have acted on it before closing.
      const bool stale = reused && !exchange.response_began && exchange.error != beast::error::timeout;
      if (stale && may_repeat) {
        c.reset();
        reused = false;
        continue;
      }
      co_return lost_answer(request.url, step_failure(exchange.error, deadline, timeouts.total));
    }
    if (auto role = reply_role(parser->get().result_int(), upgrade_asked); !role) {
      co_return sending_failure(request.url, std::move(role).error());
    }
    if (auto error = parse_buffered(c->buffer, *parser)) {
      co_return Response(parser->get().result_int(), copy_headers(parser->get().base()), request.url,
                         std::make_unique<FailedBody>(system_reason(error)));
    }
    const auto& header = parser->get();
    Headers headers = copy_headers(header.base());
    const unsigned status = header.result_int();
    if (parser->is_done()) {
      state->give_back(key, std::move(c), *parser);
      co_return Response::with_body(status, std::move(headers), request.url, std::move(parser->get().body()));
    }
    co_return Response(status, std::move(headers), request.url,
                       std::make_unique<ConnectionBody>(state, key, std::move(c), std::move(parser), deadline));
  }
}

std::size_t HttpsClient::idle_connections() const {
  std::lock_guard lock(state_->mutex);
  std::size_t n = 0;
  for (const auto& [key, list] : state_->idle) n += list.size();
  return n;
}

}  // namespace kestrel::net
