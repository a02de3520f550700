#include "main/dispatch/auto_delete.hpp"

#include <algorithm>
#include <utility>

#include "app/message_record.hpp"

namespace kestrel::main {
namespace {

using Steady = std::chrono::steady_clock;

// A failed auto-delete that waits for its next attempt.
bool retry_waiting(const app::FailedAutoDelete& failed) { return !failed.trying && !failed.refused; }

// When the front of the queue is due, as next_auto_delete tells it.
std::optional<Steady::time_point> next_queued(const app::App& app, Steady::time_point now,
                                              std::chrono::system_clock::time_point wall_now) {
  if (app.opsec_queue.empty()) return std::nullopt;
  const std::uint64_t ttl = app.settings.opsec_ttl_secs;
  // With no time to live an entry is due whatever its age, even one stamped ahead of the clock.
  if (ttl == 0) return now;
  // A wake-up ten years on stands for any later one and keeps the sum far from overflow.
  constexpr std::uint64_t ten_years = 10ull * 365 * 24 * 3600;
  const auto due = app.opsec_queue.front().sent_at + std::chrono::seconds(std::min(ttl, ten_years));
  if (due <= wall_now) return now;
  return now + std::chrono::ceil<Steady::duration>(due - wall_now);
}

}  // namespace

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
    app::delete_started(app, entry.channel_id, entry.message_id);
    due.push_back(std::move(entry));
  }
  return due;
}

std::vector<app::OpsecEntry> take_due_auto_delete_retries(app::App& app, Steady::time_point now) {
  if (!app.settings.opsec_auto_delete) return {};
  std::vector<std::pair<Steady::time_point, app::OpsecEntry>> due;
  for (auto& [message_id, failed] : app.failed_auto_deletes) {
    if (!retry_waiting(failed) || failed.retry_at > now) continue;
    failed.trying = true;
    due.emplace_back(failed.retry_at, app::OpsecEntry{failed.channel_id, message_id, {}});
  }
  // The map has no order of its own: the longest waiting go first.
  std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second.message_id < b.second.message_id;
  });
  std::vector<app::OpsecEntry> out;
  out.reserve(due.size());
  for (auto& entry : due) out.push_back(std::move(entry.second));
  return out;
}

std::optional<Steady::time_point> next_auto_delete(const app::App& app, Steady::time_point now,
                                                   std::chrono::system_clock::time_point wall_now) {
  if (!app.settings.opsec_auto_delete) return std::nullopt;
  std::optional<Steady::time_point> next = next_queued(app, now, wall_now);
  for (const auto& [message_id, failed] : app.failed_auto_deletes) {
    if (!retry_waiting(failed)) continue;
    const Steady::time_point at = std::max(failed.retry_at, now);
    if (!next || at < *next) next = at;
  }
  return next;
}

}  // namespace kestrel::main
