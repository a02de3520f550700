#include "voice/call.hpp"

#include <exception>
#include <optional>
#include <utility>

#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>

#include "platform/async/detached.hpp"
#include "platform/async/timeout.hpp"
#include "platform/async/select.hpp"
#include "platform/async/ticker.hpp"
#include "platform/json/read.hpp"
#include "voice/server_messages.hpp"

namespace kestrel::voice {
namespace {

namespace asio = boost::asio;

// Releases the media when the call ends, however it ends.
struct MediaGuard {
  CallMedia media;
  ~MediaGuard() {
    if (media.release) media.release();
  }
};

void apply_flag(CallFlags& flags, const VoiceCommand::SetMute& mute) { flags.muted->store(mute.muted); }
void apply_flag(CallFlags& flags, const VoiceCommand::SetDeaf& deaf) { flags.deafened->store(deaf.deafened); }

// A hang-up, or commands, that came while the handshake ran: the mute and deafen states take
// what was asked, and true when the call is to end before it opens a device or sends a packet.
bool ended_while_connecting(StopReceiver& stop, VoiceCommandReceiver& commands, CallFlags& flags) {
  if (stop.poll()) return true;  // fired, or closed with its handle
  for (;;) {
    auto next = commands.poll();
    if (!next) return false;                     // nothing more queued
    if (!*next) return true;                     // closed with its handle
    const auto& kind = (*next)->kind;
    if (const auto* mute = std::get_if<VoiceCommand::SetMute>(&kind)) {
      apply_flag(flags, *mute);
    } else if (const auto* deaf = std::get_if<VoiceCommand::SetDeaf>(&kind)) {
      apply_flag(flags, *deaf);
    } else {
      return true;  // shut down
    }
  }
}

class ControlLoop {
 public:
  ControlLoop(Handshake& call, CallFlags flags, VoiceEventSender& events)
      : call_(call), flags_(std::move(flags)), events_(events) {}

  async::awaitable<Status> run(StopReceiver& stop, VoiceCommandReceiver& commands, async::Ticker& heartbeats) {
    for (;;) {
      auto selected = co_await async::select(stop, commands, heartbeats, call_.ws.reader);
      if (selected.from(stop)) co_return Status{};  // the stop signal, fired or closed
      if (auto* command = selected.from(commands)) {
        if (!*command) co_return Status{};  // the handle is gone
        if (std::holds_alternative<VoiceCommand::Shutdown>((*command)->kind)) co_return Status{};
        co_await handle((*command)->kind);
      } else if (selected.from(heartbeats)) {
        ++heartbeats_;
        if (auto sent = co_await call_.ws.writer.write_text(heartbeat_frame(heartbeats_)); !sent)
          co_return std::move(sent).error().context(closed_text);
      } else {
        auto& incoming = *selected.from(call_.ws.reader);
        if (!incoming) co_return closed();
        if (!*incoming) co_return std::move(*incoming).error().context(closed_text);
        if (received(**incoming)) co_return Error(closed_text);
      }
    }
  }

 private:
  async::awaitable<void> handle(const VoiceCommand::Kind& kind) {
    if (const auto* mute = std::get_if<VoiceCommand::SetMute>(&kind)) {
      apply_flag(flags_, *mute);
      // A refused frame shows on the next read or heartbeat; the mute itself has taken.
      (void)co_await call_.ws.writer.write_text(speaking_frame(!mute->muted, call_.ssrc));
    } else if (const auto* deaf = std::get_if<VoiceCommand::SetDeaf>(&kind)) {
      apply_flag(flags_, *deaf);
    }
  }

  // True when the message ends the call (op 13).
  bool received(const net::WsMessage& message) {
    if (message.close) {
      close_ = net::close_text(message);  // the stream's end follows
      return false;
    }
    const auto text = message_text(message);
    if (!text || text->empty()) return false;
    auto frame = json::parse(*text);
    if (!frame) return false;
    const auto op = frame_op(*frame);
    if (op == 13) return true;
    if (op == 5) {
      if (auto speaking = read_speaking(*frame)) {
        events_.send(VoiceEvent{VoiceEvent::Speaking{std::move(speaking->user_id), speaking->speaking}});
      }
    }
    return false;
  }

