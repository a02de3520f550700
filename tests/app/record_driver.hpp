#pragma once

// Random interleavings of every road by which the service's word reaches an account's stored
// messages, against a small model of the service: other clients post, edit and delete; own
// sends, edits and deletes (the person's, the timed auto-delete's, the purge's) go out, are made
// in any order, and are answered in any order, late, with their answer lost or past the limit,
// or 404 for what is gone; pages are made when the service gets to them and land in any order;
// the live connection keeps its order and may close. Once every answer has landed (and, with
// the live connection closed, one more reload), the channel must hold exactly what the service
// holds from its oldest stored message on: the same ids in the same order with the same texts.
// Shared by the randomised test and the fuzz target.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "app/message_record.hpp"

namespace kestrel::app::testing {

class RecordDriver {
 public:
  // `pick(n)` chooses one of n ways (0 to n - 1); it drives every choice.
  explicit RecordDriver(std::function<unsigned(unsigned)> pick) : pick_(std::move(pick)) {
    app_.me = author("me");
    for (int i = 0; i < 12; ++i) post_by_other();
    std::vector<types::Message> page = latest_page(message_page);
    gateway_.clear();
    app::land_latest_page(app_, "c", std::move(page), message_page, app_.loads.ask_latest("c"));
  }

  // One thing happens.
  void step() {
    switch (pick_(12)) {
      case 0: post_by_other(); break;
      case 1: if (auto id = some_held(); id && held_[*id].author != "me") edit_by_other(*id); break;
      case 2:
        // With the live connection closed, the newest one, which only a reload can tell of.
        if (!gateway_open_ && !held_.empty() && pick_(2) == 0) delete_by_other(held_.rbegin()->first);
        else if (auto id = some_held()) delete_by_other(*id);
        break;
      case 3: send(); break;
      case 4: if (auto id = some_own_stored()) edit(*id); break;
      case 5: if (auto id = some_own_stored()) own_delete(*id); break;
      case 6: reload(); break;
      case 7: older(); break;
      case 8: case 9: serve(); break;
      case 10: answer(); break;
      case 11: live(); break;
    }
    if (pick_(200) == 0) gateway_open_ = false;
    if (pick_(400) == 0) flood();
    // A busy spell: more than a page of others' posts at once, so that a page or an answer still
    // on its way meets a channel that has moved on by more than it can see.
    if (pick_(40) == 0) burst(message_page + 10);
  }

  // Everything on its way arrives, in some order; a closed live connection leaves a reload.
  void finish() {
    while (!to_service_.empty() || !answers_.empty() || !gateway_.empty()) {
      const unsigned way = pick_(3);
      if (way == 0 && !to_service_.empty()) serve();
      else if (way == 1 && !answers_.empty()) answer();
      else if (!gateway_.empty()) live();
      else if (!to_service_.empty()) serve();
      else answer();
    }
    for (; !overdue_.empty(); overdue_.pop_front()) send_echo_overdue(app_, "c", overdue_.front());
    if (!gateway_open_ || dropped_live_) {
      trace_.push_back("live closed; final reload");
      if (held_.size() >= message_page) final_from_ = std::next(held_.rbegin(), message_page - 1)->first;
      reload();
      while (!to_service_.empty() || !answers_.empty()) {
        if (!to_service_.empty()) serve();
        else answer();
      }
    }
  }

  // Empty when the channel holds what the service holds; otherwise how they differ.
  std::string mismatch() const {
    const auto found = app_.messages_by_channel.find("c");
    std::vector<std::string> got, want;
    if (found != app_.messages_by_channel.end()) {
      for (const types::Message& m : found->second) {
        // A send whose answer was lost and whose message is gone before any word of it came
        // can only say it is unconfirmed.
        if (m.is_unsent() && m.unconfirmed && !nonce_held_from(m.id, verified_from())) continue;
        got.push_back(fmt::format("{}:{}{}", m.id, m.content, m.pending || m.failed ? "*" : ""));
      }
    }
    // From the oldest stored message on (older ones need not be loaded).
    std::uint64_t from = 0;
    if (found != app_.messages_by_channel.end() && !found->second.empty()) {
      from = UINT64_MAX;
      for (const types::Message& m : found->second) from = std::min(from, numeric(m.id));
    }
    if (from == UINT64_MAX) from = 0;
    const auto id_of = [](const std::string& g) { return numeric(g.substr(0, g.find(':'))); };
    // With the live connection closed, only the final reload's span is known for sure: in front
    // of it, an edit or a delete by others may never have been told. But no message the service
    // holds may be missing there between stored ones: that is a gap no page will fill.
    std::vector<std::uint64_t> missing;
    for (auto it = held_.lower_bound(from); it != held_.end() && it->first < verified_from(); ++it) {
      if (std::none_of(got.begin(), got.end(), [&](const std::string& g) { return id_of(g) == it->first; }))
        missing.push_back(it->first);
    }
    from = std::max(from, verified_from());
    got.erase(std::remove_if(got.begin(), got.end(), [&](const std::string& g) { return id_of(g) < from; }), got.end());
    for (const auto& [id, m] : held_) {
      if (id >= from) want.push_back(fmt::format("{}:{}", id, m.content));
    }
    if (got == want && missing.empty()) return {};
    return fmt::format("missing in front of the final reload [{}]\nstored  [{}]\nservice [{}]", fmt::join(missing, " "),
                       fmt::join(got, " "), fmt::join(want, " "));
  }

