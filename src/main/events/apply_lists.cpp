#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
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
    // Not marked loaded, so selecting the server asks again. The pane says so too, as for a
    // channel's messages.
    app.status = app::failure_notice("channels", event.result.error());
    app.channel_list_failures.insert_or_assign(std::move(event.guild_id), event.result.error().innermost());
    return {};
  }
  app.channel_list_failures.erase(event.guild_id);
  app.channels_by_guild.insert_or_assign(event.guild_id, std::move(*event.result));
  app.loaded_guilds.insert(std::move(event.guild_id));
  app.status = "channels loaded";
  return {};
}

namespace {

using Page = std::vector<types::Message>;

// Keeps the `keep` newest messages of the page by id, oldest first.
void keep_newest(Page& page, std::size_t keep) {
  app::sort_by_age(page);
  if (page.size() > keep) page.erase(page.begin(), page.end() - static_cast<std::ptrdiff_t>(keep));
}

// What of a page may be stored under the channel it was asked for: only messages of that
// channel, each once (the newest copy by edit), none that a delete on its way has taken out
// (a refused delete puts its own copy back), and over it what has happened since it was asked.
void tidy_page(const app::App& app, std::string_view channel_id, app::LoadTicket ticket, Page& page) {
  Page kept;
  kept.reserve(page.size());
  std::unordered_map<std::string, std::size_t> place;  // id → index in `kept`
  place.reserve(page.size());
  for (types::Message& message : page) {
    if (message.channel_id != channel_id || app.deleting.contains(message.id)) continue;
    const auto [held, fresh] = place.try_emplace(message.id, kept.size());
    if (fresh) {
      kept.push_back(std::move(message));
    } else if (app::edited_later(message, kept[held->second])) {
      kept[held->second] = std::move(message);
    }
  }
  app.loads.bring_up_to_date(channel_id, ticket, kept);
  page = std::move(kept);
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
// echoes of own sends, copies still sending or failed) and stays behind it, and a stored copy
// whose edit is on its way stays as it is until the edit's answer. What is older stays in
// front, but only when the page is full and reaches back into what is stored: a short page is
// the whole history, and a full one that does not meet the stored messages leaves a gap, which
// older pages would never fill.
struct Landing {
  types::MessageList list;
  bool kept_failed = false;  // a failed send's copy stayed
};

Landing land_latest_page(app::App& app, Page page, types::MessageList* stored, bool full) {
  Landing out;
  // The page comes oldest first (keep_newest).
  std::optional<app::MessageIdAge> oldest, newest;
  if (!page.empty()) {
    oldest = app::age_of(page.front());
    newest = app::age_of(page.back());
  }
  types::MessageList newer;
  std::unordered_map<std::string_view, types::Message*> being_edited;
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
      } else if (message.pending) {
        being_edited.emplace(message.id, &message);
      }
      // Otherwise the page speaks for it: it holds the message, or the message is gone.
    }
  }
  for (types::Message& message : page) {
    const auto edited = being_edited.find(message.id);
    out.list.push_back(std::move(edited == being_edited.end() ? message : *edited->second));
  }
  for (types::Message& message : newer) out.list.push_back(std::move(message));
  app::sort_by_age(out.list);
  app::drop_oldest_past(out.list, kept_messages_cap);
  return out;
}

// A latest page landed or failed, its ticket done with: the channel's spinner stops unless
// another latest page of it is still on its way.
void settle_loading(app::App& app, const std::string& channel_id) {
  if (!app.loads.latest_on_its_way(channel_id)) app.loading_messages.erase(channel_id);
}

}  // namespace

FollowUp apply(app::App& app, AppEvent::Messages event) {
  if (!event.result) {
    app.loads.forget(event.channel_id, event.ticket);
    settle_loading(app, event.channel_id);
    app.status = app::failure_notice("messages", event.result.error());
    // The pane says so too: the notice soon gives way, and a channel never loaded would look empty.
    app.load_failures.insert_or_assign(std::move(event.channel_id), event.result.error().innermost());
    return {};
  }
  Page& page = *event.result;
  const bool full = page.size() >= event.asked;
  tidy_page(app, event.channel_id, event.ticket, page);
  // Asked before a load of the channel that has landed already, the page is older news.
  const bool newest = app.loads.land_latest(event.channel_id, event.ticket);
  settle_loading(app, event.channel_id);
  if (!newest) return {};
  app.load_failures.erase(event.channel_id);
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
    app.loads.forget(event.channel_id, event.ticket);
    app.status = app::failure_notice("older", event.result.error());
    return {};
  }
  Page& page = *event.result;
  if (page.empty()) {
    app.loads.forget(event.channel_id, event.ticket);
    app.oldest_reached.insert(event.channel_id);
    app.status = "no older messages";
    return {};
  }
  tidy_page(app, event.channel_id, event.ticket, page);
  types::MessageList* stored = app::stored_messages(app, event.channel_id);
  // A reload landed meanwhile and let go of what the page was asked in front of: it would stand
  // behind a gap.
  if (!app.loads.land_older(event.channel_id, event.ticket, stored)) return {};
  keep_newest(page, std::min<std::size_t>(event.asked, kept_messages_cap));
  for (const types::Message& message : page) app.remember_user(message.author);
  if (!stored) return {};

  std::unordered_set<std::string_view> stored_ids;
  stored_ids.reserve(stored->size());
  for (const types::Message& message : *stored) stored_ids.insert(message.id);
  std::erase_if(page, [&](const types::Message& m) { return stored_ids.contains(m.id); });
  const std::size_t kept = page.size();
  app::file_messages(*stored, std::move(page));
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
