#include "main/loop/pass_rules.hpp"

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

bool shows_loading(const app::App& app) {
  return app.loading_guilds || app.loading_dms || !app.loading_guild_channels.empty() ||
         !app.loading_messages.empty() || app.sending || (app.profile && app.profile->loading);
}

}  // namespace kestrel::main
