#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "types/profile.hpp"

namespace kestrel::app {

// The profile popup of one user.
struct ProfileView {
  std::string user_id;
  std::string note_input;            // the note as loaded, and its edit buffer
  std::optional<std::string> error;  // why the profile did not load; shown in its place
  std::optional<types::UserProfile> profile;
  std::optional<std::string> status;  // the popup's own notice line
  bool loading = false;               // the profile request is in flight
  bool note_loaded = false;           // the note request has answered
  bool note_failed = false;           // ... with an error: the note is unknown, so it stays closed to editing
  std::string note_failure;           // ... and why (the innermost cause)
  bool editing_note = false;
  bool busy = false;  // a block or note-saving request is in flight
  std::uint8_t button = 0;  // the highlighted action button, 0 to 4
};

}  // namespace kestrel::app
