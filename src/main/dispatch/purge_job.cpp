#include "main/dispatch/purge_job.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <limits>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/notice.hpp"
#include "app/stored_channels.hpp"
#include "main/dispatch/nonce.hpp"
#include "rest/messages.hpp"
#include "app/popup_stack.hpp"

namespace kestrel::main {
namespace {

// What the jobs panel calls the channel: its name as listed, or "channel" when it is in no list.
std::string channel_label(const app::App& app, const std::string& channel_id) {
  const types::Channel* channel = app::find_listed_channel(app, channel_id);
  return channel ? channel->display_name() : "channel";
}

std::uint32_t count_of(std::size_t n) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

struct Found {
  std::vector<std::string> ids;  // in the order first found, each once
  std::optional<Error> error;    // why the search broke off, when it did
};

// The search ends at the first page without own hits or after the page at the last offset. The
// job's popup and panel are told while a page waits for the service's index, and when it came.
// Pages overlap where the service pages by more than the step (50 hits a page at offsets 25
// apart lists each hit twice): a hit seen before is the same message, listed once.
async::awaitable<Found> find_own_messages(const TaskFrame& frame, const std::string& channel_id,
                                          const std::string& me_id, const std::string& job_id) {
  Found found;
  std::unordered_set<std::string> seen;
  for (std::uint32_t offset = 0; offset <= last_search_offset; offset += search_step) {
    bool waited = false;
    const auto waiting = [&](int wait) {
      waited = true;
      frame.report(AppEvent::JobIndexWait{job_id, static_cast<std::uint32_t>(wait),
                                          static_cast<std::uint32_t>(rest::search_unready_repeats)});
    };
    auto page = co_await rest::search_my_messages(frame.rest.clone(), channel_id, me_id, offset, waiting);
    if (waited) frame.report(AppEvent::JobIndexWait{job_id, 0, 0});
    if (!page) {
      found.error = std::move(page).error();
      break;
    }
    if (page->empty()) break;
    for (auto& message : *page) {
      if (seen.insert(message.id).second) found.ids.push_back(std::move(message.id));
    }
  }
  co_return found;
}

// The search's failure as the job's: "search: " before its outer text, its causes kept.
Error search_failure(const Error& error) {
  const auto& chain = error.messages();
  const auto message = [&](std::size_t i) { return i == 0 ? fmt::format("search: {}", chain[0]) : chain[i]; };
  Error out(message(chain.size() - 1), error.innermost());
  for (std::size_t i = chain.size() - 1; i-- > 0;) out.context(message(i));
  return out;
}

}  // namespace

void clear_messages(app::App& app, const TaskStarter& tasks, app::Action::ClearMessages clear) {
  std::string job_id = generate_nonce();
  app::Job job{job_id, app::JobKind::ClearMessages{clear.channel_id, channel_label(app, clear.channel_id)},
               app::JobStatus::Running{}, std::chrono::system_clock::now(), 0, 0, std::nullopt};
  app.jobs.insert_or_assign(job_id, std::move(job));
  app.foreground_job = job_id;
  app::raise_popup(app, app::Popup::JobProgress);
  std::string me_id = app.me ? app.me->id : std::string();
  tasks.start(purge_task(tasks.frame(), std::move(clear.channel_id), std::move(me_id), std::move(job_id)));
}

async::awaitable<void> purge_task(TaskFrame frame, std::string channel_id, std::string me_id, std::string job_id) {
  Found found = co_await find_own_messages(frame, channel_id, me_id, job_id);
  if (found.error && found.ids.empty()) {
    frame.report(AppEvent::JobDone{search_failure(*found.error), job_id});
    co_return;
  }
  frame.report(AppEvent::JobTotal{job_id, count_of(found.ids.size())});

  std::optional<Error> first_failure;
  std::uint32_t failures = 0;
  std::uint32_t already_gone = 0;
  std::uint32_t done = 0;
  for (const auto& id : found.ids) {
    // Not there (404) counts as deleted: someone else, or an earlier job, deleted it.
    auto outcome = co_await rest::delete_message_outcome(frame.rest, channel_id, id);
    const bool gone = outcome.kind == rest::DeleteOutcome::Kind::Gone;
    if (!gone) {
      ++failures;
      if (!first_failure) first_failure = std::move(outcome.error).value_or(Error("failed"));
    }
    if (outcome.already_gone) ++already_gone;
    frame.report(AppEvent::JobProgress{job_id, ++done, gone ? id : std::string()});
  }

  Status result;
  if (first_failure) {
    // The first failure's innermost cause says why: the service's reason where it gave one.
    result = Error(fmt::format("{} of {} deletions failed — {}{}", failures, done, first_failure->innermost(),
                               app::already_gone_note(already_gone)));
  } else if (found.error) {
    result = search_failure(*found.error);
  }
  frame.report(AppEvent::JobDone{std::move(result), std::move(job_id), already_gone});
}

}  // namespace kestrel::main
