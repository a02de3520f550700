/*
 * Runs one Gateway connection as a coroutine on its own strand. It connects over WebSocket, waits
 * for the hello to learn the heartbeat period and sends identify. It then loops, selecting among
 * heartbeat ticks, outgoing commands and incoming frames. Connection holds the writer, the event
 * sender and the FrameState that carries the last sequence number from received frames into
 * heartbeats. Every end becomes a Status: success only when the command queue closes, while run
 * turns an error into a Failed event.
 */
#include "gateway/gateway.hpp"

#include <exception>
#include <memory>
#include <variant>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <fmt/format.h>

#include "gateway/frame_handling.hpp"
#include "gateway/frames.hpp"
#include "platform/async/timeout.hpp"
#include "platform/async/select.hpp"
#include "platform/async/ticker.hpp"
#include "platform/net/ws_client.hpp"

namespace kestrel::gateway {
namespace {

namespace asio = boost::asio;

// The service's close frame says why it sent the client away: "gateway closed: 4004
// Authentication failed.".
Error closed_by_peer(const net::WsMessage& close) {
  // An empty close text gives the bare "gateway closed".
  const std::string why = net::close_text(close);
  return Error(why.empty() ? std::string("gateway closed") : "gateway closed: " + why);
}

// "20 s"; a limit that is no whole number of seconds (a test's) in milliseconds.
std::string limit_text(std::chrono::steady_clock::duration limit) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();
  // A limit of 20 s gives "20 s", and one of 1500 ms gives "1500 ms".
  return ms % 1000 == 0 ? fmt::format("{} s", ms / 1000) : fmt::format("{} ms", ms);
}

void send_all(std::vector<GatewayEvent> events, const EventSender& to) {
  for (auto& event : events) to.send(std::move(event));  // a closed queue drops them
}

class Connection {
 public:
  Connection(net::WsWriter writer, EventSender events)
      : writer_(std::move(writer)), events_(std::move(events)) {}

  async::awaitable<Status> identify(std::string_view token) {
    return writer_.write_text(identify_frame(token));
  }

  async::awaitable<Status> heartbeat() {
    return writer_.write_text(heartbeat_frame(state_.last_sequence));
  }

  async::awaitable<Status> command(const GatewayCommand& command) {
    // UpdateVoiceState is Kind's only alternative, so std::get always finds it.
    const auto& update = std::get<GatewayCommand::UpdateVoiceState>(command.kind);
    return writer_.write_text(voice_state_frame(update));
  }

  async::awaitable<Status> received(const net::WsMessage& message) {
    // handle_frame may update the sequence number here, and an extra heartbeat sent just below
    // then reports the new value.
    auto outcome = handle_frame(message.data, state_);
    send_all(std::move(outcome.events), events_);
    if (outcome.heartbeat_now) {
      if (auto sent = co_await heartbeat(); !sent) co_return sent;
    }
    if (outcome.reconnect_op) {
      // A reconnect op ends the connection with an error; no reconnect is attempted here.
      co_return Error(fmt::format("reconnect requested (op {})", *outcome.reconnect_op));
    }
    co_return Status{};
  }

