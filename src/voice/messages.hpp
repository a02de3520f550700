#pragma once

// The two message types between a running call and its account session, plain records: the
// queues they travel on are in voice/channels.hpp, so that what names an event (the loop's
// events, their tests) needs no Asio.

#include <string>
#include <variant>

#include "platform/error/error.hpp"

namespace kestrel::voice {

// A request to a running call, handled in the order sent.
struct VoiceCommand {
  // The call's mute state becomes `muted`: while set, no captured audio is sent.
  struct SetMute {
    bool muted = false;
    friend bool operator==(SetMute, SetMute) = default;
  };
  // The call's deafen state becomes `deafened`: while set, no received audio is played.
  struct SetDeaf {
    bool deafened = false;
    friend bool operator==(SetDeaf, SetDeaf) = default;
  };
  // Ends the call.
  struct Shutdown {
    friend bool operator==(Shutdown, Shutdown) = default;
  };

  using Kind = std::variant<SetMute, SetDeaf, Shutdown>;
  Kind kind;
  friend bool operator==(const VoiceCommand&, const VoiceCommand&) = default;
};

// A call's report to its account session. The variants stand in the order a call produces
// them.
struct VoiceEvent {
  // The call was started; its task has not run yet.
  struct Connecting {
    friend bool operator==(Connecting, Connecting) = default;
  };
  // The handshake is done: the secret key has arrived.
  struct Connected {
    friend bool operator==(Connected, Connected) = default;
  };
  // The audio devices started.
  struct AudioStarted {
    friend bool operator==(AudioStarted, AudioStarted) = default;
  };
  // The audio devices could not be started; the call goes on without local audio. The text is
  // the error's outermost message.
  struct AudioFailed {
    std::string error;
    friend bool operator==(const AudioFailed&, const AudioFailed&) = default;
  };
  // A participant started or stopped speaking.
  struct Speaking {
    std::string user_id;
    bool speaking = false;
    friend bool operator==(const Speaking&, const Speaking&) = default;
  };
  // The call, or one of its packet tasks, failed.
  struct Failed {
    Error error;
    friend bool operator==(const Failed&, const Failed&) = default;
  };

  using Kind = std::variant<Connecting, Connected, AudioStarted, AudioFailed, Speaking, Failed>;
  Kind kind;
  friend bool operator==(const VoiceEvent&, const VoiceEvent&) = default;
};

}  // namespace kestrel::voice
