#include "platform/net/ws_client.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "platform/async/as_result.hpp"
#include "platform/async/detached.hpp"
#include "platform/net/system_reason.hpp"
namespace kestrel::net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

constexpr auto step_limit = 15s;

using async::as_result;

struct HostPort {
  std::string name;  // without brackets
  std::string port;
};

// "name", "name:port", "[v6]" or "[v6]:port".
HostPort split_host(const std::string& host) {
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    if (close != std::string::npos) {
      auto rest = host.substr(close + 1);
      return {host.substr(1, close - 1),
              rest.size() > 1 && rest.front() == ':' ? rest.substr(1) : "443"};
    }
  }
  const auto colon = host.rfind(':');
  if (colon == std::string::npos || host.find(':') != colon) return {host, "443"};
  return {host.substr(0, colon), host.substr(colon + 1)};
}

// The step that failed, over the system's reason: "connect: connection refused".
Error failure(const char* step, const boost::system::error_code& ec) { return Error(system_reason(ec)).context(step); }

using Stream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// The live connection, shared by the read pump and the writer; every operation on it runs on
// its strand, which gives one reader and one writer at a time.
struct WsSocket {
  WsSocket(asio::strand<asio::any_io_executor> strand, TlsContext tls,
             std::chrono::steady_clock::duration write_limit)
      : strand(std::move(strand)),
        tls(std::move(tls)),
        ws(this->strand, *static_cast<asio::ssl::context*>(this->tls.native())),
        write_limit(write_limit) {}

  // On the strand: ends whatever waits on the socket, now and for every later step.
  void abandon() {
    abandoned = true;
    beast::get_lowest_layer(ws).close();
  }

  asio::strand<asio::any_io_executor> strand;
  TlsContext tls;  // outlives the stream that refers to it
  Stream ws;
  std::chrono::steady_clock::duration write_limit;
  // The peer's close frame, kept as it arrives: Beast then answers it and shuts TLS down, and a
  // failure there comes back as the read's error in place of `closed`.
  std::optional<websocket::close_reason> peer_close;
  bool abandoned = false;  // read and written on the strand only
};

// Runs `step` as a task on the connection's strand and hands back its value. The caller's
// cancellation never reaches the task itself: Asio 1.81 forwards a cancellation to a task on
// another executor by posting it there, and the post can outlive the finished task (a crash we
// met when a call was hung up during a write). Instead the cancellation posts an abandon of the
// connection, which holds it alive: the task's step fails at once, and the caller gets
// operation_aborted as from any cancelled operation.
template <class T>
asio::awaitable<T> on_strand(std::shared_ptr<WsSocket> c, asio::awaitable<T> step) {
  auto cancellation = co_await asio::this_coro::cancellation_state;
  auto slot = cancellation.slot();
  if (slot.is_connected()) {
    slot.assign([c](asio::cancellation_type) { asio::post(c->strand, [c] { c->abandon(); }); });
  }
  // co_spawn needs a default-constructible result, which a Result is not.
  auto wrapped = [](asio::awaitable<T> inner) -> asio::awaitable<std::optional<T>> {
    co_return co_await std::move(inner);
  };
  auto task = wrapped(std::move(step));
  auto out = co_await asio::co_spawn(c->strand, std::move(task),
                                     asio::bind_cancellation_slot(asio::cancellation_slot(), asio::use_awaitable));
  if (slot.is_connected()) slot.clear();
  if (cancellation.cancelled() != asio::cancellation_type::none) {
    throw boost::system::system_error(asio::error::operation_aborted);
  }
  co_return std::move(*out);
}

}  // namespace

// Held only by writers: when the last one goes, the socket is closed on the strand, which ends
// the read pump's pending read.
struct WsWriter::Shared {
  // Spelled out: clang 14 has no parenthesised initialisation of aggregates.
  explicit Shared(std::shared_ptr<WsSocket> c) : connection(std::move(c)) {}
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;
  std::shared_ptr<WsSocket> connection;
  ~Shared() {
    auto strand = connection->strand;
    asio::post(strand, [c = std::move(connection)] {
      boost::system::error_code ignored;
      beast::get_lowest_layer(c->ws).socket().close(ignored);
    });
  }
};

