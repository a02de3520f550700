/*
 * Opens a voice call's connection in a fixed order, each step using what the one before produced.
 * It connects the WebSocket and reads the hello for the heartbeat. It sends identify and takes the
 * SSRC, the modes and the UDP address from the ready. It then opens and connects a UDP socket,
 * discovers the address the server sees for it and sends the chosen mode. Finally it reads the
 * session description for the secret key. Each wait on the server is bounded by `dial.step_limit`
 * through `in_time`. The first failure returns at once, and the partly filled `Handshake` is
 * destroyed with it.
 */
#include "voice/handshake.hpp"

#include <cstdlib>
#include <utility>

#include <boost/asio/this_coro.hpp>
#include <fmt/format.h>

#include "platform/async/as_result.hpp"
#include "platform/async/timeout.hpp"
#include "platform/net/system_reason.hpp"
#include "voice/params.hpp"
#include "voice/server_messages.hpp"

namespace kestrel::voice {
namespace {

namespace asio = boost::asio;
namespace bj = boost::json;
using asio::ip::udp;
using async::as_result;

async::awaitable<Result<net::WsConnection>> connect(const VoiceParams& params, const Dial& dial) {
  // A dial host is used as it stands, including any port it carries. Otherwise the endpoint's host
  // is used without its port.
  std::string host = dial.host ? *dial.host : endpoint_host(params.endpoint);
  // The address is only used in the error context. It is formatted here because `host` is moved
  // into `ws_connect` below.
  const std::string address = fmt::format("wss://{}{}", host, voice_target);
  net::WsOptions options{dial.tls};
  options.report_close = true;  // a call that is sent away shows why
  std::string target = voice_target;
  auto connected = co_await net::ws_connect(co_await asio::this_coro::executor, std::move(host),
                                            std::move(target), std::move(options));
  // A connect failure keeps the connector's error and adds the address tried.
  if (!connected) co_return std::move(connected).error().context(fmt::format("voice ws connect {}", address));
  co_return connected;
}

// One wait for the server: given up at the limit, since a server that stopped answering would
// otherwise hold the call open for ever.
template <class T>
async::awaitable<Result<T>> in_time(async::awaitable<Result<T>> step, std::chrono::steady_clock::duration limit) {
  // `with_timeout` answers nothing when the limit passes first. Otherwise it gives the step's own
  // result, so a step's error reaches the caller unchanged.
  auto done = co_await async::with_timeout(std::move(step), limit);
  // Only a step that ran out of time gets this text.
  if (!done) co_return Error("voice: handshake timed out");
  co_return std::move(*done);
}

async::awaitable<Status> send(net::WsWriter& writer, std::string frame) {
  co_return co_await writer.write_text(std::move(frame));
}

// Bound to any local IPv4 address, then connected to the first resolved address it accepts.
async::awaitable<Result<std::shared_ptr<UdpSocket>>> open_udp(const Ready& ready) {
  // The socket is created on the coroutine's executor, the one the packet loops later share.
  auto ex = co_await asio::this_coro::executor;
  auto socket = std::make_shared<UdpSocket>(ex);
  boost::system::error_code ec;
  if (socket->open(udp::v4(), ec); ec) co_return Error(net::system_reason(ec));
  // Port 0 lets the system choose a free local port.
  if (socket->bind(udp::endpoint(udp::v4(), 0), ec); ec) co_return Error(net::system_reason(ec));
  udp::resolver resolver(ex);
  // The port goes to the resolver as a service string, for example 50004 as "50004".
  auto [resolve_ec, found] = co_await resolver.async_resolve(ready.ip, std::to_string(ready.port), as_result);
  if (resolve_ec) co_return Error(net::system_reason(resolve_ec));
  // The error starts as host-not-found, so a resolve that yields no entries fails with that
  // reason.
  boost::system::error_code last = asio::error::host_not_found;
  for (const auto& entry : found) {
    // Connecting a UDP socket only fixes its peer. Each failed entry overwrites `last`, so the
    // error reported is the one from the final entry tried.
    if (socket->connect(entry.endpoint(), last); !last) co_return socket;
  }
  co_return Error(net::system_reason(last));
}

}  // namespace

// `find` gives npos when there is no colon, and `substr(0, npos)` then keeps the whole text. For
// example, "a:443" becomes "a" and "a" stays "a".
std::string endpoint_host(std::string_view endpoint) {
  return std::string(endpoint.substr(0, endpoint.find(':')));
}

std::optional<std::string> Dial::host_override() {
#ifdef KESTREL_ENDPOINT_OVERRIDES
  // An empty variable counts as unset. Without the build flag this is never read.
  if (const char* host = std::getenv("KESTREL_VOICE_HOST"); host != nullptr && *host != '\0') return host;
#endif
  return std::nullopt;
}

async::awaitable<Result<bj::value>> next_op(async::Receiver<net::WsIncoming>& reader, std::int64_t op) {
  // Messages that `awaited_frame` answers with an empty optional are dropped, and the loop reads
  // the next one.
  for (;;) {
    auto next = co_await reader.recv();
    // An empty `recv` means the stream ended. That is different from a received error, which is
    // passed on as it is on the next line.
    if (!next) co_return Error(fmt::format("voice: stream ended waiting for op {}", op));
    if (!*next) co_return std::move(*next).error();
    auto frame = awaited_frame(**next, op);
    if (!frame) co_return std::move(frame).error();
    if (*frame) co_return std::move(**frame);
  }
}

async::awaitable<Result<std::uint64_t>> read_hello(async::Receiver<net::WsIncoming>& reader) {
  auto first = co_await reader.recv();
  if (!first) co_return Error("voice: no hello");
  if (!*first) co_return std::move(*first).error();
  // The first message is taken as the hello without checking its op. `hello_interval` decides
  // whether it is usable.
  co_return hello_interval(**first);
}

async::awaitable<Result<Handshake>> handshake(const VoiceParams& params, const Dial& dial) {
  auto connected = co_await connect(params, dial);
  if (!connected) co_return std::move(connected).error();
  // The connection moves into `out` first, so the reader and writer used below are the ones the
  // call keeps.
  Handshake out{std::move(*connected), {}, 0, {}, {}, {}};
  auto& reader = out.ws.reader;

  auto interval = co_await in_time(read_hello(reader), dial.step_limit);
  if (!interval) co_return std::move(interval).error();
  // `heartbeat_period` gets the server's interval and the dial's shortest allowed beat.
  out.heartbeat = heartbeat_period(*interval, dial.shortest_heartbeat);
  // Identify is sent only after the hello has arrived.
  if (auto sent = co_await send(out.ws.writer, identify_frame(params)); !sent) co_return std::move(sent).error();

  // Messages before the ready are skipped by `next_op`.
  auto ready_frame = co_await in_time(next_op(reader, 2), dial.step_limit);
  if (!ready_frame) co_return std::move(ready_frame).error();
  auto ready = read_ready(*ready_frame);
  if (!ready) co_return std::move(ready).error();
  out.ssrc = ready->ssrc;
  auto mode = pick_mode(ready->modes);
  // The error lists every mode the server offered.
  if (!mode) co_return Error(fmt::format("voice: no supported mode in {}", mode_list(ready->modes)));
  out.mode = std::move(*mode);

  // The socket is connected to the ready's IP and port, so discovery and the packet loops use
  // plain send and receive.
  auto socket = co_await open_udp(*ready);
  if (!socket) co_return std::move(socket).error();
  out.socket = std::move(*socket);
  // Discovery has its own limit, `dial.discovery_limit`, rather than the step limit.
  auto discovered = co_await ip_discovery(*out.socket, out.ssrc, dial.discovery_limit);
  if (!discovered) co_return std::move(discovered).error();
  // The server is told the discovered public address and port together with the chosen mode.
  auto select = select_protocol_frame(discovered->address, discovered->port, out.mode);
  if (auto sent = co_await send(out.ws.writer, std::move(select)); !sent) co_return std::move(sent).error();

  auto description = co_await in_time(next_op(reader, 4), dial.step_limit);
  if (!description) co_return std::move(description).error();
  // The key is the last piece. Until it is read, the handshake has not succeeded.
  auto key = read_secret_key(*description);
  if (!key) co_return std::move(key).error();
  out.key = std::move(*key);
  co_return out;
}

}  // namespace kestrel::voice