 private:
  net::WsWriter writer_;
  EventSender events_;
  FrameState state_;
};

async::awaitable<Status> loop(Connection& connection, async::Ticker& heartbeats, CommandReceiver& commands,
                              async::Receiver<net::WsIncoming>& reader) {
  for (;;) {
    // Waits for whichever of the three sources is ready first, and one branch below handles it.
    auto selected = co_await async::select(heartbeats, commands, reader);
    Status step;
    if (selected.from(heartbeats)) {
      step = co_await connection.heartbeat();
    } else if (auto* command = selected.from(commands)) {
      // A closed command queue is the only successful end of the loop.
      if (!*command) co_return Status{};  // the session is gone
      step = co_await connection.command(**command);
    } else {
      auto& incoming = *selected.from(reader);
      // An empty receive means the reader ended without a close frame.
      if (!incoming) co_return Error("gateway closed");
      if (!*incoming) co_return std::move(*incoming).error();
      if ((*incoming)->close) co_return closed_by_peer(**incoming);
      step = co_await connection.received(**incoming);
    }
    // Any failed write or failed handling ends the loop with that status.
    if (!step) co_return step;
  }
}

// Runs on a strand of its own, where the heartbeat timer is used.
async::awaitable<Status> connect_and_loop(std::string token, EventSender events,
                                          CommandReceiver commands, Endpoint endpoint) {
  auto ex = co_await asio::this_coro::executor;
  // Named rather than built inside the co_await: g++ 12 destroys some temporaries of a co_await
  // expression twice.
  net::WsOptions options{std::move(endpoint.tls)};
  // Close frames are delivered as messages, so closed_by_peer can report their text.
  options.report_close = true;
  std::string target = gateway_target;
  auto connected = co_await net::ws_connect(ex, std::move(endpoint.host), std::move(target),
                                            std::move(options));
  if (!connected) co_return std::move(connected).error();
  auto& [reader, writer] = *connected;

  // The first message is the hello, whatever its op; a Gateway that stays silent is left.
  auto waited = co_await async::with_timeout(reader.recv(), endpoint.hello_limit);
  // On a timeout the message names the limit, for example "no hello within 20 s".
  if (!waited) co_return Error(fmt::format("no hello within {}", limit_text(endpoint.hello_limit)));
  auto& first = *waited;
  if (!first) co_return Error("no hello");
  if (!*first) co_return std::move(*first).error();
  if ((*first)->close) co_return closed_by_peer(**first).context("no hello");
  // The hello's op is not checked and only its heartbeat interval is read; text that does not
  // parse ends the connection.
  auto hello = parse_frame((*first)->data);
  if (!hello) co_return std::move(hello).error();
  const auto period = heartbeat_period(*hello, endpoint.shortest_heartbeat);

  Connection connection(std::move(writer), std::move(events));
  // Identify goes out before the ticker is created.
  if (auto sent = co_await connection.identify(token); !sent) co_return sent;

  // However the loop ends, the timer stops with it.
  async::Ticker heartbeats(ex, period);
  co_return co_await loop(connection, heartbeats, commands, reader);
}

async::awaitable<Status> guarded(std::string token, EventSender events, CommandReceiver commands,
                                 Endpoint endpoint) {
  try {
    co_return co_await connect_and_loop(std::move(token), std::move(events), std::move(commands),
                                        std::move(endpoint));
  } catch (const std::exception& e) {
    // An exception thrown below becomes an ordinary error Status instead of escaping the
    // coroutine.
    co_return Error(e.what());
  }
}

}  // namespace

async::awaitable<Status> run_inner(std::string token, EventSender events, CommandReceiver commands,
                                   Endpoint endpoint) {
  // Each run gets a fresh strand made from the caller's executor, and the connection, with its
  // timer, runs on it.
  auto strand = asio::make_strand(co_await asio::this_coro::executor);
  co_return co_await asio::co_spawn(
      strand, guarded(std::move(token), std::move(events), std::move(commands), std::move(endpoint)),
      async::use_awaitable);
}

void emit_voice_state(const boost::json::value& state, const EventSender& events) {
  send_all(voice_state_events(state), events);
}

async::awaitable<void> run(std::string token, EventSender events, CommandReceiver commands,
                           Endpoint endpoint) {
  // `events` is copied rather than moved, so this task still holds a sender for the Failed event.
  auto ended = co_await run_inner(std::move(token), events, std::move(commands), std::move(endpoint));
  // A successful end sends nothing; only an error becomes a Failed event.
  if (!ended) events.send({GatewayEvent::Failed{std::move(ended).error()}});
}

}  // namespace kestrel::gateway