  const App& app() const { return app_; }
  // What happened, one line an event, for a failing seed.
  const std::vector<std::string>& trace() const { return trace_; }

 private:
  static constexpr std::uint32_t message_page = 50;

  struct Held {
    std::string author;
    std::string content;
    std::string nonce;
    std::uint64_t edited = 0;  // 0: never
  };
  // Requests the service has not got to yet.
  struct Send { std::string nonce, text; };
  struct Edit { std::uint64_t id; std::string text; };
  struct Delete { std::uint64_t id; int road; };  // 0 the person's, 1 the timed auto-delete's, 2 the purge's
  struct Latest { LoadTicket ticket; };
  struct Older { LoadTicket ticket; std::uint64_t before; };
  using Request = std::variant<Send, Edit, Delete, Latest, Older>;
  // Answers on their way back; `lost`: cut after it went out, or past the time limit.
  struct Sent { std::string nonce; types::Message message; bool lost; };
  struct Edited { std::uint64_t id; std::optional<types::Message> copy; bool lost; };
  struct Deleted { std::uint64_t id; int road; bool gone; };
  struct Paged { bool latest; LoadTicket ticket; std::vector<types::Message> page; };
  using Answer = std::variant<Sent, Edited, Deleted, Paged>;
  // The live connection's events.
  struct Created { types::Message message; };
  struct Updated { types::Message message; };
  struct Removed { std::uint64_t id; };
  using Live = std::variant<Created, Updated, Removed>;

