#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string_view>
#include <unordered_set>

#include <fmt/format.h>

#include "app/pgp_absorb.hpp"
#include "main/events/apply_steps.hpp"

namespace kestrel::main {

FollowUp apply(app::App& app, AppEvent::GuildsLoaded event) {
  app.loading_guilds = false;
  if (!event.result) {
    app.status = app::failure_notice("guilds", event.result.error());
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
    app.status = app::failure_notice("dms", event.result.error());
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
    app.status = app::failure_notice("channels", event.result.error());
    return {};
  }
  app.channels_by_guild.insert_or_assign(event.guild_id, std::move(*event.result));
  app.loaded_guilds.insert(std::move(event.guild_id));
  app.status = "channels loaded";
  return {};
}

namespace {

using Page = std::vector<types::Message>;

// Keeps the `keep` newest messages of the list by id (unsent copies newest of all), in their
// order; of equal ids, the first ones.
template <class List>
void keep_newest(List& list, std::size_t keep) {
  if (list.size() <= keep) return;
  std::vector<app::MessageIdAge> ages;
  ages.reserve(list.size());
  for (const types::Message& message : list) ages.push_back(app::age_of(message));
  std::vector<std::size_t> newest_first(list.size());
  std::iota(newest_first.begin(), newest_first.end(), std::size_t{0});
  std::stable_sort(newest_first.begin(), newest_first.end(), [&](std::size_t a, std::size_t b) { return ages[a] > ages[b]; });
  std::vector<bool> kept(list.size(), false);
  for (std::size_t i = 0; i < keep; ++i) kept[newest_first[i]] = true;
  List out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (kept[i]) out.push_back(std::move(list[i]));
  }
  list = std::move(out);
}

// The page's message that this local copy of an own send became (the same author, carrying the
// copy's nonce), or the copy itself; null when the page holds neither.
const types::Message* held_in_page(const Page& page, const types::Message& local) {
  const auto found = std::find_if(page.begin(), page.end(), [&](const types::Message& m) {
    return m.id == local.id || (m.author.id == local.author.id && m.nonce_str() == local.id);
  });
  return found == page.end() ? nullptr : &*found;
}

// What a latest page leaves of the stored list. The page stands for the channel from its
// oldest message to its newest, so it replaces what is stored in that span, but a page was
// asked for a while ago: what is newer than its newest message came since (live messages, the
// echoes of own sends, copies still sending or failed) and stays behind it. What is older
// stays in front, but only when the page is full and reaches back into what is stored: a short
// page is the whole history, and a full one that does not meet the stored messages leaves a
// gap, which older pages would never fill.
struct Landing {
  types::MessageList list;
  bool kept_failed = false;  // a failed send's copy stayed
};

Landing land_latest_page(app::App& app, Page page, types::MessageList* stored, bool full) {
  Landing out;
  std::optional<app::MessageIdAge> newest, oldest;
  for (const types::Message& message : page) {
    const app::MessageIdAge age = app::age_of(message);
    if (!newest || age > *newest) newest = age;
    if (!oldest || age < *oldest) oldest = age;
  }
  types::MessageList newer;
  if (stored) {
    const bool meets = full && oldest && std::any_of(stored->begin(), stored->end(), [&](const types::Message& m) {
                         return app::age_of(m) == *oldest;
                       });
    for (types::Message& message : *stored) {
      const app::MessageIdAge age = app::age_of(message);
      if (meets && age < *oldest) {
        out.list.push_back(std::move(message));
      } else if (message.is_unsent()) {
        if (const types::Message* posted = held_in_page(page, message)) {
          settle_unsent_copy(app, message, *posted);
        } else {
          out.kept_failed = out.kept_failed || message.failed;
          newer.push_back(std::move(message));
        }
      } else if (!newest || age > *newest) {
        newer.push_back(std::move(message));
      }
      // Otherwise the page speaks for it: it holds the message, or the message is gone.
    }
  }
  for (types::Message& message : page) out.list.push_back(std::move(message));
  for (types::Message& message : newer) out.list.push_back(std::move(message));
  // A page is in the service's order, newest first, so the list's front is not its oldest.
  keep_newest(out.list, kept_messages_cap);
  return out;
}

}  // namespace

FollowUp apply(app::App& app, AppEvent::Messages event) {
  app.loading_messages.erase(event.channel_id);
  if (!event.result) {
    app.status = app::failure_notice("messages", event.result.error());
    // The pane says so too: the notice soon gives way, and a channel never loaded would look empty.
    app.load_failures.insert_or_assign(std::move(event.channel_id), event.result.error().innermost());
    return {};
  }
  app.load_failures.erase(event.channel_id);
  Page& page = *event.result;
  const bool full = page.size() >= event.asked;
  // A server may answer with far more than was asked for; every key of the channel would walk
  // them all.
  keep_newest(page, std::min<std::size_t>(event.asked, kept_messages_cap));
  for (const types::Message& message : page) {
    app.remember_user(message.author);
    app::absorb_pgp_from(app, message);
  }
  Landing landed = land_latest_page(app, std::move(page), app::stored_messages(app, event.channel_id), full);
  app.messages_by_channel.insert_or_assign(event.channel_id, std::move(landed.list));
  app.mark_read(event.channel_id);
  app.oldest_reached.erase(event.channel_id);
  app.loaded_channels.insert(std::move(event.channel_id));
  // A failed send's notice says more than this one, and would be lost under it.
  if (!landed.kept_failed) app.status = "messages loaded";
  app.message_scroll = 0;
  return {};
}

FollowUp apply(app::App& app, AppEvent::OlderMessages event) {
  app.loading_older.erase(event.channel_id);
  if (!event.result) {
    app.status = app::failure_notice("older", event.result.error());
    return {};
  }
  Page& page = *event.result;
  if (page.empty()) {
    app.oldest_reached.insert(event.channel_id);
    app.status = "no older messages";
    return {};
  }
  keep_newest(page, std::min<std::size_t>(event.asked, kept_messages_cap));
  for (const types::Message& message : page) app.remember_user(message.author);
  types::MessageList* stored = app::stored_messages(app, event.channel_id);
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
