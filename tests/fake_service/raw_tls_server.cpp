#include "fake_service/raw_tls_server.hpp"

#include <algorithm>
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

namespace kestrel::fake {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Makes each co_await return its error_code in a tuple instead of throwing, so every failure
// simply ends the coroutine.
constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);
// Long enough for the client to have read what came before the reset: a reset can overtake
// bytes still on their way.
constexpr auto before_reset = std::chrono::milliseconds(100);

}  // namespace

struct RawTlsServer::State {
  explicit State(std::vector<Answer> a) : answers(std::move(a)), pki(make_test_pki({"localhost"}, {"127.0.0.1"})) {
    // An empty list becomes one default Answer (no bytes, kept open), so next_answer always has an
    // element to return.
    if (answers.empty()) answers.push_back({});
    ssl.use_certificate_chain(asio::buffer(pki.server_cert_pem));
    ssl.use_private_key(asio::buffer(pki.server_key_pem), asio::ssl::context::pem);
  }

  std::vector<Answer> answers;
  TestPki pki;
  asio::io_context io;
  asio::ssl::context ssl{asio::ssl::context::tls_server};
  // Port 0 lets the operating system pick a free port; origin reads it back.
  tcp::acceptor acceptor{io, {asio::ip::make_address("127.0.0.1"), 0}};
  std::thread thread;

  mutable std::mutex mutex;
  std::size_t connections = 0;
  std::size_t requests = 0;

  Answer next_answer() {
    std::lock_guard lock(mutex);
    // Clamps to the last answer. With three answers, requests 0, 1 and 2 get them in order, and
    // the fourth and later all get the third. The increment happens under the lock, so each
    // request gets its own counter value.
    return answers[std::min(requests++, answers.size() - 1)];
  }

  static asio::awaitable<void> serve(State* self, tcp::socket socket) {
    beast::ssl_stream<beast::tcp_stream> stream(std::move(socket), self->ssl);
    auto [handshake_error] = co_await stream.async_handshake(asio::ssl::stream_base::server, tuple_awaitable);
    // A failed handshake quietly ends the connection, which connections_accepted has already
    // counted.
    if (handshake_error) co_return;
    beast::flat_buffer buffer;
    for (;;) {
      http::request<http::string_body> request;
      // buffer lives across loop turns, so bytes read beyond one request start the next.
      auto [read_error, n] = co_await http::async_read(stream, buffer, request, tuple_awaitable);
      if (read_error) co_return;
      const Answer answer = self->next_answer();
      // The bytes go straight onto the TLS stream, bypassing Beast's serializer, so malformed
      // replies reach the client unchanged.
      auto [write_error, written] = co_await asio::async_write(stream, asio::buffer(answer.bytes), tuple_awaitable);
      if (write_error) co_return;
      if (answer.end == End::KeepOpen) continue;
      auto& raw = beast::get_lowest_layer(stream).socket();
      boost::system::error_code ignored;
      // HangUp and Reset both close the TCP socket directly, skipping TLS shutdown; Reset first
      // waits before_reset and sets linger to zero.
      if (answer.end == End::Reset) {
        asio::steady_timer pause(raw.get_executor(), before_reset);
        co_await pause.async_wait(tuple_awaitable);
        raw.set_option(tcp::socket::linger(true, 0), ignored);  // close sends a reset
      }
      raw.close(ignored);
      co_return;
    }
  }

  static asio::awaitable<void> accept_loop(State* self) {
    for (;;) {
      auto [error, socket] = co_await self->acceptor.async_accept(tuple_awaitable);
      if (error) co_return;
      {
        std::lock_guard lock(self->mutex);
        ++self->connections;
      }
      // Each connection runs detached on the same io_context, so the accept loop goes on while
      // connections are served.
      asio::co_spawn(self->io, serve(self, std::move(socket)), asio::detached);
    }
  }
};

RawTlsServer::RawTlsServer(std::vector<Answer> answers) : state_(std::make_shared<State>(std::move(answers))) {
  asio::co_spawn(state_->io, State::accept_loop(state_.get()), asio::detached);
  // run keeps going while the accept loop is pending, until the destructor stops it.
  state_->thread = std::thread([state = state_.get()] { state->io.run(); });
}

RawTlsServer::~RawTlsServer() {
  state_->io.stop();
  state_->thread.join();
}

std::string RawTlsServer::origin() const {
  return fmt::format("https://127.0.0.1:{}", state_->acceptor.local_endpoint().port());
}

const std::string& RawTlsServer::ca_pem() const { return state_->pki.ca_pem; }

std::size_t RawTlsServer::connections_accepted() const {
  std::lock_guard lock(state_->mutex);
  return state_->connections;
}

std::size_t RawTlsServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

}  // namespace kestrel::fake