  Error closed() const { return connection_closed(close_); }

  Handshake& call_;
  CallFlags flags_;
  VoiceEventSender& events_;
  std::uint64_t heartbeats_ = 0;
  std::string close_;  // the server's close code and reason
};

}  // namespace

async::awaitable<Status> run_voice(VoiceParams params, VoiceEventSender events, VoiceCommandReceiver commands,
                                   StopReceiver stop, StartFlags start, CallSeams seams) {
  // Released in the reverse order of these declarations: the media (packet tasks, then the
  // devices), the heartbeat timer, then the socket and the WebSocket, dropped without a close.
  // A hang-up gives the handshake up at once, closing what it opened: a server that is slow to
  // answer must not hold a call nobody wants.
  auto shaken = co_await async::unless_first(handshake(params, seams.dial), stop.recv());
  if (!shaken) co_return Status{};
  auto& connected = *shaken;
  if (!connected) co_return std::move(connected).error();
  Handshake& call = *connected;
  events.send(VoiceEvent{VoiceEvent::Connected{}});

  CallFlags flags;
  flags.muted->store(start.muted);
  flags.deafened->store(start.deafened);
  if (ended_while_connecting(stop, commands, flags)) co_return Status{};

  const auto strand = co_await asio::this_coro::executor;
  std::optional<async::Ticker> heartbeats;  // stopped after the media is released
  CallLink link{strand, call.socket, std::move(call.key), call.mode, call.ssrc, flags, events};
  // Neither a by-value argument nor an aggregate is made inside the co_await: g++ 12 destroys
  // such temporaries twice.
  async::awaitable<CallMedia> starting = seams.media(std::move(link));
  CallMedia started = co_await std::move(starting);
  MediaGuard media{std::move(started)};
  if (media.media.audio) {
    events.send(VoiceEvent{VoiceEvent::AudioStarted{}});
  } else {
    events.send(VoiceEvent{VoiceEvent::AudioFailed{media.media.audio.error().outer()}});
  }

  // A call that starts muted says so rather than that it speaks.
  if (auto sent = co_await call.ws.writer.write_text(speaking_frame(!flags.muted->load(), call.ssrc)); !sent) {
    co_return sent;
  }
  heartbeats.emplace(strand, call.heartbeat);
  ControlLoop loop(call, flags, events);
  co_return co_await loop.run(stop, commands, *heartbeats);
}

namespace {

async::awaitable<void> call_task(VoiceParams params, VoiceEventSender events, VoiceCommandReceiver commands,
                                 StopReceiver stop, StartFlags start, CallSeams seams) {
  Status ended = Error("voice: call stopped");
  try {
    ended = co_await run_voice(std::move(params), events, std::move(commands), std::move(stop), start,
                               std::move(seams));
  } catch (const std::exception& e) {
    ended = Error(e.what());
  }
  if (!ended) events.send(VoiceEvent{VoiceEvent::Failed{std::move(ended).error()}});  // a closed queue drops it
}

}  // namespace

VoiceHandle spawn_call(async::executor ex, VoiceParams params, VoiceEventSender events, StartFlags start,
                       CallSeams seams) {
  auto [commands, command_rx] = async::make_queue<VoiceCommand>();
  auto [stop, stop_rx] = async::make_oneshot<std::monostate>();
  events.send(VoiceEvent{VoiceEvent::Connecting{}});
  // One strand per call: its control loop and its packet tasks share the sockets on it.
  auto task = call_task(std::move(params), std::move(events), std::move(command_rx), std::move(stop_rx), start,
                        std::move(seams));
  async::spawn_detached(boost::asio::make_strand(ex), std::move(task));
  return VoiceHandle{std::move(commands), std::move(stop)};
}

}  // namespace kestrel::voice
