#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "app/app.hpp"
#include "app/opsec_entry.hpp"

namespace kestrel::main {

// Whole seconds from `sent_at` to `now`; 0 when `sent_at` lies ahead (the clock was set back).
std::uint64_t age_in_seconds(std::chrono::system_clock::time_point sent_at,
                             std::chrono::system_clock::time_point now);

// One session's sweep of the timed auto-delete: with the option on, takes the due entries off
// the front of the queue (an entry is due once its age reaches the time-to-live), removes every
// local copy of each from its channel (kept aside until the delete's answer, in case it is
// refused), and returns them in queue order for their delete tasks.
// With the option off nothing is taken, so the entries wait for it to come on again.
std::vector<app::OpsecEntry> take_due_auto_deletes(app::App& app, std::chrono::system_clock::time_point now);

// The auto-deletes that failed for a passing cause and whose wait is over, as entries for their
// delete tasks, each marked as under way; with the option off, none. Their messages stay
// listed (marked as failing) until a delete goes through.
std::vector<app::OpsecEntry> take_due_auto_delete_retries(app::App& app, std::chrono::steady_clock::time_point now);

// When either sweep above would next take an entry, on the steady clock whose reading `now` was
// taken with `wall_now`: `now` itself when one is due already, none while the option is off or
// nothing waits.
std::optional<std::chrono::steady_clock::time_point> next_auto_delete(const app::App& app,
                                                                      std::chrono::steady_clock::time_point now,
                                                                      std::chrono::system_clock::time_point wall_now);

}  // namespace kestrel::main
