#include "fake_service/fake_gateway.hpp"

#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <variant>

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
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <fmt/format.h>

#include "fake_service/test_pki.hpp"

namespace kestrel::fake {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
// Makes each co_await yield its error code in a tuple instead of throwing, so every step checks ec
// itself.
constexpr auto as_result = asio::as_tuple(asio::use_awaitable);

struct Send {
  std::string frame;
  bool binary;
};
struct Close {
  unsigned short code;
  std::string reason;
};
// Drop carries no data: the writer simply closes the TCP socket.
struct Drop {};
struct CloseThenSend {
  unsigned short code;
  std::string reason;
  std::string after;
};
using Outgoing = std::variant<Send, Close, Drop, CloseThenSend>;

// How long the client has to answer a close frame before more data follows it.
constexpr auto answer_time = std::chrono::milliseconds(50);

// One unmasked frame as a server writes it, for a payload under 126 bytes.
std::string raw_frame(unsigned char opcode, const std::string& payload) {
  // The second byte holds the payload length with the mask bit clear, which only works below 126,
  // since 126 and 127 announce extended lengths; for example, opcode 0x1 and "ab" give 0x81 0x02
  // 'a' 'b'.
  return std::string{static_cast<char>(0x80 | opcode), static_cast<char>(payload.size())} + payload;
}

// One accepted connection. Everything runs on the fake's single thread, so the outbox needs no
// lock; one writer coroutine drains it while the reader records.
struct Session {
  // The WebSocket, TLS and TCP layers are stacked over the accepted socket, using the fake's
  // shared server TLS context.
  Session(tcp::socket socket, asio::ssl::context& tls) : ws(std::move(socket), tls) {}

  websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws;
  std::deque<Outgoing> outbox;
  // True while a write_all coroutine is draining the outbox; queue starts a new writer only when
  // it is false, so writes never overlap.
  bool writing = false;
};

asio::ssl::context server_context(const TestPki& pki) {
  asio::ssl::context context(asio::ssl::context::tls_server);
  context.use_certificate_chain(asio::buffer(pki.server_cert_pem));
  context.use_private_key(asio::buffer(pki.server_key_pem), asio::ssl::context::pem);
  return context;
}

}  // namespace

struct FakeGateway::Impl {
  explicit Impl(std::string hello_frame)
      : pki(make_test_pki({"localhost"}, {"127.0.0.1"})), tls(server_context(pki)), acceptor(io, {asio::ip::make_address("127.0.0.1"), 0}),
        port(acceptor.local_endpoint().port()), hello(std::move(hello_frame)) {}

  TestPki pki;
  asio::ssl::context tls;
  asio::io_context io;
  tcp::acceptor acceptor;
  unsigned short port;
  std::string hello;
  std::thread thread;

  // Written on the fake's thread, read from the test's.
  mutable std::mutex mutex;
  mutable std::condition_variable arrived;
  std::vector<Frame> frames;
  std::string target;
  std::vector<std::string> headers;
  std::size_t connections = 0;
  std::size_t ended = 0;

  // A weak pointer, so a finished session is freed; items queued once it is gone are dropped, and
  // older connections get nothing after a newer one arrives.
  std::weak_ptr<Session> newest;  // touched on the fake's thread only
  std::function<void()> connected;
  std::function<void(const std::string&)> received;

  void queue(Outgoing item) {
    // Posting moves the work onto the io thread, which is the only thread that touches outbox,
    // writing and newest.
    asio::post(io, [this, item = std::move(item)]() mutable {
      auto session = newest.lock();
      if (!session) return;
      session->outbox.push_back(std::move(item));
      // A writer that is already running sees the new item, because its loop checks the outbox
      // again after each write.
      if (!session->writing) asio::co_spawn(io, write_all(session), asio::detached);
    });
  }

  static asio::awaitable<void> write_all(std::shared_ptr<Session> session) {
    session->writing = true;
    while (!session->outbox.empty()) {
      auto item = std::move(session->outbox.front());
      session->outbox.pop_front();
      if (auto* send = std::get_if<Send>(&item)) {
        session->ws.binary(send->binary);
        auto [ec, n] = co_await session->ws.async_write(asio::buffer(send->frame), as_result);
        (void)n;
        // A failed write ends the drain but leaves later items in the outbox; `writing` goes back
        // to false, so the next queued item starts a writer that tries them again.
        if (ec) break;
      } else if (auto* close = std::get_if<Close>(&item)) {
        // A failed close is ignored and draining goes on with the next item.
        auto [ec] = co_await session->ws.async_close(websocket::close_reason(static_cast<websocket::close_code>(close->code), close->reason), as_result);
        (void)ec;
      } else if (auto* raw = std::get_if<CloseThenSend>(&item)) {
        // Written past Beast's WebSocket, which would neither send a frame after its close nor
        // let the close go out without waiting for the answer.
        const std::string code{static_cast<char>(raw->code >> 8), static_cast<char>(raw->code & 0xFF)};
        auto& tls_stream = session->ws.next_layer();
        // The close payload is the code as two big-endian bytes followed by the reason; for
        // example, code 4004 gives the bytes 0x0F 0xA4.
        const std::string close_frame = raw_frame(0x8, code + raw->reason);
        auto [ec, n] = co_await asio::async_write(tls_stream, asio::buffer(close_frame), as_result);
        (void)n;
        if (ec) break;
        // The pause gives the client answer_time (50 ms) to send its own close before the extra
        // frame goes out.
        asio::steady_timer pause(session->ws.get_executor(), answer_time);
        co_await pause.async_wait(as_result);
        const std::string after = raw_frame(0x1, raw->after);
        auto [after_ec, after_n] = co_await asio::async_write(tls_stream, asio::buffer(after), as_result);
        (void)after_ec;
        (void)after_n;
      } else {
        boost::system::error_code ignored;
        // Closes the TCP socket under TLS and WebSocket with no close frame, so the next read in
        // serve fails and the session ends there.
        beast::get_lowest_layer(session->ws).socket().close(ignored);
      }
    }
    session->writing = false;
  }

