#include "voice/voice.hpp"

#include <exception>
#include <utility>

#include <boost/asio/strand.hpp>

#include "platform/async/detached.hpp"
#include "voice/call.hpp"

namespace kestrel::voice {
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
  if (!ended) events.send(VoiceEvent{VoiceEvent::Failed{ended.error().outer()}});  // a closed queue drops it
}

}  // namespace

void VoiceHandle::shutdown() && {
  if (stop) std::exchange(stop, std::nullopt)->send(std::monostate{});
  commands.send(VoiceCommand{VoiceCommand::Shutdown{}});  // false when the call has ended
}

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

Spawn spawner(async::executor ex) {
  return [ex](VoiceParams params, VoiceEventSender events, StartFlags start) {
    return spawn_call(ex, std::move(params), std::move(events), start, CallSeams{});
  };
}

}  // namespace kestrel::voice