namespace {

asio::awaitable<Status> write_on_strand(std::shared_ptr<WsSocket> c, std::string text) {
  // The write's own time limit: the WebSocket's timer watches only the opening handshake and
  // idle reads, and TCP waits on a peer that stops reading for many minutes.
  auto expired = std::make_shared<bool>(false);
  asio::steady_timer limit(c->strand, c->write_limit);
  limit.async_wait([c, expired](boost::system::error_code ec) {
    if (ec) return;  // the write finished first
    *expired = true;
    c->abandon();
  });
  c->ws.text(true);
  auto [ec, written] = co_await c->ws.async_write(asio::buffer(text), as_result);
  (void)written;
  limit.cancel();
  if (*expired) co_return failure("write", beast::error::timeout);
  if (ec) co_return failure("write", ec);
  co_return Status{};
}

asio::awaitable<void> read_pump(std::shared_ptr<WsSocket> c, async::Sender<WsIncoming> tx,
                                bool report_close) {
  for (;;) {
    beast::flat_buffer buffer;
    auto [ec, read] = co_await c->ws.async_read(buffer, as_result);
    (void)read;
    // A close frame from the peer (answered by Beast) is the clean end, however the closing
    // handshake went: the queue closes as `tx` goes.
    if (ec == websocket::error::closed || (ec && c->peer_close)) {
      if (report_close) {
        const auto close = c->peer_close.value_or(c->ws.reason());
        tx.send(WsMessage{std::string(close.reason.data(), close.reason.size()), false, true,
                          static_cast<std::uint16_t>(close.code)});
      }
      co_return;
    }
    if (ec) {
      tx.send(failure("read", ec));
      co_return;
    }
    if (!tx.send(WsMessage{beast::buffers_to_string(buffer.data()), !c->ws.got_text()})) {
      co_return;  // nobody reads any more
    }
  }
}

asio::awaitable<Result<WsConnection>> connect_on_strand(std::shared_ptr<WsSocket> c, std::string host,
                                                         std::string target, WsOptions options) {
  const auto [name, port] = split_host(host);
  // The system resolver keeps its own time limits; its lookups cannot be cut short, but an
  // abandon meanwhile stops the steps after it.
  tcp::resolver resolver(c->strand);
  auto [resolve_ec, endpoints] = co_await resolver.async_resolve(name, port, as_result);
  if (c->abandoned) co_return failure("resolve", asio::error::operation_aborted);
  if (resolve_ec) co_return failure("resolve", resolve_ec);

  auto& tcp_layer = beast::get_lowest_layer(c->ws);
  tcp_layer.expires_after(step_limit);
  auto [connect_ec, endpoint] = co_await tcp_layer.async_connect(endpoints, as_result);
  (void)endpoint;
  if (connect_ec) co_return failure("connect", connect_ec);

  auto& tls_layer = c->ws.next_layer();
  boost::system::error_code not_ip;
  (void)asio::ip::make_address(name, not_ip);
  if (auto named = set_peer_name(tls_layer.native_handle(), name, !not_ip); !named) {
    co_return std::move(named).error().context("TLS handshake");
  }
  tcp_layer.expires_after(step_limit);
  auto [tls_ec] = co_await tls_layer.async_handshake(asio::ssl::stream_base::client, as_result);
  if (tls_ec) {
    Error refused(system_reason(tls_ec));
    if (auto reason = verify_failure(tls_layer.native_handle())) refused = Error(std::move(*reason)).context(refused.outer());
    co_return std::move(refused).context("TLS handshake");
  }

  // From here the WebSocket's own timer guards the opening handshake; reading stays unbounded.
  tcp_layer.expires_never();
  c->ws.set_option(websocket::stream_base::timeout{step_limit, websocket::stream_base::none(), false});
  c->ws.set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
    request.erase(beast::http::field::user_agent);  // only the protocol's own headers
  }));
  c->ws.read_message_max(options.read_limit);
  c->ws.control_callback([raw = c.get()](websocket::frame_type kind, beast::string_view) {
    if (kind == websocket::frame_type::close) raw->peer_close = raw->ws.reason();
  });
  // The Host header names the port only when it is not the default one.
  const bool is_v6 = name.find(':') != std::string::npos;
  const auto host_header = port != "443" ? host : is_v6 ? "[" + name + "]" : name;
  auto [ws_ec] = co_await c->ws.async_handshake(host_header, target, as_result);
  if (ws_ec) co_return failure("WebSocket handshake", ws_ec);

  auto [tx, rx] = async::make_queue<WsIncoming>();
  async::spawn_detached(c->strand, read_pump(c, std::move(tx), options.report_close));
  co_return WsConnection{std::move(rx), WsWriter(std::make_shared<WsWriter::Shared>(std::move(c)))};
}

}  // namespace

WsWriter::WsWriter(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

async::awaitable<Status> WsWriter::write_text(std::string text) {
  auto c = shared_->connection;
  // Named rather than built inside the co_await: g++ 12 destroys some temporaries of a
  // co_await expression twice.
  auto writing = write_on_strand(c, std::move(text));
  co_return co_await on_strand(std::move(c), std::move(writing));
}

async::awaitable<Result<WsConnection>> ws_connect(async::executor ex, std::string host,
                                                  std::string target, WsOptions options) {
  auto tls = options.tls ? Result<TlsContext>(*options.tls) : TlsContext::system_roots();
  if (!tls) co_return std::move(tls).error();
  auto c = std::make_shared<WsSocket>(asio::make_strand(ex), std::move(*tls), options.write_limit);
  auto connecting = connect_on_strand(c, std::move(host), std::move(target), std::move(options));
  co_return co_await on_strand(std::move(c), std::move(connecting));
}

}  // namespace kestrel::net