  asio::awaitable<void> serve(tcp::socket socket) {
    auto session = std::make_shared<Session>(std::move(socket), tls);
    // A failed TLS handshake, upgrade read or accept ends silently; such connections count neither
    // in connections nor in ended.
    auto [tls_ec] = co_await session->ws.next_layer().async_handshake(
        asio::ssl::stream_base::server, as_result);
    if (tls_ec) co_return;
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    auto [read_ec, n] = co_await http::async_read(session->ws.next_layer(), buffer, request, as_result);
    (void)n;
    if (read_ec) co_return;
    auto [accept_ec] = co_await session->ws.async_accept(request, as_result);
    if (accept_ec) co_return;
    {
      std::lock_guard lock(mutex);
      // Every accepted connection overwrites the target and headers, so they describe the newest
      // handshake; names are lower-cased so tests can compare them exactly.
      target = std::string(request.target());
      headers.clear();
      for (const auto& field : request) {
        std::string name(field.name_string());
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        headers.push_back(std::move(name));
      }
      ++connections;
    }
    newest = session;
    if (!hello.empty()) {
      // Already on the io thread, with a brand-new session whose writer is not running, so the
      // hello goes into the outbox directly and a writer is spawned.
      session->outbox.push_back(Send{hello, false});
      asio::co_spawn(io, write_all(session), asio::detached);
    }
    // The connect handler runs after the hello is queued, so anything it sends follows the hello.
    if (connected) connected();
    for (;;) {
      beast::flat_buffer message;
      auto [ec, bytes] = co_await session->ws.async_read(message, as_result);
      (void)bytes;
      if (ec) break;
      std::string text = beast::buffers_to_string(message.data());
      {
        std::lock_guard lock(mutex);
        // The binary flag comes from the message just read, and the time is stamped after the read
        // completes.
        frames.push_back({text, !session->ws.got_text(), Clock::now()});
        arrived.notify_all();
      }
      // The handler runs outside the lock, so it can call frames() or the wait functions without
      // deadlocking.
      if (received) received(text);
    }
    // Any read error, including a normal close by the client, counts the connection as ended and
    // wakes the waiters.
    std::lock_guard lock(mutex);
    ++ended;
    arrived.notify_all();
  }

  asio::awaitable<void> accept_all() {
    for (;;) {
      auto [ec, socket] = co_await acceptor.async_accept(as_result);
      // An accept error stops accepting for good.
      if (ec) co_return;
      asio::co_spawn(io, serve(std::move(socket)), asio::detached);
    }
  }
};

FakeGateway::FakeGateway(std::string hello) : impl_(std::make_unique<Impl>(std::move(hello))) {
  // The accept coroutine is spawned before run, so io has pending work and run does not return at
  // once.
  asio::co_spawn(impl_->io, impl_->accept_all(), asio::detached);
  impl_->thread = std::thread([this] { impl_->io.run(); });
}

FakeGateway::~FakeGateway() {
  // Stopping io abandons any pending coroutines; joining waits for the thread before the members
  // are destroyed.
  impl_->io.stop();
  impl_->thread.join();
}

std::string FakeGateway::hello_with_interval(long long interval_ms) {
  // Doubled braces are literal braces in fmt; for example, 41250 gives
  // {"op":10,"d":{"heartbeat_interval":41250}}.
  return fmt::format(R"({{"op":10,"d":{{"heartbeat_interval":{}}}}})", interval_ms);
}

std::string FakeGateway::host() const {
  return fmt::format("127.0.0.1:{}", impl_->port);
}

const std::string& FakeGateway::ca_pem() const { return impl_->pki.ca_pem; }

void FakeGateway::send(std::string frame, bool binary) { impl_->queue(Send{std::move(frame), binary}); }
void FakeGateway::close(unsigned short code, std::string reason) { impl_->queue(Close{code, std::move(reason)}); }
void FakeGateway::drop() { impl_->queue(Drop{}); }
void FakeGateway::close_then_send(unsigned short code, std::string reason, std::string after) {
  impl_->queue(CloseThenSend{code, std::move(reason), std::move(after)});
}

void FakeGateway::on_connect(std::function<void()> handler) {
  // The assignment is posted, so it takes effect only when the io thread runs it; a connection
  // accepted before then misses the handler.
  asio::post(impl_->io, [this, handler = std::move(handler)]() mutable { impl_->connected = std::move(handler); });
}

void FakeGateway::on_frame(std::function<void(const std::string& text)> handler) {
  asio::post(impl_->io, [this, handler = std::move(handler)]() mutable { impl_->received = std::move(handler); });
}

std::size_t FakeGateway::connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connections;
}

bool FakeGateway::wait_for_ended(std::size_t count, Clock::duration limit) const {
  std::unique_lock lock(impl_->mutex);
  // Returns false only if the limit passes while fewer than `count` connections have ended.
  return impl_->arrived.wait_for(lock, limit, [&] { return impl_->ended >= count; });
}

std::vector<FakeGateway::Frame> FakeGateway::frames() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->frames;
}

std::string FakeGateway::handshake_target() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->target;
}

std::vector<std::string> FakeGateway::handshake_headers() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->headers;
}

bool FakeGateway::wait_for_frames(std::size_t count, Clock::duration limit) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->arrived.wait_for(lock, limit, [&] { return impl_->frames.size() >= count; });
}

}  // namespace kestrel::fake
