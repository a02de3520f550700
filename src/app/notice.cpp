/*
 * Builds the texts of status notices and keeps a failure on the status row for `failure_hold`:
 * show_failure sets the hold, notice_open checks it and release_notice clears it.
 */
#include "app/notice.hpp"

#include <fmt/format.h>

#include "app/app.hpp"
#include "app/channel_kind.hpp"
#include "app/stored_channels.hpp"

namespace kestrel::app {

std::string failure_notice(std::string_view what, const Error& error) {
  return fmt::format("{}: {}", what, error.innermost());
}

std::string failure_notice_in(const App& app, std::string_view what, std::string_view channel_id, const Error& error) {
  const types::Channel* channel = find_listed_channel(app, channel_id);
  // A channel the account does not list gets the plain notice.
  if (!channel) return failure_notice(what, error);
  return fmt::format("{}: {} · {}{}", what, error.innermost(), channel_icon(channel->type), channel->display_name());
}

std::string call_failure(const Error& error) {
  const std::string& cause = error.innermost();
  // A chain of one message would otherwise repeat its cause in parentheses.
  if (error.outer() == cause) return cause;
  return fmt::format("{} ({})", cause, error.outer());
}

bool is_notice_of(std::string_view status, std::string_view what) {
  // "send: x" is a notice of "send", while "sending: x" and a bare "send" are not.
  return status.size() > what.size() && status.starts_with(what) && status.substr(what.size()).starts_with(": ");
}

std::string saved_notice(std::string_view username) { return fmt::format("saved: @{}", username); }

std::string already_added_notice(std::string_view username) { return fmt::format("already added: @{}", username); }

void show_failure(App& app, std::string notice, NoticeClock::time_point now) {
  app.status = std::move(notice);
  app.notice_held_until = now + failure_hold;
}

bool notice_open(const App& app, NoticeClock::time_point now) {
  // Open when no hold is set, and from the moment the hold ends.
  return !app.notice_held_until || now >= *app.notice_held_until;
}

void release_notice(App& app) { app.notice_held_until.reset(); }

std::string already_gone_note(std::size_t count) {
  if (count == 0) return {};
  // Zero gives an empty text, so the note can be appended whatever the count.
  return count == 1 ? std::string(" (1 was already gone)") : fmt::format(" ({} were already gone)", count);
}

}  // namespace kestrel::app
