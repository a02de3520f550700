#pragma once

#include <functional>

#include "platform/async/awaitable.hpp"
#include "voice/channels.hpp"
#include "voice/params.hpp"

namespace kestrel::voice {

// Starts one call: sends VoiceEvent::Connecting on `events`, runs the call as a task of its own
// and returns its handle at once. Never fails; a call that fails later reports
// VoiceEvent::Failed on `events`. A function object, so a session can be given another one.
using Spawn = std::function<VoiceHandle(VoiceParams params, VoiceEventSender events, StartFlags start)>;

// The spawn of this build: each call runs on a strand of its own on `ex`.
Spawn spawner(async::executor ex);

}  // namespace kestrel::voice
