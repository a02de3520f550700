#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "platform/async/awaitable.hpp"
#include "platform/async/oneshot.hpp"
#include "voice/messages.hpp"

namespace kestrel::voice {

// What one call needs to reach its voice server.
struct VoiceParams {
  std::string server_id;  // the server's id, or for a call in a direct message the channel's id
  std::string user_id;
  std::string session_id;  // the Gateway session of "READY"
  std::string endpoint;    // the voice server's host
  std::string token;       // the voice token
  friend bool operator==(const VoiceParams&, const VoiceParams&) = default;
};

using StopSignal = async::OneshotSender<std::monostate>;

// A session's hold on one running call. Dropping it closes the command queue and, by dropping
// the stop signal unsent, tells the call to stop: releasing a session ends its call.
struct VoiceHandle {
  VoiceCommandSender commands;
  std::optional<StopSignal> stop;

  // Fires the stop signal and asks the call to shut down; a call already gone is no error.
  void shutdown() &&;
};

// The mute and deafen states a call starts with: what the call popup shows when it starts.
struct StartFlags {
  bool muted = false;
  bool deafened = false;
  friend bool operator==(StartFlags, StartFlags) = default;
};

// Starts one call: sends VoiceEvent::Connecting on `events`, runs the call as a task of its own
// and returns its handle at once. Never fails; a call that fails later reports
// VoiceEvent::Failed on `events`. A function object, so a session can be given another one.
using Spawn = std::function<VoiceHandle(VoiceParams params, VoiceEventSender events, StartFlags start)>;

// The spawn of this build: each call runs on a strand of its own on `ex`.
Spawn spawner(async::executor ex);

}  // namespace kestrel::voice
