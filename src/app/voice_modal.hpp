#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "app/alternative_of.hpp"
#include "app/text_maps.hpp"

namespace kestrel::app {

// One person in a voice channel or call, with the flags of their last voice state.
struct VoiceParticipant {
  std::string user_id;
  bool self_mute = false;
  bool self_deaf = false;
  bool self_video = false;
  bool self_stream = false;
  friend bool operator==(const VoiceParticipant&, const VoiceParticipant&) = default;
};

// The connection state the call popup shows; it opens Connecting.
struct VoiceConnState {
  struct Connecting {
    friend bool operator==(Connecting, Connecting) = default;
  };
  struct Connected {
    friend bool operator==(Connected, Connected) = default;
  };
  // The voice link works but the audio devices could not be started.
  struct AudioFailed {
    std::string error;
    friend bool operator==(const AudioFailed&, const AudioFailed&) = default;
  };
  // The call has stopped; `error` says why, its innermost cause first (app::call_failure).
  struct Failed {
    std::string error;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  using Kind = std::variant<Connecting, Connected, AudioFailed, Failed>;
  VoiceConnState() = default;
  template <alternative_of<Kind> P>
  VoiceConnState(P&& payload) : kind(std::forward<P>(payload)) {}
  Kind kind;
  friend bool operator==(const VoiceConnState&, const VoiceConnState&) = default;
};

// The call popup of a server's voice channel or of a call in a direct message or group.
struct VoiceModal {
  std::string channel_id;
  std::string title;  // the channel's display name
  std::string chat_input;
  VoiceConnState state;
  std::optional<std::string> guild_id;  // none for a call in a direct message
  TextSet speaking;                     // user ids speaking now
  std::size_t selected = 0;             // cursor in the participants column
  std::uint16_t chat_scroll = 0;        // chat rows scrolled back
  bool dm_call = false;
  bool chat_focus = false;  // keys go to the chat line, not the participants
  bool self_mute = false;
  bool self_deaf = false;
};

}  // namespace kestrel::app
