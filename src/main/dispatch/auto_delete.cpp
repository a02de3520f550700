#include "main/dispatch/auto_delete.hpp"

#include <algorithm>

#include "app/message_removal.hpp"

namespace kestrel::main {

std::uint64_t age_in_seconds(std::chrono::system_clock::time_point sent_at,
                             std::chrono::system_clock::time_point now) {
  if (sent_at >= now) return 0;
  return static_cast<std::uint64_t>(std::chrono::floor<std::chrono::seconds>(now - sent_at).count());
}

std::vector<app::OpsecEntry> take_due_auto_deletes(app::App& app, std::chrono::system_clock::time_point now) {
  std::vector<app::OpsecEntry> due;
  if (!app.settings.opsec_auto_delete) return due;
  const std::uint64_t ttl = app.settings.opsec_ttl_secs;
  while (!app.opsec_queue.empty() && age_in_seconds(app.opsec_queue.front().sent_at, now) >= ttl) {
    app::OpsecEntry entry = std::move(app.opsec_queue.front());
    app.opsec_queue.pop_front();
    app::take_for_delete(app, entry.channel_id, entry.message_id);
    due.push_back(std::move(entry));
  }
  return due;
}

std::optional<std::chrono::steady_clock::time_point> next_auto_delete(const app::App& app,
                                                                      std::chrono::steady_clock::time_point now,
                                                                      std::chrono::system_clock::time_point wall_now) {
  if (!app.settings.opsec_auto_delete || app.opsec_queue.empty()) return std::nullopt;
  const std::uint64_t ttl = app.settings.opsec_ttl_secs;
  // With no time to live an entry is due whatever its age, even one stamped ahead of the clock.
  if (ttl == 0) return now;
  // A wake-up ten years on stands for any later one and keeps the sum far from overflow.
  constexpr std::uint64_t ten_years = 10ull * 365 * 24 * 3600;
  const auto due = app.opsec_queue.front().sent_at + std::chrono::seconds(std::min(ttl, ten_years));
  if (due <= wall_now) return now;
  return now + std::chrono::ceil<std::chrono::steady_clock::duration>(due - wall_now);
}

}  // namespace kestrel::main
