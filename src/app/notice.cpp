#include "app/notice.hpp"

#include <fmt/format.h>

#include "app/app.hpp"

namespace kestrel::app {

std::string failure_notice(std::string_view what, const Error& error) {
  return fmt::format("{}: {}", what, error.innermost());
}

std::string call_failure(const Error& error) {
  const std::string& cause = error.innermost();
  if (error.outer() == cause) return cause;
  return fmt::format("{} ({})", cause, error.outer());
}

std::string already_added_notice(std::string_view username) { return fmt::format("already added: @{}", username); }

void show_failure(App& app, std::string notice, NoticeClock::time_point now) {
  app.status = std::move(notice);
  app.notice_held_until = now + failure_hold;
}

bool notice_open(const App& app, NoticeClock::time_point now) {
  return !app.notice_held_until || now >= *app.notice_held_until;
}

void release_notice(App& app) { app.notice_held_until.reset(); }

}  // namespace kestrel::app
