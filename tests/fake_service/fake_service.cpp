/*
 * Fakes the service's HTTPS side on 127.0.0.1. State holds the certificate made from Options, the
 * acceptor and the io thread. accept_loop numbers each connection and spawns serve for it. serve
 * completes the TLS handshake, then loops: it reads a request, records it (calling the observer),
 * picks a Reply through answer from the routes, newest first, and writes it as the Reply's
 * settings dictate. The test thread adds routes and reads the records under the mutex.
 */
#include "fake_service/fake_service.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <fmt/format.h>

#include "fake_service/test_pki.hpp"
#include "platform/net/http.hpp"

namespace kestrel::fake {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);
// A 24-hour wait stands for never; the waiting coroutine is abandoned when the destructor stops
// io.
constexpr auto forever = std::chrono::hours(24);

// Compares letters without regard to case, so "Content-Length" equals "content-length".
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool target_matches(const std::string& route, const std::string& target) {
  // A route that holds a query must match the target exactly; otherwise the target's query is
  // dropped first, so "/a" matches "/a?x=1", but "/a?b=1" does not match "/a?b=2".
  if (route.find('?') != std::string::npos) return route == target;
  return route == target.substr(0, target.find('?'));
}

struct Route {
  std::string method;
  std::string target;
  std::vector<Reply> replies;
  // How many requests this route has answered from its replies; once past the end, the last reply
  // repeats.
  std::size_t served = 0;
  std::function<Reply(const RecordedRequest&)> handler;
};

bool has_field(const Fields& fields, std::string_view name) {
  return std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return same_name(f.first, name); });
}

std::string head_of(const Reply& reply) {
  std::string head = fmt::format("HTTP/1.1 {} {}\r\n", reply.status, net::reason_phrase(reply.status));
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  // 1xx, 204 and 304 replies get no content-length.
  const bool bodiless = reply.status == 204 || reply.status == 304 || reply.status < 200;
  if (reply.chunked) {
    head += "transfer-encoding: chunked\r\n";
  } else if (!bodiless && !has_field(reply.headers, "content-length")) {
    // A content-length is added only when the reply does not set one, so a reply can announce its
    // own length.
    head += fmt::format("content-length: {}\r\n", reply.body.size());
  }
  return head + "\r\n";
}

std::string chunked(const std::string& body) {
  std::string out;
  // Cuts the body into about three chunks of at least one byte; for example, 10 bytes give chunks
  // of 3, 3, 3 and 1, and an empty body gives only the terminating "0\r\n\r\n".
  const std::size_t piece = std::max<std::size_t>(1, body.size() / 3);
  for (std::size_t at = 0; at < body.size(); at += piece) {
    const auto part = body.substr(at, piece);
    out += fmt::format("{:x}\r\n", part.size()) + part + "\r\n";
  }
  return out + "0\r\n\r\n";
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (same_name(n, name)) return v;
  }
  return std::nullopt;
}

