#include "voice/voice.hpp"

#include <utility>

namespace kestrel::voice {

void VoiceHandle::shutdown() && {
  if (stop) std::exchange(stop, std::nullopt)->send(std::monostate{});
  commands.send(VoiceCommand{VoiceCommand::Shutdown{}});  // false when the call has ended
}

VoiceHandle spawn(VoiceParams, VoiceEventSender events) {
  auto [commands, command_rx] = async::make_queue<VoiceCommand>();
  auto [stop, stop_rx] = async::make_oneshot<std::monostate>();
  events.send(VoiceEvent{VoiceEvent::Connecting{}});
  events.send(VoiceEvent{VoiceEvent::Failed{unavailable_text}});
  // The receivers go here, so the handle's commands and stop signal are dropped unheard.
  return VoiceHandle{std::move(commands), std::move(stop)};
}

}  // namespace kestrel::voice
