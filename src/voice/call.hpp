#pragma once

// One call from handshake to release: the body of each call's task.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "platform/async/awaitable.hpp"
#include "platform/async/oneshot.hpp"
#include "platform/audio/audio_device.hpp"
#include "platform/error/result.hpp"
#include "voice/channels.hpp"
#include "voice/handshake.hpp"
#include "voice/params.hpp"

namespace kestrel::voice {

// A call's mute and deafen states: written by the call alone, read by its packet tasks.
struct CallFlags {
  std::shared_ptr<std::atomic<bool>> muted = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> deafened = std::make_shared<std::atomic<bool>>(false);
};

// What the sound of a connected call is made from, handed to its media.
struct CallLink {
  async::executor strand;  // the call's own: the packet tasks share the socket on it
  std::shared_ptr<UdpSocket> socket;
  SecretKey key{};
  std::string mode;
  std::uint32_t ssrc = 0;
  CallFlags flags;
  VoiceEventSender events;  // for the packet tasks' own failures
};

// The sound of a running call: the audio devices and the two packet tasks.
struct CallMedia {
  Status audio;  // whether the audio devices started; the packet tasks run either way
  // Cancels the send task, then the receive task, then stops the audio devices.
  std::function<void()> release;
};
using StartMedia = std::function<async::awaitable<CallMedia>(CallLink link)>;

// The media of this build: the default audio devices and the packet loops. The devices are
// opened on a thread of their own (the audio system takes a tenth of a second or more per
// device), the call's coroutine waiting without holding a network thread.
async::awaitable<CallMedia> start_media(CallLink link);
// The same on another audio system (tests: a fake one).
StartMedia media_on(std::shared_ptr<audio::Host> host);

// Where a call goes and what it starts; tests swap each part.
struct CallSeams {
  Dial dial;
  StartMedia media = start_media;
};

using StopReceiver = async::OneshotReceiver<std::monostate>;

// The whole call: the handshake, then Connected; then, unless it was hung up meanwhile, the
// media, the first speaking frame and the control loop, which takes the stop signal, commands,
// heartbeat ticks and incoming frames as they come, none before another. A hang-up ends it
// with success, during the handshake at once, closing the connection however far it got; a
// call that ends by itself (op 13, the stream's end or error, a heartbeat that cannot be sent)
// fails with "voice: connection closed", followed by the close code and reason when the server
// sent them ("voice: connection closed: 4014 Disconnected."), as a close during the handshake
// does. `start` holds the mute and deafen states the call begins with.
async::awaitable<Status> run_voice(VoiceParams params, VoiceEventSender events, VoiceCommandReceiver commands,
                                   StopReceiver stop, StartFlags start, CallSeams seams);

// The start of a call as `spawner` makes it, with every part given: the call runs on a new strand of `ex`.
VoiceHandle spawn_call(async::executor ex, VoiceParams params, VoiceEventSender events, StartFlags start,
                       CallSeams seams);

}  // namespace kestrel::voice
