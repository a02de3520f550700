#pragma once

#include <string>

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

// The mute and deafen states a call starts with: what the call popup shows when it starts.
struct StartFlags {
  bool muted = false;
  bool deafened = false;
  friend bool operator==(StartFlags, StartFlags) = default;
};

}  // namespace kestrel::voice
