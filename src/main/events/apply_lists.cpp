#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <unordered_set>

#include <fmt/format.h>

#include "app/pgp_absorb.hpp"
#include "main/events/apply_steps.hpp"

namespace kestrel::main {

FollowUp apply(app::App& app, AppEvent::GuildsLoaded event) {
  app.loading_guilds = false;
  if (!event.result) {
    app.status = failure_notice("guilds", event.result.error());
    return {};
  }
  sort_guilds(*event.result);
  app.guilds = std::move(*event.result);
  app.status = fmt::format("{} servers", app.guilds.size());
  return {};
}

FollowUp apply(app::App& app, AppEvent::DmsLoaded event) {
  app.loading_dms = false;
  if (!event.result) {
    app.status = failure_notice("dms", event.result.error());
    return {};
  }
  for (types::Channel& channel : *event.result) {
    app.drop_own_recipient(channel);
    if (!channel.recipients) continue;
    for (const types::User& user : *channel.recipients) app.remember_user(user);
  }
  app.dm_channels = std::move(*event.result);  // the view orders them
  return {};
}

FollowUp apply(app::App& app, AppEvent::GuildChannels event) {
  app.loading_guild_channels.erase(event.guild_id);
  if (!event.result) {
    // Not marked loaded, so selecting the server asks again.
    app.status = failure_notice("channels", event.result.error());
    return {};
  }
  app.channels_by_guild.insert_or_assign(event.guild_id, std::move(*event.result));
  app.loaded_guilds.insert(std::move(event.guild_id));
  app.status = "channels loaded";
  return {};
}

namespace {

// Whether the page holds this local copy of an own send: the copy itself, or the service's
// message that the send became (the same author, carrying the copy's nonce).
bool page_holds(const std::vector<types::Message>& page, std::size_t received, const types::Message& local) {
  const auto end = page.begin() + static_cast<std::ptrdiff_t>(received);
  return std::any_of(page.begin(), end, [&](const types::Message& m) {
    return m.id == local.id || (m.author.id == local.author.id && m.nonce_str() == local.id);
  });
}

// The page replaces the stored list, but sends it cannot know of yet, or that failed, stay at
// its end in their order. Returns whether a failed one stayed.
bool keep_unsent_copies(std::vector<types::Message>& page, types::MessageList* stored) {
  if (!stored) return false;
  bool kept_failed = false;
  const std::size_t received = page.size();
  for (types::Message& message : *stored) {
    if (!message.is_unsent() || page_holds(page, received, message)) continue;
    kept_failed = kept_failed || message.failed;
    page.push_back(std::move(message));
  }
  return kept_failed;
}

}  // namespace

FollowUp apply(app::App& app, AppEvent::Messages event) {
  app.loading_messages.erase(event.channel_id);
  if (!event.result) {
    app.status = failure_notice("messages", event.result.error());
    // The pane says so too: the notice soon gives way, and a channel never loaded would look empty.
    app.load_failures.insert_or_assign(std::move(event.channel_id), event.result.error().innermost());
    return {};
  }
  app.load_failures.erase(event.channel_id);
  std::vector<types::Message>& page = *event.result;
  for (const types::Message& message : page) {
    app.remember_user(message.author);
    app::absorb_pgp_from(app, message);
  }
  const bool kept_failed = keep_unsent_copies(page, stored_messages(app, event.channel_id));
  app.messages_by_channel.insert_or_assign(
      event.channel_id, types::MessageList(std::make_move_iterator(page.begin()), std::make_move_iterator(page.end())));
  app.mark_read(event.channel_id);
  app.oldest_reached.erase(event.channel_id);
  app.loaded_channels.insert(std::move(event.channel_id));
  // A failed send's notice says more than this one, and would be lost under it.
  if (!kept_failed) app.status = "messages loaded";
  app.message_scroll = 0;
  return {};
}

FollowUp apply(app::App& app, AppEvent::OlderMessages event) {
  app.loading_older.erase(event.channel_id);
  if (!event.result) {
    app.status = failure_notice("older", event.result.error());
    return {};
  }
  std::vector<types::Message>& page = *event.result;
  if (page.empty()) {
    app.oldest_reached.insert(event.channel_id);
    app.status = "no older messages";
    return {};
  }
  for (const types::Message& message : page) app.remember_user(message.author);
  types::MessageList* stored = stored_messages(app, event.channel_id);
  if (!stored) return {};

  std::unordered_set<std::string_view> stored_ids;
  stored_ids.reserve(stored->size());
  for (const types::Message& message : *stored) stored_ids.insert(message.id);
  // The page goes in front, newest first; a deque moves no stored message doing so, so the ids
  // seen above stay valid.
  std::size_t kept = 0;
  for (auto message = page.rbegin(); message != page.rend(); ++message) {
    if (stored_ids.contains(message->id)) continue;
    stored->push_front(std::move(*message));
    ++kept;
  }
  app.status = fmt::format("loaded {} older", kept);
  return {};
}

FollowUp apply(app::App& app, AppEvent::ForumThreads event) {
  if (!app.forum_modal || app.forum_modal->channel_id != event.channel_id) return {};
  app::ForumModal& forum = *app.forum_modal;
  forum.loading = false;
  if (event.result) {
    forum.threads = std::move(*event.result);  // an earlier error stays shown
  } else {
    forum.error = event.result.error().chain();
  }
  return {};
}

}  // namespace kestrel::main
