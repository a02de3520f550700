#include <algorithm>

#include <fmt/format.h>

#include "app/form_state.hpp"
#include "app/stored_channels.hpp"
#include "main/events/apply_steps.hpp"

namespace kestrel::main {
namespace {

// Shows the direct-message list with this channel selected (when it is listed there).
void show_in_dm_list(app::App& app, std::string_view channel_id) {
  app.selected_guild = 0;
  app.reselect_channel(channel_id);
  app.focus = app::Pane::Messages;
}

// A user the service added to a group joins its recipients at once, so the group's name and
// members follow without waiting for the list to be fetched again.
void add_recipient(app::App& app, std::string_view channel_id, std::string_view user_id) {
  types::Channel* group = app::find_channel(app.dm_channels, channel_id);
  const auto user = app.users.find(user_id);
  if (!group || user == app.users.end() || app.is_me(user_id)) return;
  std::vector<types::User>& recipients = group->recipients ? *group->recipients : group->recipients.emplace();
  const bool listed = std::any_of(recipients.begin(), recipients.end(),
                                  [&](const types::User& known) { return known.id == user_id; });
  if (!listed) recipients.push_back(user->second);
}

}  // namespace

FollowUp apply(app::App& app, AppEvent::DmOpened event) {
  if (!event.result) {
    app.status = app::failure_notice("DM open", event.result.error());
    return {};
  }
  const std::string channel_id = event.result->id;
  app.drop_own_recipient(*event.result);
  if (types::Channel* known = app::find_channel(app.dm_channels, channel_id)) {
    *known = std::move(*event.result);
  } else {
    app.dm_channels.push_back(std::move(*event.result));
  }
  show_in_dm_list(app, channel_id);
  app.status = "DM opened";
  if (app.loaded_channels.contains(channel_id) || app.loading_messages.contains(channel_id)) return {};
  return app::Action::LoadMessages{channel_id};
}

FollowUp apply(app::App& app, AppEvent::GroupCreated event) {
  if (!event.result) {
    app::fail_popup_request(app.user_picker, event.ticket, app.status, "group", event.result.error());
    return {};
  }
  const std::string channel_id = event.result->id;
  app.drop_own_recipient(*event.result);
  if (event.result->recipients) {
    for (const types::User& user : *event.result->recipients) app.remember_user(user);
  }
  if (!app::find_channel(app.dm_channels, channel_id)) app.dm_channels.push_back(std::move(*event.result));
  if (app::popup_that_asked(app.user_picker, event.ticket)) app.user_picker.reset();
  show_in_dm_list(app, channel_id);
  app.status = "group created";
  return app::Action::LoadMessages{channel_id};
}

FollowUp apply(app::App& app, AppEvent::RecipientsAdded event) {
  std::vector<std::string> failures, chains;  // the notice's innermost causes, the picker's whole chains
  for (const auto& [user_id, outcome] : event.results) {
    if (outcome) {
      add_recipient(app, event.channel_id, user_id);
    } else {
      failures.push_back(outcome.error().innermost());
      chains.push_back(outcome.error().chain());
    }
  }
  if (failures.empty()) {
    if (app::popup_that_asked(app.user_picker, event.ticket)) app.user_picker.reset();
    app.status = "invited to group";
  } else {
    // The failures as one error: the picker shows each whole chain, the notice each innermost cause.
    const Error failed(fmt::format("{} failed: {}", failures.size(), fmt::join(chains, "; ")),
                       fmt::format("{}", fmt::join(failures, "; ")));
    app::fail_popup_request(app.user_picker, event.ticket, app.status, "invite", failed);
  }
  return {};
}

FollowUp apply(app::App& app, AppEvent::ChannelClosed event) {
  // The channel left the list when the request began.
  app.status = event.result ? "channel closed" : app::failure_notice("close", event.result.error());
  return {};
}

FollowUp apply(app::App& app, AppEvent::Unfriended event) {
  app.status = event.result ? "removed friend" : app::failure_notice("unfriend", event.result.error());
  return {};
}

}  // namespace kestrel::main
