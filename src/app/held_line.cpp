/*
 * Tells whether a send's copy holds its channel's line or waits behind one that does. It also
 * builds the status text for such a hold, which tells_held_line later recognises by the prefix
 * that held_line_notice writes.
 */
#include "app/held_line.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace kestrel::app {
namespace {

constexpr std::string_view held_line_prefix = "send: no answer, next waits";

}  // namespace

std::string held_line_notice(const Error& why, std::chrono::seconds wait) {
  return fmt::format("{} up to {} s ({})", held_line_prefix, wait.count(), why.innermost());
}

bool tells_held_line(std::string_view status) { return status.starts_with(held_line_prefix); }

bool holds_line(const App& app, const types::Message& message) {
  return message.is_unsent() && app.holding_line.contains(message.id);
}

bool waits_behind_held(const App& app, const types::Message& message) {
  // Returns early when no line is held anywhere, or when the message is confirmed or no longer
  // pending.
  if (app.holding_line.empty() || !message.is_unsent() || !message.pending) return false;
  const auto list = app.messages_by_channel.find(message.channel_id);
  if (list == app.messages_by_channel.end()) return false;
  // The copies stand in the order of Enter, so one ahead of it is one sent before it.
  const auto mine = std::find_if(list->second.begin(), list->second.end(),
                                 [&](const types::Message& m) { return m.id == message.id; });
  // When the id is not in the list, mine is end() and every copy in the channel is checked.
  return std::any_of(list->second.begin(), mine, [&](const types::Message& m) { return holds_line(app, m); });
}

}  // namespace kestrel::app
