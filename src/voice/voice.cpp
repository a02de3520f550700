/*
 * Wraps spawn_call so that each Spawn call starts a call on `ex` with default-built CallSeams.
 */
#include "voice/voice.hpp"

#include <utility>

#include "voice/call.hpp"

namespace kestrel::voice {

Spawn spawner(async::executor ex) {
  return [ex](VoiceParams params, VoiceEventSender events, StartFlags start) {
    return spawn_call(ex, std::move(params), std::move(events), start, CallSeams{});
  };
}

}  // namespace kestrel::voice
