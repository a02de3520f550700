#pragma once

#include <cstdint>
#include <string>

#include "app/action.hpp"
#include "app/app.hpp"
#include "main/dispatch/task_frame.hpp"

namespace kestrel::main {

// Search pages advance by this many hits; the page at `last_search_offset` is the last asked for.
inline constexpr std::uint32_t search_step = 25;
inline constexpr std::uint32_t last_search_offset = 5000;

// Records a running job for the channel, brings its progress popup to the front and starts the
// purge. A second purge of the same channel runs beside the first.
void clear_messages(app::App& app, const TaskStarter& tasks, app::Action::ClearMessages clear);

// Finds the own messages of the channel page by page, then deletes each of them once, one after
// the other, so that it never holds more than one request permit: a hit listed on two pages is
// one message, counted and deleted once. Reports JobTotal once the search has ended, JobProgress
// after each deletion and JobDone last. It fails with "search: {why}" when the search broke off
// (without deleting anything when not even the first page came), the search's causes kept as
// inner errors, else with "{k} of {n} deletions failed — {why}", the innermost cause of the
// first failure.
async::awaitable<void> purge_task(TaskFrame frame, std::string channel_id, std::string me_id, std::string job_id);

}  // namespace kestrel::main