struct FakeService::State {
  // options is declared before pki, so it is already set when the certificate is made from it;
  // reuse_address lets a fixed port be bound again soon after an earlier run.
  explicit State(Options o) : options(std::move(o)), pki(make_test_pki(options.dns_names, options.ip_addresses, options.cert_fault)) {
    ssl.use_certificate_chain(asio::buffer(pki.server_cert_pem));
    ssl.use_private_key(asio::buffer(pki.server_key_pem), asio::ssl::context::pem);
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), options.port);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen();
  }

  Options options;
  TestPki pki;
  asio::io_context io;
  asio::ssl::context ssl{asio::ssl::context::tls_server};
  tcp::acceptor acceptor{io};
  std::thread thread;

  mutable std::mutex mutex;
  std::vector<Route> routes;
  std::vector<RecordedRequest> requests;
  std::size_t connections = 0;
  bool stall = false;
  std::function<void(const RecordedRequest&)> observer;

  Reply answer(const RecordedRequest& request) {
    std::lock_guard lock(mutex);
    // Searching from the back lets a later route override an earlier one for the same method and
    // target.
    for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
      auto& route = *it;
      if (route.method != request.method || !target_matches(route.target, request.target)) continue;
      if (route.handler) {
        Reply reply = route.handler(request);
        // A handler that returns a reply marked pass hands the request on to older matching
        // routes.
        if (reply.pass) continue;
        return reply;
      }
      // served keeps counting, and min clamps the index; for example, with 2 replies, requests 1,
      // 2 and 3 get replies 0, 1 and 1.
      const auto index = std::min(route.served++, route.replies.size() - 1);
      return route.replies[index];
    }
    // No route matched (or every handler passed): a JSON 404.
    return Reply::json(404, R"({"message": "404: Not Found", "code": 0})");
  }

  RecordedRequest record(const http::request<http::string_body>& req, std::size_t connection) {
    // The request gets the number of the connection it came on, so tests can tell reuse from new
    // connections.
    RecordedRequest r{std::string(req.method_string()), std::string(req.target()), {}, req.body(), connection};
    for (const auto& field : req) r.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    std::function<void(const RecordedRequest&)> notify;
    {
      std::lock_guard lock(mutex);
      requests.push_back(r);
      // The observer is copied under the lock and called outside it, so it can call requests()
      // without deadlocking.
      notify = observer;
    }
    if (notify) notify(r);
    return r;
  }

  // Closes the connection without a word, as a server that drops idle connections does.
  static void close_now(beast::ssl_stream<beast::tcp_stream>& stream) {
    auto& tcp_socket = beast::get_lowest_layer(stream).socket();
    boost::system::error_code ignored;
    // Shuts down and closes the raw socket, with no TLS close_notify, so the client sees the
    // connection simply vanish.
    tcp_socket.shutdown(tcp::socket::shutdown_both, ignored);
    tcp_socket.close(ignored);
  }

  // Frames hold a plain pointer: the io_context that runs them dies with this State.
  static asio::awaitable<void> serve(State* self, tcp::socket socket, std::size_t connection) {
    asio::steady_timer timer(socket.get_executor());
    bool stalling = false;
    {
      std::lock_guard lock(self->mutex);
      // The stall setting is read once per connection; a stalled connection never gets its TLS
      // handshake and just waits.
      stalling = self->stall;
    }
    if (stalling) {
      timer.expires_after(forever);
      co_await timer.async_wait(tuple_awaitable);
      co_return;
    }
    beast::ssl_stream<beast::tcp_stream> stream(std::move(socket), self->ssl);
    auto [handshake_error] = co_await stream.async_handshake(asio::ssl::stream_base::server, tuple_awaitable);
    if (handshake_error) co_return;
    beast::flat_buffer buffer;
    for (;;) {
      http::request<http::string_body> req;
      auto [read_error, n] = co_await http::async_read(stream, buffer, req, tuple_awaitable);
      // A read error, including the client closing, ends the connection.
      if (read_error) co_return;
      // A WebSocket upgrade (the Gateway) would branch off here, taking over `stream`.
      const Reply reply = self->answer(self->record(req, connection));
      if (reply.hang_up) {
        // hang_up closes before any byte of the reply is sent.
        close_now(stream);
        co_return;
      }
      if (reply.delay.count() > 0) {
        timer.expires_after(reply.delay);
        co_await timer.async_wait(tuple_awaitable);
      }
      // Polls every 20 ms until the gate file exists; the error-code overload of exists cannot
      // throw.
      for (std::error_code ignored; !reply.gate.empty() && !std::filesystem::exists(reply.gate, ignored);) {
        timer.expires_after(std::chrono::milliseconds(20));
        co_await timer.async_wait(tuple_awaitable);
      }
      // before_send runs on the io thread, after the delay and the gate and before the head is
      // written.
      if (reply.before_send) reply.before_send();
      std::string bytes = head_of(reply);
      const std::string body = reply.chunked ? chunked(reply.body) : reply.body;
      const bool trickling = reply.trickle.count() > 0;
      // stall_body sends the head and the first half of the (chunked, if asked) body, while the
      // head still announces the full size, so the client waits for the rest.
      if (!trickling) bytes += reply.stall_body ? body.substr(0, body.size() / 2) : body;
      auto [write_error, written] = co_await asio::async_write(stream, asio::buffer(bytes), tuple_awaitable);
      if (write_error) co_return;
      // When trickling, the head goes first and then one body byte per interval; for example, a
      // 100-byte body at 10 ms takes about a second.
      for (std::size_t at = 0; trickling && at < body.size(); ++at) {
        timer.expires_after(reply.trickle);
        co_await timer.async_wait(tuple_awaitable);
        auto [byte_error, one] = co_await asio::async_write(stream, asio::buffer(body.data() + at, 1), tuple_awaitable);
        if (byte_error) co_return;
      }
      if (reply.stall_body) {
        timer.expires_after(forever);
        co_await timer.async_wait(tuple_awaitable);
        co_return;
      }
      // Otherwise the connection stays open, and the same buffer, which may already hold the next
      // request's bytes, is read again.
      if (reply.close_after || !req.keep_alive()) {
        close_now(stream);
        co_return;
      }
    }
  }

  static asio::awaitable<void> accept_loop(State* self) {
    for (;;) {
      auto [error, socket] = co_await self->acceptor.async_accept(tuple_awaitable);
      if (error) co_return;
      std::size_t id = 0;
      {
        std::lock_guard lock(self->mutex);
        // Connection numbers start at 1 and are shared with RecordedRequest.
        id = ++self->connections;
      }
      asio::co_spawn(self->io, serve(self, std::move(socket), id), asio::detached);
    }
  }
};