  static types::User author(std::string id) {
    types::User user;
    user.id = id;
    user.username = id;
    return user;
  }
  static std::uint64_t numeric(const std::string& id) {
    std::uint64_t n = 0;
    for (char c : id) {
      if (c < '0' || c > '9') return UINT64_MAX;  // a copy still sending: newest of all
      n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return n;
  }
  bool nonce_held_from(const std::string& nonce, std::uint64_t from) const {
    return std::any_of(held_.begin(), held_.end(),
                       [&](const auto& h) { return h.first >= from && h.second.nonce == nonce; });
  }
  std::uint64_t verified_from() const { return final_from_; }
  static std::string stamp(std::uint64_t at) { return fmt::format("2024-01-01T00:00:00.{:09}+00:00", at); }

  types::Message copy_of(std::uint64_t id) const {
    const Held& h = held_.at(id);
    types::Message m;
    m.id = std::to_string(id);
    m.channel_id = "c";
    m.author = author(h.author);
    m.content = h.content;
    m.timestamp = stamp(id);
    if (h.edited) m.edited_timestamp = stamp(h.edited);
    if (!h.nonce.empty()) m.nonce = types::Nonce::string(h.nonce);
    return m;
  }
  void tell(Live event) {
    if (gateway_open_) gateway_.push_back(std::move(event));
    else dropped_live_ = true;
  }

  std::optional<std::uint64_t> some_held() {
    if (held_.empty()) return std::nullopt;
    auto it = held_.begin();
    std::advance(it, pick_(static_cast<unsigned>(std::min<std::size_t>(held_.size(), 200))));
    return it->first;
  }
  std::optional<std::uint64_t> some_own_stored() {
    const auto found = app_.messages_by_channel.find("c");
    if (found == app_.messages_by_channel.end()) return std::nullopt;
    std::vector<std::uint64_t> own;
    for (const types::Message& m : found->second) {
      // Not one whose send's answer was lost before any word of it came: the copy could then
      // be told apart from it by nothing but its text.
      const auto nonce = held_.contains(numeric(m.id)) ? held_.at(numeric(m.id)).nonce : std::string();
      if (!nonce.empty() && app_.sends.contains(nonce)) continue;
      if (m.author.id == "me" && !m.is_unsent()) own.push_back(numeric(m.id));
    }
    if (own.empty()) return std::nullopt;
    return own[pick_(static_cast<unsigned>(own.size()))];
  }

  // Other clients.
  void post_by_other() {
    const std::uint64_t id = next_id_++;
    held_[id] = Held{"ann", fmt::format("a{}", id), "", 0};
    tell(Created{copy_of(id)});
  }
  // Past the 500 kept: the oldest stored messages are pushed out.
  void flood() { burst(505); }
  void burst(int posts) {
    trace_.push_back(fmt::format("{} posts by others", posts));
    for (int i = 0; i < posts; ++i) post_by_other();
  }
  void edit_by_other(std::uint64_t id) {
    Held& h = held_[id];
    h.content = fmt::format("e{}", clock_);
    h.edited = ++clock_;
    tell(Updated{copy_of(id)});
  }
  void delete_by_other(std::uint64_t id) {
    held_.erase(id);
    tell(Removed{id});
  }

  // Own requests: the arm's change now, the request to the service.
  void send() {
    const std::string nonce = fmt::format("n{}", next_nonce_++);
    const std::string text = fmt::format("s{}", nonce);
    types::Message local;
    local.id = nonce;
    local.channel_id = "c";
    local.author = *app_.me;
    local.content = text;
    local.timestamp = stamp(0);
    local.nonce = types::Nonce::string(nonce);
    local.pending = true;
    send_started(app_, "c", nonce, std::move(local));
    trace_.push_back("send " + nonce);
    to_service_.push_back(Send{nonce, text});
  }
  void edit(std::uint64_t id) {
    const std::string text = fmt::format("m{}", next_nonce_++);
    edit_started(app_, "c", std::to_string(id), text);
    trace_.push_back(fmt::format("edit {} {}", id, text));
    to_service_.push_back(Edit{id, text});
  }
  void own_delete(std::uint64_t id) {
    const std::string message_id = std::to_string(id);
    if (app_.deleting.contains(message_id)) return;  // the keys ask once
    delete_started(app_, "c", message_id);
    trace_.push_back("delete " + message_id);
    to_service_.push_back(Delete{id, static_cast<int>(pick_(3))});
  }
  void reload() {
    to_service_.push_back(Latest{app_.loads.ask_latest("c")});
    trace_.push_back("ask latest");
  }
  void older() {
    const auto found = app_.messages_by_channel.find("c");
    if (found == app_.messages_by_channel.end() || found->second.empty()) return;
    const std::string& oldest = found->second.front().id;
    if (numeric(oldest) == UINT64_MAX) return;
    to_service_.push_back(Older{app_.loads.ask_older("c", oldest), numeric(oldest)});
  }

  std::vector<types::Message> latest_page(std::size_t n) const {
    std::vector<types::Message> page;
    for (auto it = held_.rbegin(); it != held_.rend() && page.size() < n; ++it) {
      types::Message m = copy_of(it->first);
      m.nonce.reset();  // pages carry no nonces
      page.push_back(std::move(m));
    }
    return page;
  }

  // The service gets to one request.
  void serve() {
    if (to_service_.empty()) return;
    const std::size_t at = pick_(static_cast<unsigned>(to_service_.size()));
    Request request = std::move(to_service_[at]);
    to_service_.erase(to_service_.begin() + static_cast<std::ptrdiff_t>(at));
    const bool lost = pick_(4) == 0;
    std::visit(
        [&](auto& r) {
          using R = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<R, Send>) {
            const std::uint64_t id = next_id_++;
            held_[id] = Held{"me", r.text, r.nonce, 0};
            tell(Created{copy_of(id)});
            answers_.push_back(Sent{r.nonce, copy_of(id), lost});
          } else if constexpr (std::is_same_v<R, Edit>) {
            if (!held_.contains(r.id)) {
              answers_.push_back(Edited{r.id, std::nullopt, false});  // 404: refused, nothing to show
              return;
            }
            Held& h = held_[r.id];
            h.content = r.text;
            h.edited = ++clock_;
            tell(Updated{copy_of(r.id)});
            answers_.push_back(Edited{r.id, copy_of(r.id), lost});
          } else if constexpr (std::is_same_v<R, Delete>) {
            const bool was = held_.erase(r.id) > 0;
            // Some servers tell nothing of a delete they were asked for.
            if (was && pick_(2) == 0) tell(Removed{r.id});
            answers_.push_back(Deleted{r.id, r.road, true});  // deleted, or 404: gone either way
          } else if constexpr (std::is_same_v<R, Latest>) {
            answers_.push_back(Paged{true, r.ticket, latest_page(message_page)});
          } else {
            std::vector<types::Message> page;
            for (auto it = held_.rbegin(); it != held_.rend() && page.size() < message_page; ++it) {
              if (it->first >= r.before) continue;
              types::Message m = copy_of(it->first);
              m.nonce.reset();
              page.push_back(std::move(m));
            }
            answers_.push_back(Paged{false, r.ticket, std::move(page)});
          }
        },
        request);
  }

