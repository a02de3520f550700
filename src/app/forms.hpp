#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/form_state.hpp"
#include "app/image_entry.hpp"
#include "types/channel.hpp"

namespace kestrel::app {

// The popup that edits an own message. It stays open while the edit is saved (`form.busy`) and
// closes once the service has taken it; a refusal shows in it with the typed text kept.
struct EditingMessage {
  std::string channel_id;
  std::string message_id;
  std::string text;  // the edit buffer, starting as the message's content
  FormState form{};
};

// A message picked for a reply or for deletion.
struct ReplyTo {
  std::string channel_id;
  std::string message_id;
  std::string author;   // the author's display name
  std::string preview;  // the first 60 characters of the content
};

// The join-a-server popup.
struct JoinModal {
  std::string input;  // typed or pasted invite
  FormState form;     // busy while the join request is in flight
};

// The leave-server confirmation.
struct LeaveConfirm {
  std::string guild_id;
  std::string name;
};

// The close-direct-message or leave-group confirmation.
struct CloseChannelConfirm {
  std::string channel_id;
  std::string name;  // the channel's display name
  bool is_group = false;
};

// The question before quitting while sends wait to go out or timed deletes to be made: what it
// names is counted afresh whenever it is drawn.
struct QuitConfirm {};

// The question before deleting every own message of a channel: a purge cannot be undone.
struct ClearConfirm {
  std::string channel_id;
  std::string name;  // the channel's display name
};

// The new-channel popup.
struct CreateChannelModal {
  std::string guild_id;
  std::string name;
  FormState form;         // busy while the create request is in flight
  std::uint8_t kind = 0;  // the service's channel type: 0 text, 2 voice
};

// The thread list of a forum or media channel.
struct ForumModal {
  std::string channel_id;
  std::string name;
  std::vector<types::Channel> threads;
  std::optional<std::string> error;
  std::size_t selected = 0;
  bool loading = false;  // the thread list request is in flight
};

// The image viewer over the image attachments of one message.
struct ImageViewer {
  std::vector<std::string> urls;
  std::size_t index = 0;
  // The attachments' file names, by position: what the title shows (an address may carry a
  // signed query). Missing or empty, the title falls back to the address.
  std::vector<std::string> names;
  // What their records declare, by position; missing, nothing is declared.
  std::vector<DeclaredPicture> declared;
};

}  // namespace kestrel::app