FakeService::FakeService() : FakeService(Options{}) {}

FakeService::FakeService(Options options) : state_(std::make_shared<State>(std::move(options))) {
  // The coroutine gets a raw pointer to the State, which state_ keeps alive until after the io
  // thread is joined.
  asio::co_spawn(state_->io, State::accept_loop(state_.get()), asio::detached);
  state_->thread = std::thread([state = state_.get()] { state->io.run(); });
}

FakeService::~FakeService() {
  state_->io.stop();
  state_->thread.join();
}

// Read from the acceptor, so with a port option of 0 it reports the port the OS chose.
std::uint16_t FakeService::port() const { return state_->acceptor.local_endpoint().port(); }

std::string FakeService::origin() const { return fmt::format("https://127.0.0.1:{}", port()); }

const std::string& FakeService::ca_pem() const { return state_->pki.ca_pem; }

void FakeService::route(std::string method, std::string target, std::vector<Reply> replies) {
  // An empty list becomes one default Reply, so replies.size() - 1 in answer never wraps.
  if (replies.empty()) replies.push_back(Reply{});
  std::lock_guard lock(state_->mutex);
  state_->routes.push_back({std::move(method), std::move(target), std::move(replies), 0, {}});
}

void FakeService::handle(std::string method, std::string target, std::function<Reply(const RecordedRequest&)> handler) {
  std::lock_guard lock(state_->mutex);
  state_->routes.push_back({std::move(method), std::move(target), {}, 0, std::move(handler)});
}

// Affects only connections accepted from now on; those already being served go on as before.
void FakeService::stall_handshakes(bool on) {
  std::lock_guard lock(state_->mutex);
  state_->stall = on;
}

std::vector<RecordedRequest> FakeService::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

std::size_t FakeService::connections_accepted() const {
  std::lock_guard lock(state_->mutex);
  return state_->connections;
}

void FakeService::on_request(std::function<void(const RecordedRequest&)> observer) {
  std::lock_guard lock(state_->mutex);
  state_->observer = std::move(observer);
}

}  // namespace kestrel::fake
