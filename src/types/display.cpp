// The display rules of the records.

#include <array>
#include <utility>

#include <fmt/format.h>

#include "platform/text/case.hpp"
#include "types/attachment.hpp"
#include "types/channel.hpp"
#include "types/message.hpp"
#include "types/presence.hpp"

namespace kestrel::types {

std::string Channel::display_name() const {
  if (name) return *name;
  if (!recipients) return "unknown";
  std::string joined;
  bool first = true;
  for (const User& user : *recipients) {
    if (!std::exchange(first, false)) joined += ", ";
    joined += user.display_name();
  }
  return joined;
}

namespace {

// The last `count` characters of `s` (all of it when it has fewer), as whole UTF-8 sequences.
std::string_view last_characters(std::string_view s, std::size_t count) {
  std::size_t at = s.size();
  for (std::size_t taken = 0; taken < count && at > 0; ++taken) {
    --at;
    while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
  }
  return s.substr(at);
}

}  // namespace

bool Attachment::is_image() const {
  if (content_type) return content_type->starts_with("image/");
  static constexpr std::array<std::string_view, 6> extensions = {".png", ".jpg", ".jpeg",
                                                                 ".gif", ".webp", ".bmp"};
  static constexpr std::size_t longest = 5;
  // Asked at every key for every attachment shown. Every character lowers to one or more, so
  // the lowered name's last bytes come from its last characters, and the one lowering that
  // depends on its neighbours (a final sigma) gives no ASCII: lowering the last five alone
  // tells the same as lowering the whole name, at one cost for any length of name.
  const std::string lowered = text::to_lower(last_characters(filename, longest));
  for (std::string_view ext : extensions) {
    if (lowered.ends_with(ext)) return true;
  }
  return false;
}

std::optional<std::string> Message::system_text() const {
  const std::string& who = author.display_name();
  switch (type) {
    case 0:
    case 19:
    case 20:
      return std::nullopt;
    case 1: return fmt::format("{} added someone to the group", who);
    case 2: return fmt::format("{} removed someone from the group", who);
    case 3: return fmt::format("{} started a call", who);
    case 4: return fmt::format("{} renamed the channel", who);
    case 5: return fmt::format("{} changed the channel icon", who);
    case 6: return fmt::format("{} pinned a message", who);
    case 7: return fmt::format("{} joined the server", who);
    case 8:
    case 9:
    case 10:
    case 11:
      return fmt::format("{} just boosted the server", who);
    case 12: return fmt::format("{} followed an announcement channel", who);
    case 18: return fmt::format("{} started a thread", who);
    case 21: return "started thread";
    case 22: return "(invite reminder)";
    case 24: return "auto-moderation action";
    default: return fmt::format("(system message · type {})", type);
  }
}

std::optional<std::string> Message::nonce_str() const {
  if (!nonce || nonce->kind == Nonce::Kind::other) return std::nullopt;
  return nonce->text;
}

bool Message::is_unsent() const {
  if (!pending && !failed) return false;
  return nonce && nonce->kind == Nonce::Kind::string && nonce->text == id;
}

Presence Presence::from_str(std::string_view status) {
  if (status == "online") return Online;
  if (status == "idle") return Idle;
  if (status == "dnd") return Dnd;
  return Offline;
}

}  // namespace kestrel::types