  // One answer lands.
  void answer() {
    if (answers_.empty()) return;
    const std::size_t at = pick_(static_cast<unsigned>(answers_.size()));
    Answer a = std::move(answers_[at]);
    answers_.erase(answers_.begin() + static_cast<std::ptrdiff_t>(at));
    std::visit(
        [&](auto& r) {
          using R = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<R, Sent>) {
            trace_.push_back(fmt::format("answer send {} -> {}{}", r.nonce, r.message.id, r.lost ? " lost" : ""));
            if (r.lost) {
              send_answer_lost(app_, "c", r.nonce);
              overdue_.push_back(r.nonce);
            } else {
              send_answered(app_, "c", r.nonce, std::move(r.message));
            }
          } else if constexpr (std::is_same_v<R, Edited>) {
            const std::string id = std::to_string(r.id);
            trace_.push_back(fmt::format("answer edit {} {}", id, !r.copy ? "404" : r.lost ? "lost" : r.copy->content));
            if (!r.copy) edit_failed(app_, "c", id, Error("Unknown Message"));
            else if (r.lost) edit_answer_lost(app_, "c", id);
            else edit_answered(app_, std::move(*r.copy));
          } else if constexpr (std::is_same_v<R, Deleted>) {
            trace_.push_back(fmt::format("answer delete {}", r.id));
            service_gone(app_, "c", std::to_string(r.id));
          } else if (r.latest) {
            trace_.push_back(fmt::format("latest page {} ({} .. {})", r.ticket, r.page.empty() ? "" : r.page.back().id,
                                         r.page.empty() ? "" : r.page.front().id));
            land_latest_page(app_, "c", std::move(r.page), message_page, r.ticket);
          } else if (r.page.empty()) {
            load_failed(app_, "c", r.ticket);
          } else {
            trace_.push_back(fmt::format("older page {} ({} .. {})", r.ticket, r.page.back().id, r.page.front().id));
            land_older_page(app_, "c", std::move(r.page), message_page, r.ticket);
          }
        },
        a);
    // A while after a lost answer, a send still waiting for its echo is told unconfirmed.
    if (!overdue_.empty() && pick_(3) == 0) {
      trace_.push_back("overdue " + overdue_.front());
      send_echo_overdue(app_, "c", overdue_.front());
      overdue_.pop_front();
    }
  }

  // The live connection's next event, or all that wait: events come in bursts, so that a
  // flood lands whole while a page or an answer is still on its way.
  void live() {
    const bool all = pick_(4) == 0;
    do live_one();
    while (all && !gateway_.empty());
  }
  void live_one() {
    if (gateway_.empty()) return;
    Live event = std::move(gateway_.front());
    gateway_.pop_front();
    std::visit(
        [&](auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, Created>) trace_.push_back("live create " + e.message.id + " " + e.message.content);
          else if constexpr (std::is_same_v<E, Updated>) trace_.push_back("live update " + e.message.id + " " + e.message.content);
          else trace_.push_back("live delete " + std::to_string(e.id));
          if constexpr (std::is_same_v<E, Created>) service_created(app_, std::move(e.message));
          else if constexpr (std::is_same_v<E, Updated>) service_copy(app_, std::move(e.message));
          else service_gone(app_, "c", std::to_string(e.id));
        },
        event);
  }

  std::function<unsigned(unsigned)> pick_;
  App app_;
  std::map<std::uint64_t, Held> held_;
  std::uint64_t next_id_ = 1000;
  std::uint64_t clock_ = 1;
  int next_nonce_ = 1;
  bool gateway_open_ = true;
  bool dropped_live_ = false;
  std::uint64_t final_from_ = 0;  // the oldest message of the final reload, once made
  std::vector<Request> to_service_;
  std::vector<Answer> answers_;
  std::deque<Live> gateway_;
  std::deque<std::string> overdue_;
  std::vector<std::string> trace_;
};

}  // namespace kestrel::app::testing
