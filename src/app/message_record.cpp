#include "app/message_record.hpp"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "app/ended_auto_deletes.hpp"
#include "app/held_line.hpp"
#include "app/notice.hpp"
#include "app/stored_messages.hpp"

namespace kestrel::app {
namespace {

using Page = std::vector<types::Message>;

// The service's word: none of the marks of an own request on its way.
void clear_marks(types::Message& message) {
  message.pending = false;
  message.failed = false;
  message.failure.reset();
  message.unconfirmed = false;
}

types::Message confirmed(types::Message message) {
  clear_marks(message);
  return message;
}

// The copy keeps why, so that its row can say so after the notice has given way.
void mark_failed(types::Message& message, std::optional<Error> why) {
  message.pending = false;
  message.failed = true;
  message.failure = std::move(why);
  message.unconfirmed = false;
}

void mark_unconfirmed(types::Message& message) {
  mark_failed(message, std::nullopt);  // nothing failed that could be told: the row says unconfirmed
  message.unconfirmed = true;
}

types::Message* stored_message(App& app, std::string_view channel_id, std::string_view message_id) {
  types::MessageList* list = stored_messages(app, channel_id);
  return list ? find_message(*list, message_id) : nullptr;
}

// ---- Own edits: the copy shows the last text asked for until the service's word settles it.

void settle_edits(App& app, std::string_view message_id);

// A copy of the service's for a message whose own edits are on their way or unconfirmed: kept
// as the newest known when it is, and once no edit is on its way it settles the copy. A copy
// that answers an own edit settles nothing an edit whose answer was lost left open: only a word
// that came after the loss can.
void edit_told(App& app, EditsOnTheirWay& edits, types::Message copy, bool answers_an_edit) {
  if (!edits.newest || !edited_later(*edits.newest, copy)) edits.newest = std::move(copy);
  if (!answers_an_edit) {
    edits.lost_at.reset();
    edits.told_since_sent = true;
  }
  if (edits.asked == 0) settle_edits(app, std::string(edits.newest->id));
}

void settle_edits(App& app, std::string_view message_id) {
  const auto found = app.edits.find(message_id);
  if (found == app.edits.end()) return;
  EditsOnTheirWay& edits = found->second;
  types::Message* held = stored_message(app, edits.channel_id, message_id);
  if (edits.lost_at) {
    // Most likely made, but nobody said so: the text asked for shows, marked, until a word of
    // the service's comes.
    if (held) {
      held->content = edits.text;
      mark_unconfirmed(*held);
    }
    return;
  }
  if (held && edits.refused) {
    held->content = edits.text;
    mark_failed(*held, std::move(edits.refused));
  } else if (held && edits.newest) {
    *held = confirmed(std::move(*edits.newest));
  }
  app.edits.erase(found);
}

// ---- Filing what the service holds.

// Puts the service's copy in the place of the stored one when it is as new (by edit time) or
// newer; an own edit on its way keeps its text over it until settled.
void take_newer(App& app, types::Message& held, types::Message copy, bool answers_an_edit = false) {
  if (const auto edits = app.edits.find(copy.id); edits != app.edits.end()) {
    edit_told(app, edits->second, std::move(copy), answers_an_edit);
    return;
  }
  if (!edited_later(held, copy)) held = confirmed(std::move(copy));
}

// Whether a message that came by another road than a page (live, an own send's answer or echo)
// would stand in front of the channel's stored messages past a gap: it is older than the oldest
// stored, and a latest page has landed, whose oldest may not reach back to it with the messages
// between never told (the live connection behind or closed, or more posts than a page holds).
// The older pages that will bring it file it where it meets what is stored. Before any page, the
// list holds what the live connection and the answers told in their order, and nothing between
// is missing.
bool past_the_front(const App& app, std::string_view channel_id, const types::MessageList& list,
                    const types::Message& message) {
  if (list.empty() || list.front().is_unsent() || !app.loaded_channels.contains(channel_id)) return false;
  return age_of(message) < age_of(list.front());
}

// Files a message the service holds into the channel's list, once whatever road brought it: an
// id stored already takes the newer copy. Nothing for a message gone from the service, nor for
// one past the front. True when it was new to the list.
// Taken by reference: a flood of live messages comes this way, and a message is large to move.
bool file_once(App& app, types::MessageList& list, types::Message&& message) {
  if (app.gone.contains(message.id)) return false;
  if (types::Message* held = find_message(list, message.id)) {
    take_newer(app, *held, std::move(message));
    return false;
  }
  if (past_the_front(app, message.channel_id, list, message)) return false;
  app.loads.record_arrival(message.channel_id, message.id);
  clear_marks(message);
  file_message(list, std::move(message));
  return true;
}

// ---- Own sends.

// A send the service's word settled: a status that still told of it waiting, or of it being
// unconfirmed, would say what no longer holds.
void clear_settled_notice(App& app, bool status_tells_of_it) {
  if (!status_tells_of_it) return;
  release_notice(app);  // no longer a failure to hold the row for
  app.status.clear();
}

void stop_awaiting_echo(App& app, std::string_view nonce) {
  const auto waiting = app.awaiting_echo.find(nonce);
  if (waiting == app.awaiting_echo.end()) return;
  // Checked before the erase: `nonce` may be a view of the very entry that goes.
  const auto held = app.holding_line.find(nonce);
  if (held != app.holding_line.end()) {
    app.holding_line.erase(held);
    // Settled: the line it held has gone on, and the status must not say it still waits.
    clear_settled_notice(app, tells_held_line(app.status));
  }
  app.awaiting_echo.erase(waiting);
  if (app.sending > 0) --app.sending;
}

// The local copy of an own send turned out to be the service's message `posted` (its echo came,
// or a page holds it), before or after the send's answer. When the answer came already (it
// failed, or was lost), nothing else would enter the message into the timed auto-delete or end
// its sending: this does. A selection or a delete question on the copy moves to the message.
void copy_settled(App& app, const types::Message& local, const types::Message& posted) {
  const bool answered = local.failed || app.awaiting_echo.contains(local.id);
  if (local.unconfirmed) clear_settled_notice(app, app.status == unconfirmed_send_notice);
  if (answered && !app.gone.contains(posted.id)) queue_auto_delete(app, posted);
  stop_awaiting_echo(app, local.id);
  if (const auto send = app.sends.find(local.id); send != app.sends.end()) {
    if (answered) app.sends.erase(send);  // no answer is left to come
    else send->second.settled_as = posted.id;
  }
  if (app.selected_message == local.id) app.selected_message = posted.id;
  // A delete asked for while the copy was sending deletes the sent message once confirmed.
  if (app.pending_delete && app.pending_delete->message_id == local.id) app.pending_delete->message_id = posted.id;
}

// Puts the service's message in the place of the local copy `local` of `list`, at its place by
// age; when the list holds it already (a page brought it), or it is gone or past the front, the
// copy leaves instead, settled all the same.
void replace_copy(App& app, types::MessageList& list, types::Message& local, types::Message posted) {
  copy_settled(app, local, posted);
  const std::string nonce = local.id;
  if (app.gone.contains(posted.id) || find_message(list, posted.id) ||
      past_the_front(app, posted.channel_id, list, posted)) {
    std::erase_if(list, [&](const types::Message& m) { return m.id == nonce && m.is_unsent(); });
    if (types::Message* held = find_message(list, posted.id)) take_newer(app, *held, std::move(posted));
    return;
  }
  app.loads.record_arrival(posted.channel_id, posted.id);
  local = confirmed(std::move(posted));
  // Others' messages may have come while it was sending, with ids after the one it got.
  refile(list, local);
}

// Whether the page's message `m` is the one this local copy became: its id, or its nonce by the
// same author; for a send whose answer was lost, also the same text by the same author, since a
// page carries no nonces.
bool became(const types::Message& m, const types::Message& local, bool answer_lost) {
  if (m.id == local.id) return true;
  if (m.author.id != local.author.id) return false;
  if (m.nonce_str() == local.id) return true;
  return answer_lost && !m.nonce_str() && m.content == local.content;
}

// ---- Pages.

// Keeps the `keep` newest messages of the page by id, oldest first.
void keep_newest(Page& page, std::size_t keep) {
  sort_by_age(page);
  if (page.size() > keep) page.erase(page.begin(), page.end() - static_cast<std::ptrdiff_t>(keep));
}

// What of a page may be stored under the channel it was asked for: only messages of that
// channel, each once (the newest copy by edit), none gone from the service or taken out by a
// delete on its way (a refused delete puts its own copy back), and over it what has happened
// since it was asked.
void tidy_page(const App& app, std::string_view channel_id, LoadTicket ticket, Page& page) {
  Page kept;
  kept.reserve(page.size());
  std::unordered_map<std::string, std::size_t> place;  // id → index in `kept`
  place.reserve(page.size());
  for (types::Message& message : page) {
    if (message.channel_id != channel_id || app.deleting.contains(message.id) || app.gone.contains(message.id))
      continue;
    const auto [held, fresh] = place.try_emplace(message.id, kept.size());
    if (fresh) {
      kept.push_back(confirmed(std::move(message)));
    } else if (edited_later(message, kept[held->second])) {
      kept[held->second] = confirmed(std::move(message));
    }
  }
  app.loads.bring_up_to_date(channel_id, ticket, kept);
  page = std::move(kept);
}

// The own edits of a message a page holds: the page's copy is the service's word, settling an
// edit whose answer was lost when the page was asked after that; the copy stays as stored while
// an edit is on its way or unconfirmed.
bool kept_over_page(App& app, types::Message& in_page, LoadTicket ticket) {
  const auto found = app.edits.find(in_page.id);
  if (found == app.edits.end()) return false;
  EditsOnTheirWay& edits = found->second;
  const bool asked_after_loss = edits.lost_at && (ticket == 0 || ticket > *edits.lost_at);
  if (!edits.newest || !edited_later(*edits.newest, in_page)) edits.newest = in_page;
  if (asked_after_loss) edits.lost_at.reset();
  return edits.asked > 0 || edits.lost_at;
}

// Settles the local copies of own sends that the page holds (by id or nonce; by text for a send
// whose answer was lost, the newest such message): their messages are in the page.
void settle_copies_in(App& app, const Page& page, types::MessageList& stored) {
  std::unordered_set<const types::Message*> taken;
  std::unordered_set<const types::Message*> settled;
  for (types::Message& local : stored) {
    if (!local.is_unsent()) continue;
    const bool lost = app.awaiting_echo.contains(local.id) || local.unconfirmed;
    const types::Message* match = nullptr;
    for (const types::Message& m : page) {
      if (taken.contains(&m) || !became(m, local, lost)) continue;
      if (!match || age_of(*match) < age_of(m)) match = &m;
    }
    if (!match) continue;
    taken.insert(match);
    copy_settled(app, local, *match);
    settled.insert(&local);
  }
  if (settled.empty()) return;
  std::erase_if(stored, [&](const types::Message& m) { return settled.contains(&m); });
}

// Whether a stored message the page lacks arrived after the page was asked, within what the page
// could have held: one older than a full page's oldest would stand behind a gap.
bool arrived_within(const App& app, std::string_view channel_id, LoadTicket ticket, const types::Message& message,
                    bool full, const std::optional<MessageIdAge>& oldest) {
  if (full && oldest && age_of(message) < *oldest) return false;
  return app.loads.arrived_since(channel_id, ticket, message.id);
}

}  // namespace

void queue_auto_delete(App& app, const types::Message& sent) {
  reopen_auto_deletes(app, sent.channel_id);
  if (app.settings.opsec_auto_delete)
    app.opsec_queue.push_back({sent.channel_id, sent.id, std::chrono::system_clock::now()});
}

bool service_created(App& app, types::Message message) {
  types::MessageList& list = app.messages_by_channel[message.channel_id];
  // The local copy of an own send carries the nonce as its id; the echo replaces it. Only the
  // echo of that send may: the same author, and a copy still waiting.
  if (const auto nonce = message.nonce_str()) {
    types::Message* local = find_unsent_copy(list, *nonce);
    if (local && local->author.id == message.author.id) {
      replace_copy(app, list, *local, std::move(message));
      return false;
    }
  }
  // Not new when the send's answer came first, or this is a repeat.
  if (!file_once(app, list, std::move(message))) return false;
  drop_oldest_past(list, kept_messages_cap);
  return true;
}

void service_copy(App& app, types::Message message) {
  app.loads.record_edit(message);
  types::Message* held = stored_message(app, message.channel_id, message.id);
  if (held) return take_newer(app, *held, std::move(message));
  // Not stored: an update never adds a message, but an own edit on its way keeps the word.
  if (const auto edits = app.edits.find(message.id); edits != app.edits.end())
    edit_told(app, edits->second, std::move(message), false);
}

void service_gone(App& app, std::string_view channel_id, std::string_view message_id) {
  app.gone.add(message_id);
  if (auto entry = app.deleting.find(message_id); entry != app.deleting.end()) app.deleting.erase(entry);
  if (auto failed = app.failed_auto_deletes.find(message_id); failed != app.failed_auto_deletes.end())
    app.failed_auto_deletes.erase(failed);
  if (auto edits = app.edits.find(message_id); edits != app.edits.end()) app.edits.erase(edits);
  if (auto* list = stored_messages(app, channel_id)) {
    std::erase_if(*list, [&](const types::Message& m) { return m.id == message_id && !m.is_unsent(); });
  }
}

LatestLanding land_latest_page(App& app, std::string_view channel_id, Page page, std::uint32_t asked,
                               LoadTicket ticket) {
  const bool full = page.size() >= asked;
  tidy_page(app, channel_id, ticket, page);
  // Asked before a load of the channel that has landed already, the page is older news.
  if (!app.loads.newer_than_landed(channel_id, ticket)) {
    app.loads.land_latest(channel_id, ticket);
    return {};
  }
  // A server may answer with far more than was asked for; every key of the channel would walk
  // them all.
  keep_newest(page, std::min<std::size_t>(asked, kept_messages_cap));
  // Answered before a page asked earlier that went further, it was made before that one and
  // would land in front of a gap.
  if (full && !page.empty() && app.loads.page_since_went_further(channel_id, ticket, age_of(page.back()))) {
    app.loads.land_latest(channel_id, ticket);
    return {};
  }

  // The page stands for the channel from its oldest message to its newest as it was when asked.
  // What is older stays in front, but only when the page is full and reaches back into what is
  // stored: a short page is the whole history, and a full one that does not meet the stored
  // messages leaves a gap, which older pages would never fill. Of the rest only what the page
  // could not know stays: what arrived since it was asked, and the copies of own sends still
  // waiting; a stored copy whose edit is on its way stays as it is until the service's word.
  LatestLanding out{true, false};
  types::MessageList landed;
  types::MessageList* stored = stored_messages(app, channel_id);
  std::optional<MessageIdAge> oldest, newest;
  if (!page.empty()) {
    oldest = age_of(page.front());
    newest = age_of(page.back());
  }
  TextSet in_page;
  for (const types::Message& m : page) in_page.insert(m.id);
  std::unordered_map<std::string_view, types::Message*> kept_copies;
  types::MessageList newer;
  if (stored) {
    settle_copies_in(app, page, *stored);
    const bool meets = full && oldest && std::any_of(stored->begin(), stored->end(), [&](const types::Message& m) {
                         return age_of(m) == *oldest;
                       });
    for (types::Message& message : *stored) {
      const MessageIdAge age = age_of(message);
      if (message.is_unsent()) {
        out.kept_failed = out.kept_failed || message.failed;
        newer.push_back(std::move(message));
      } else if (in_page.contains(message.id)) {
        kept_copies.emplace(message.id, &message);
      } else if (meets && age < *oldest) {
        landed.push_back(std::move(message));
      } else if (ticket == 0 ? (!newest || age > *newest) : arrived_within(app, channel_id, ticket, message, full, oldest)) {
        newer.push_back(std::move(message));
      }
      // Otherwise the page speaks for it: the message is gone.
    }
  }
  for (types::Message& message : page) {
    const auto kept = kept_copies.find(message.id);
    const bool keep = kept != kept_copies.end() && kept_over_page(app, message, ticket);
    landed.push_back(std::move(keep ? *kept->second : message));
  }
  for (types::Message& message : newer) landed.push_back(std::move(message));
  sort_by_age(landed);
  drop_oldest_past(landed, kept_messages_cap);
  app.messages_by_channel.insert_or_assign(std::string(channel_id), std::move(landed));
  app.loaded_channels.insert(std::string(channel_id));
  app.loads.land_latest(channel_id, ticket);
  // Pages still on their way, asked before this one landed, may not know its messages.
  for (const std::string& id : in_page) app.loads.record_arrival(channel_id, id, true);
  // Edits settled by the page's word show it now.
  for (const std::string& id : in_page) {
    if (const auto edits = app.edits.find(id); edits != app.edits.end() && edits->second.asked == 0)
      settle_edits(app, id);
  }
  return out;
}

std::optional<std::size_t> land_older_page(App& app, std::string_view channel_id, Page page, std::uint32_t asked,
                                           LoadTicket ticket) {
  tidy_page(app, channel_id, ticket, page);
  types::MessageList* stored = stored_messages(app, channel_id);
  // It would stand in front of a gap: what it was asked before is no longer stored.
  if (!app.loads.land_older(channel_id, ticket, stored)) return std::nullopt;
  if (!stored) return std::nullopt;  // nothing to stand in front of
  keep_newest(page, std::min<std::size_t>(asked, kept_messages_cap));
  settle_copies_in(app, page, *stored);
  Page fresh;
  for (types::Message& message : page) {
    if (types::Message* held = find_message(*stored, message.id)) {
      take_newer(app, *held, std::move(message));
    } else {
      fresh.push_back(std::move(message));
    }
  }
  const std::size_t kept = fresh.size();
  file_messages(*stored, std::move(fresh));
  return kept;
}

void load_failed(App& app, std::string_view channel_id, LoadTicket ticket) { app.loads.forget(channel_id, ticket); }

void send_started(App& app, std::string_view channel_id, std::string_view nonce,
                  std::optional<types::Message> local) {
  ++app.sending;
  app.sends.insert_or_assign(std::string(nonce), SendOnItsWay{std::string(channel_id), std::nullopt});
  if (local) app.messages_by_channel[std::string(channel_id)].push_back(std::move(*local));
}

void send_answered(App& app, std::string_view channel_id, std::string_view nonce, types::Message posted) {
  if (app.sending > 0) --app.sending;
  std::optional<SendOnItsWay> send;
  if (const auto found = app.sends.find(nonce); found != app.sends.end()) {
    send = std::move(found->second);
    app.sends.erase(found);
  }
  if (!app.gone.contains(posted.id)) queue_auto_delete(app, posted);
  types::MessageList& list = app.messages_by_channel[std::string(channel_id)];
  if (types::Message* local = find_unsent_copy(list, nonce)) return replace_copy(app, list, *local, std::move(posted));
  if (send && send->settled_as) {
    // Its echo or a page came first: the message is filed already, or has left since (deleted,
    // or let go by a reload), and is not filed again.
    if (types::Message* held = find_message(list, posted.id)) take_newer(app, *held, std::move(posted));
    return;
  }
  file_once(app, list, std::move(posted));
}

void send_failed(App& app, std::string_view channel_id, std::string_view nonce, const Error& why) {
  if (app.sending > 0) --app.sending;
  app.sends.erase(std::string(nonce));
  if (auto* list = stored_messages(app, channel_id)) {
    if (auto* local = find_unsent_copy(*list, nonce)) mark_failed(*local, why);
  }
}

void send_answer_lost(App& app, std::string_view channel_id, std::string_view nonce) {
  const auto send = app.sends.find(nonce);
  const std::optional<std::string> settled_as = send != app.sends.end() ? send->second.settled_as : std::nullopt;
  auto* list = stored_messages(app, channel_id);
  auto* local = list ? find_unsent_copy(*list, nonce) : nullptr;
  if (local && local->pending) {
    // Still counted as sending until the echo, or a page, settles it.
    app.awaiting_echo.insert(std::string(nonce));
    return;
  }
  if (send != app.sends.end()) app.sends.erase(send);
  if (app.sending > 0) --app.sending;
  // The echo came first and took the copy's place: its message is the one posted, and goes
  // into the timed auto-delete as an answered send's would.
  if (!list || (settled_as && app.gone.contains(*settled_as))) return;
  const auto echoed = std::find_if(list->begin(), list->end(), [&](const types::Message& m) {
    return settled_as ? m.id == *settled_as
                      : !m.is_unsent() && (!app.me || app.is_me(m.author.id)) && m.nonce_str() == nonce;
  });
  if (echoed != list->end()) queue_auto_delete(app, *echoed);
}

bool send_echo_overdue(App& app, std::string_view channel_id, std::string_view nonce) {
  if (!app.awaiting_echo.contains(nonce)) return false;  // settled meanwhile
  stop_awaiting_echo(app, nonce);
  auto* list = stored_messages(app, channel_id);
  if (auto* local = list ? find_unsent_copy(*list, nonce) : nullptr) mark_unconfirmed(*local);
  return true;
}

void drop_unsent(App& app, std::string_view channel_id, std::string_view nonce) {
  app.sends.erase(std::string(nonce));
  if (auto* list = stored_messages(app, channel_id)) {
    std::erase_if(*list, [&](const types::Message& m) { return m.id == nonce && m.is_unsent(); });
  }
}

void edit_started(App& app, std::string_view channel_id, std::string_view message_id, std::string_view text) {
  EditsOnTheirWay& edits = app.edits[std::string(message_id)];
  edits.channel_id = std::string(channel_id);
  ++edits.asked;
  edits.text = std::string(text);
  edits.refused.reset();
  edits.lost_at.reset();  // this edit's answer will tell
  edits.told_since_sent = false;
  if (types::Message* held = stored_message(app, channel_id, message_id)) {
    held->content = std::string(text);
    held->pending = true;
    held->failed = false;
    held->unconfirmed = false;
    held->failure.reset();
  }
}

namespace {

// One own edit's answer came: once none is on its way, the copy settles.
EditsOnTheirWay* edit_answer_came(App& app, std::string_view message_id) {
  const auto found = app.edits.find(message_id);
  if (found == app.edits.end()) return nullptr;
  if (found->second.asked > 0) --found->second.asked;
  return &found->second;
}

}  // namespace

void edit_answered(App& app, types::Message copy) {
  app.loads.record_edit(copy);
  EditsOnTheirWay* edits = edit_answer_came(app, copy.id);
  if (!edits) {
    if (types::Message* held = stored_message(app, copy.channel_id, copy.id)) take_newer(app, *held, std::move(copy));
    return;
  }
  edits->refused.reset();
  edit_told(app, *edits, std::move(copy), true);
}

void edit_failed(App& app, std::string_view channel_id, std::string_view message_id, const Error& why) {
  EditsOnTheirWay* edits = edit_answer_came(app, message_id);
  if (!edits) {
    if (types::Message* held = stored_message(app, channel_id, message_id)) mark_failed(*held, why);
    return;
  }
  edits->refused = why;
  if (edits->asked == 0) settle_edits(app, message_id);
}

void edit_answer_lost(App& app, std::string_view, std::string_view message_id) {
  EditsOnTheirWay* edits = edit_answer_came(app, message_id);
  if (!edits) return;
  // Its echo may have come already.
  if (!edits->told_since_sent) edits->lost_at = app.loads.now();
  if (edits->asked == 0) settle_edits(app, message_id);
}

void delete_started(App& app, std::string_view channel_id, std::string_view message_id) {
  const auto list = app.messages_by_channel.find(channel_id);
  if (list == app.messages_by_channel.end()) return;
  types::MessageList& messages = list->second;
  const auto is_it = [&](const types::Message& m) { return m.id == message_id; };
  const auto first = std::find_if(messages.begin(), messages.end(), is_it);
  if (first == messages.end()) return;

  DeletingMessage kept;
  kept.channel_id = std::string(channel_id);
  kept.index = static_cast<std::size_t>(first - messages.begin());
  const auto last = std::find_if(messages.rbegin(), messages.rend(), is_it).base();
  if (last != messages.end()) kept.next_id = last->id;
  for (auto it = first; it != messages.end(); ++it) {
    if (is_it(*it)) kept.copies.push_back(*it);
  }
  std::erase_if(messages, is_it);
  app.deleting.try_emplace(std::string(message_id), std::move(kept));
}

void delete_refused(App& app, std::string_view message_id) {
  const auto entry = app.deleting.find(message_id);
  if (entry == app.deleting.end()) return;
  DeletingMessage kept = std::move(entry->second);
  app.deleting.erase(entry);
  if (app.gone.contains(message_id)) return;

  const auto list = app.messages_by_channel.find(kept.channel_id);
  if (list == app.messages_by_channel.end()) return;
  types::MessageList& messages = list->second;
  const auto has_id = [](std::string_view id) { return [id](const types::Message& m) { return m.id == id; }; };
  if (std::any_of(messages.begin(), messages.end(), has_id(message_id))) return;
  // A latest page that landed meanwhile may have left it in front of a gap: older pages bring it.
  if (kept.copies.empty() || past_the_front(app, kept.channel_id, messages, kept.copies.front())) return;

  auto at = messages.begin() + static_cast<std::ptrdiff_t>(std::min(kept.index, messages.size()));
  if (kept.next_id) {
    if (auto next = std::find_if(messages.begin(), messages.end(), has_id(*kept.next_id)); next != messages.end())
      at = next;
  }
  messages.insert(at, std::make_move_iterator(kept.copies.begin()), std::make_move_iterator(kept.copies.end()));
}

}  // namespace kestrel::app
