#pragma once

// How a running call and its account session reach each other. Commands travel on the call's
// own unbounded queue, whose one receiver is the call; reports travel on the account session's
// unbounded voice event queue. Senders of either may be copied, and a sender whose queue is
// closed drops the message: a call whose session has gone simply runs on unheard.

#include <optional>
#include <utility>
#include <variant>

#include "platform/async/oneshot.hpp"
#include "platform/async/queue.hpp"
#include "voice/messages.hpp"

namespace kestrel::voice {

using VoiceCommandSender = async::Sender<VoiceCommand>;
using VoiceCommandReceiver = async::Receiver<VoiceCommand>;
using VoiceEventSender = async::Sender<VoiceEvent>;

using StopSignal = async::OneshotSender<std::monostate>;

// A session's hold on one running call. Dropping it closes the command queue and, by dropping
// the stop signal unsent, tells the call to stop: releasing a session ends its call.
struct VoiceHandle {
  VoiceCommandSender commands;
  std::optional<StopSignal> stop;

  // Fires the stop signal and asks the call to shut down; a call already gone is no error.
  void shutdown() && {
    if (stop) std::exchange(stop, std::nullopt)->send(std::monostate{});
    commands.send(VoiceCommand{VoiceCommand::Shutdown{}});  // false when the call has ended
  }
};

}  // namespace kestrel::voice
