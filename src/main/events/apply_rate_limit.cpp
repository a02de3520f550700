#include <fmt/format.h>

#include "main/events/apply_steps.hpp"

namespace kestrel::main {
namespace {

constexpr std::string_view limited_prefix = "rate limited";

// "45 s", "12 min 5 s", "2 h 3 min": rounded up, so a wait never reads shorter than it is.
std::string wait_text(std::chrono::steady_clock::duration wait) {
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(wait).count();
  if (seconds < 60) return fmt::format("{} s", seconds);
  if (seconds < 3600) return fmt::format("{} min {} s", seconds / 60, seconds % 60);
  return fmt::format("{} h {} min", seconds / 3600, seconds % 3600 / 60);
}

}  // namespace

// Without it the account would look idle while every request it sends waits: "sending…" with
// nothing said for up to an hour.
FollowUp apply(app::App& app, AppEvent::RateLimited event) {
  if (event.wait) {
    app.status = fmt::format("{}: requests wait {}", limited_prefix, wait_text(*event.wait));
  } else if (app.status.starts_with(limited_prefix)) {
    app.status = "rate limit over";
  }
  return {};
}

}  // namespace kestrel::main
