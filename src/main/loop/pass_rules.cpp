#include "main/loop/pass_rules.hpp"

#include <variant>

namespace kestrel::main {

void clamp_selections(app::App& app) {
  // Row 0 is the direct-message list, so the number of servers is the last valid row.
  if (app.selected_guild > app.guilds.size()) app.selected_guild = app.guilds.size();
  const std::size_t channels = app.visible_channels().size();
  if (channels == 0) app.selected_channel = 0;
  else if (app.selected_channel >= channels) app.selected_channel = channels - 1;
  // The message selection follows its message by id; once that is gone from the shown channel
  // (deleted, cut, or another channel shown) there is nothing selected.
  if (app.selected_message && !app.selected_message_record()) app.selected_message.reset();
}

namespace {

// The job in front runs: its progress popup's spinner turns, so a long wait for the search
// index does not look like a hang.
bool running_job_in_front(const app::App& app) {
  if (!app.foreground_job) return false;
  const auto job = app.jobs.find(*app.foreground_job);
  return job != app.jobs.end() && std::holds_alternative<app::JobStatus::Running>(job->second.status.kind);
}

}  // namespace

bool shows_loading(const app::App& app) {
  return app.loading_guilds || app.loading_dms || !app.loading_guild_channels.empty() ||
         !app.loading_messages.empty() || app.sending || (app.profile && app.profile->loading) ||
         running_job_in_front(app);
}

}  // namespace kestrel::main
