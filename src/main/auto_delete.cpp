/*
 * Measures message ages and drains the auto-delete queue from its front while entries are due,
 * passing each to take_for_delete before returning it. Only the front is checked, so the sweep
 * stops at the first entry not yet due.
 */
#include "main/auto_delete.hpp"

#include <algorithm>

#include "app/message_removal.hpp"

namespace kestrel::main {

std::uint64_t age_in_seconds(std::chrono::system_clock::time_point sent_at,
                             std::chrono::system_clock::time_point now) {
  if (sent_at >= now) return 0;
  // Floors the difference, so an age of 1.9 s counts as 1.
  return static_cast<std::uint64_t>(std::chrono::floor<std::chrono::seconds>(now - sent_at).count());
}

std::vector<app::OpsecEntry> take_due_auto_deletes(app::App& app, std::chrono::system_clock::time_point now) {
  std::vector<app::OpsecEntry> due;
  if (!app.settings.opsec_auto_delete) return due;
  const std::uint64_t ttl = app.settings.opsec_ttl_secs;
  // With a ttl of 0 every entry is due, even one stamped in the future.
  while (!app.opsec_queue.empty() && age_in_seconds(app.opsec_queue.front().sent_at, now) >= ttl) {
    app::OpsecEntry entry = std::move(app.opsec_queue.front());
    app.opsec_queue.pop_front();
    app::take_for_delete(app, entry.channel_id, entry.message_id);
    due.push_back(std::move(entry));
  }
  return due;
}

}  // namespace kestrel::main
