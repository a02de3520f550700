#pragma once

#include <chrono>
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

}  // namespace kestrel::main
