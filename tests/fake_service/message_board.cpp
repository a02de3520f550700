/*
 * Runs an in-memory message board for tests, answering REST routes laid on a FakeService and
 * pushing gateway-style event frames to an Echo callback. Every route handler captures the shared
 * State, and one mutex guards that State's channel lists, ids and counters. Each change and its
 * frame are made in one locked block, and the frame is echoed only after the lock is released.
 * Options add failures and delays: rate limits, an unready search index, failed or refused
 * deletes, refused or cut sends, and slow pages, sends and edits. add_channel lays a channel's
 * routes down, so it must run before requests for that channel arrive.
 */
#include "fake_service/message_board.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <optional>

#include <boost/json.hpp>
#include <fmt/format.h>

#include "fake_service/image_files.hpp"

namespace kestrel::fake {
namespace json = boost::json;

namespace {

// Message ids count up from here across the whole board, and a message's time is its id minus
// this, in seconds, so id 1065 reads 00:01:05.
constexpr std::uint64_t first_id = 1000;
constexpr const char* api = "/api/v10";

// The value of `name` in the target's query, if present.
std::optional<std::string> query_value(const std::string& target, const std::string& name) {
  // Pairs are split at '&' from just after '?', and the first pair starting with "name=" wins, so
  // "?limit=5&limit=9" gives "5". A bare "limit" with no '=' never matches, and the last pass,
  // with at equal to the size, tests an empty pair.
  const auto query = target.find('?');
  if (query == std::string::npos) return std::nullopt;
  std::size_t at = query + 1;
  while (at <= target.size()) {
    const auto end = std::min(target.find('&', at), target.size());
    const auto pair = target.substr(at, end - at);
    if (pair.starts_with(name + "=")) return pair.substr(name.size() + 1);
    at = end + 1;
  }
  return std::nullopt;
}

// A decimal number of the target, or `fallback` when absent or not one.
std::uint64_t number_or(const std::optional<std::string>& text, std::uint64_t fallback) {
  if (!text) return fallback;
  std::uint64_t value = 0;
  // Only a whole unsigned decimal is taken: "12x", "-1" and an empty text all give the fallback,
  // because from_chars must succeed and consume every character.
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  return error == std::errc() && end == text->data() + text->size() ? value : fallback;
}

Reply json_reply(unsigned status, const json::value& value) { return Reply::json(status, json::serialize(value)); }

// The attachments listing `pictures`, each served at "/files/<filename>" from now on; `count`
// numbers them across the board, so that no two pictures look alike.
json::array serve_pictures(FakeService& service, std::uint64_t& count, const std::vector<MessageBoard::Picture>& pictures) {
  json::array attachments;
  for (const auto& picture : pictures) {
    const auto target = "/files/" + picture.filename;
    // The picture is drawn from count before the increment, and its id is count after it, so the
    // first picture is drawn from 0 and gets id "1".
    auto bytes = png_picture(picture.width, picture.height, static_cast<unsigned>(count++));
    attachments.push_back(json::object{{"id", std::to_string(count)},
                                       {"filename", picture.filename},
                                       {"url", service.origin() + target},
                                       {"content_type", "image/png"},
                                       {"width", picture.width},
                                       {"height", picture.height},
                                       {"size", bytes.size()}});
    // The size was read above because the bytes are moved into the service here.
    serve_file(service, target, std::move(bytes));
  }
  return attachments;
}

// Gives a 404 whose message reads "Unknown <what>", such as "Unknown Message" with code 10008 for
// edits and deletes.
Reply not_found(const char* what, int code) {
  return json_reply(404, json::object{{"message", fmt::format("Unknown {}", what)}, {"code", code}});
}

}  // namespace

// All board data, shared by the board and every handler it registers, so the handlers keep it
// alive. Every member but options and echo is read or changed under the mutex.
struct MessageBoard::State {
  Options options;
  Echo echo;
  mutable std::mutex mutex;
  // A channel is created on first touch, because find, page, search, remove and delete_newest use
  // operator[].
  std::map<std::string, std::vector<json::object>> channels;  // oldest first
  std::uint64_t next_id = first_id;
  // This is the gateway sequence number, so the first frame carries s 1.
  std::uint64_t sequence = 0;
  std::uint64_t pictures = 0;  // served so far
  std::size_t searches = 0;     // answered so far
  std::size_t deletes = 0;      // asked for so far
  std::uint64_t edits = 0;      // made so far, which stamps each later than the one before
  std::size_t posts = 0;        // asked for so far

  // The board's clock: a second a message, so a message's time follows from its id.
  static std::string stamp(std::uint64_t seconds, std::uint64_t micros = 0) {
    return fmt::format("2024-01-01T{:02}:{:02}:{:02}.{:06}+00:00", seconds / 3600 % 24, seconds / 60 % 60,
                       seconds % 60, micros);
  }
  // Now, for an edit.
  std::string edit_stamp() { return stamp(next_id - first_id, ++edits % 1'000'000); }

  // Callers hold the mutex because of the ++sequence. They build the frame in the same locked
  // block as the change, so frame order matches store order.
  std::string dispatch(const char* name, json::value d) {
    return json::serialize(json::object{{"op", 0}, {"t", name}, {"s", ++sequence}, {"d", std::move(d)}});
  }

  // Scans linearly by id string. The pointer points into the channel's vector and goes stale on
  // the next push_back or erase there, so it is used only within one locked block.
  json::object* find(const std::string& channel_id, const std::string& message_id) {
    for (auto& message : channels[channel_id]) {
      if (message.at("id").as_string() == message_id) return &message;
    }
    return nullptr;
  }

  json::object make_message(const std::string& channel_id, const std::string& author_id,
                            const std::string& author_name, std::string content, json::array attachments = {}) {
    // Takes the next board-wide id, so the caller must hold the mutex. Ids are never reused, even
    // after deletes.
    const auto id = next_id++;
    const auto n = id - first_id;  // seconds after the board's first message
    return json::object{
        {"id", std::to_string(id)},
        {"channel_id", channel_id},
        {"author", json::object{{"id", author_id}, {"username", author_name}, {"global_name", nullptr}}},
        {"content", std::move(content)},
        {"timestamp", stamp(n)},
        {"edited_timestamp", nullptr},
        {"type", 0},
        {"attachments", std::move(attachments)},
    };
  }

  // Newest first, as the service pages them.
  Reply page(const std::string& channel_id, const std::string& target) {
    std::lock_guard lock(mutex);
    const auto& list = channels[channel_id];
    // With ids 1000 to 1004, "limit=2&before=1003" gives 1002 then 1001. "limit=0" gives an empty
    // array, and a value that doesn't parse falls back to the default.
    const auto limit = number_or(query_value(target, "limit"), 50);
    const auto before = number_or(query_value(target, "before"), std::numeric_limits<std::uint64_t>::max());
    json::array out;
    for (auto it = list.rbegin(); it != list.rend() && out.size() < limit; ++it) {
      // A message at or past before is skipped rather than ending the walk, and an id that doesn't
      // parse counts as 0.
      if (number_or(std::string(it->at("id").as_string()), 0) >= before) continue;
      out.push_back(*it);
    }
    Reply reply = json_reply(200, out);
    reply.delay = options.page_delay;
    reply.gate = options.page_gate;
    return reply;
  }

  Reply post(const std::string& channel_id, const RecordedRequest& request) {
    json::error_code error;
    const auto body = json::parse(request.body, error);
    // Bad bodies are refused before refuse_sends and the rate limit, so they use up no post count
    // and no id.
    if (error || !body.is_object() || !body.as_object().contains("content")) {
      return json_reply(400, json::object{{"message", "Invalid Form Body"}, {"code", 50035}});
    }
    // This check comes before posts++, so refused sends don't use up the rate-limited posts.
    if (options.refuse_sends) {
      return json_reply(403, json::object{{"message", "Missing Permissions"}, {"code", 50013}});
    }
    std::string frame;
    json::object message;
    {
      std::lock_guard lock(mutex);
      // The first rate_limited_posts well-formed posts get 429. With 2, the first two fail and the
      // third is stored, and a refused post takes no id.
      if (posts++ < options.rate_limited_posts) {
        return json_reply(429, json::object{{"message", "You are being rate limited."}, {"retry_after", 1}, {"global", false}})
            .header("retry-after", "1");
      }
      message = make_message(channel_id, options.me_id, options.me_name, std::string(body.at("content").as_string()));
      if (const auto* nonce = body.as_object().if_contains("nonce")) message["nonce"] = *nonce;
      if (const auto* reference = body.as_object().if_contains("message_reference")) {
        message["message_reference"] = *reference;
        // A message_reference makes the stored message type 19, and its value is copied as sent.
        message["type"] = 19;
      }
      channels[channel_id].push_back(message);
      frame = dispatch("MESSAGE_CREATE", message);
    }
    // Echoing only after the lock is released lets an echo handler call back into the board
    // without blocking on the non-recursive mutex.
    if (options.cut_send_answers) {
      // Made and echoed, but the answer never comes: the connection is cut.
      if (echo) echo(std::move(frame));
      Reply cut;
      cut.hang_up = true;
      return cut;
    }
    Reply reply = json_reply(200, message);
    // A positive answer_delay takes the place of send_delay and the echo on send.
    if (options.answer_delay.count() > 0) return answered_late(std::move(reply), frame, message);
    // The echo goes out with the answer, so a slow send is slow on both roads.
    reply.delay = options.send_delay;
    // The frame is moved into the callback and echo is copied, so the callback needs nothing from
    // this call once it returns.
    reply.before_send = [echo = echo, frame = std::move(frame)] {
      if (echo) echo(frame);
    };
    return reply;
  }

  // The echo goes out now and the answer only after answer_delay, so a client sees its own message
  // before its send returns. told, if set, reports both moments with the content.
  Reply answered_late(Reply reply, const std::string& frame, const json::object& message) {
    const std::string content(message.at("content").as_string());
    if (options.told) options.told("post made: " + content);
    if (echo) echo(frame);
    reply.delay = options.answer_delay;
    reply.before_send = [told = options.told, content] {
      if (told) told("post answered: " + content);
    };
    return reply;
  }

  // The author's messages newest first, 25 from the query's offset, each in a group of its own.
  Reply search(const std::string& channel_id, const std::string& target) {
    constexpr std::size_t page = 25;
    std::lock_guard lock(mutex);
    // The first search_unready searches get 202 and count toward it, so with 1 the second search
    // is answered.
    if (searches++ < options.search_unready) {
      return json_reply(202, json::object{{"message", "Index not yet available. Try again later"}, {"code", 110000},
                                          {"documents_indexed", 0}, {"retry_after", 1}});
    }
    // A missing author_id becomes empty and so matches only messages whose author id is empty.
    const auto author = query_value(target, "author_id").value_or("");
    const auto offset = number_or(query_value(target, "offset"), 0);
    json::array hits;
    std::size_t total = 0;
    const auto& list = channels[channel_id];
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      if (it->at("author").at("id").as_string() != author) continue;
      // total counts every match, so total_results is the full count. With 30 matches and offset
      // 25, hits holds the 5 oldest and total is 30.
      if (total++ >= offset && hits.size() < page) hits.push_back(json::array{*it});
    }
    return json_reply(200, json::object{{"messages", std::move(hits)}, {"total_results", total}});
  }

  Reply edit(const std::string& channel_id, const std::string& message_id, const RecordedRequest& request) {
    json::error_code error;
    const auto body = json::parse(request.body, error);
    if (error || !body.is_object() || !body.as_object().contains("content")) {
      return json_reply(400, json::object{{"message", "Invalid Form Body"}, {"code", 50035}});
    }
    std::lock_guard lock(mutex);
    json::object* message = find(channel_id, message_id);
    // A bad body is refused before the lookup, and an unknown id then gives 404 with code 10008.
    if (!message) return not_found("Message", 10008);
    (*message)["content"] = body.at("content");
    (*message)["edited_timestamp"] = edit_stamp();
    Reply reply = json_reply(200, *message);
    // edits counts every edit on the board, change_elsewhere's included, so this delay goes only
    // to a PATCH that is the board's first edit of all.
    if (edits == 1) reply.delay = options.first_edit_delay;
    return reply;
  }

  // Acts as another client: it edits one message and deletes another in one locked step, then
  // echoes MESSAGE_UPDATE and MESSAGE_DELETE with consecutive sequence numbers. If either id is
  // missing, nothing changes and no frame is sent.
  bool change_elsewhere(const std::string& channel_id, const std::string& edit_id, const std::string& text,
                        const std::string& delete_id) {
    std::string update, deleted;
    {
      std::lock_guard lock(mutex);
      json::object* edited = find(channel_id, edit_id);
      if (!edited || !find(channel_id, delete_id)) return false;
      (*edited)["content"] = text;
      (*edited)["edited_timestamp"] = edit_stamp();
      // The update frame is built before the erase, while edited still points at live data.
      update = dispatch("MESSAGE_UPDATE", *edited);
      std::erase_if(channels[channel_id], [&](const auto& m) { return m.at("id").as_string() == delete_id; });
      deleted = dispatch("MESSAGE_DELETE", json::object{{"id", delete_id}, {"channel_id", channel_id}});
    }
    if (echo) {
      echo(std::move(update));
      echo(std::move(deleted));
    }
    return true;
  }

  Reply remove(const std::string& channel_id, const std::string& message_id) {
    std::lock_guard lock(mutex);
    // The count is taken before the message is looked up, so the first delete_failures deletes get
    // 500 whether or not the message exists.
    if (deletes++ < options.delete_failures) {
      return json_reply(500, json::object{{"message", "500: Internal Server Error"}, {"code", 0}});
    }
    auto& list = channels[channel_id];
    if (options.refuse_foreign_deletes) {
      const auto held = std::find_if(list.begin(), list.end(), [&](const auto& m) { return m.at("id").as_string() == message_id; });
      // Only a message that is present and written by someone other than me_id is refused, and a
      // missing one falls through to 404.
      if (held != list.end() && held->at("author").at("id").as_string() != options.me_id) {
        return json_reply(403, json::object{{"message", "Cannot execute action on a DM channel"}, {"code", 50003}});
      }
    }
    const auto gone = std::erase_if(list, [&](const auto& m) { return m.at("id").as_string() == message_id; });
    if (gone == 0) return not_found("Message", 10008);
    Reply reply;
    // Success is a 204 with no body.
    reply.status = 204;
    return reply;
  }
};

// Delegates to the full constructor with default Options.
MessageBoard::MessageBoard(FakeService& service, Echo echo) : MessageBoard(service, std::move(echo), Options{}) {}

MessageBoard::MessageBoard(FakeService& service, Echo echo, Options options)
    : service_(service), state_(std::make_shared<State>()) {
  state_->options = std::move(options);
  state_->echo = std::move(echo);
}

void MessageBoard::add_guild(const std::string& guild_id, std::string channels_json) {
  // This is a fixed route that returns the given JSON unparsed as that guild's channel list.
  service_.route("GET", fmt::format("{}/guilds/{}/channels", api, guild_id), Reply::json(200, std::move(channels_json)));
}

void MessageBoard::add_channel(const std::string& channel_id, const std::vector<Seed>& seeds) {
  {
    std::lock_guard lock(state_->mutex);
    auto& list = state_->channels[channel_id];
    // Seeds take ids in order under the lock, so the first channel's seed i gets id 1000+i, and
    // their pictures are served as they go.
    for (const auto& seed : seeds) {
      auto attachments = serve_pictures(service_, state_->pictures, seed.pictures);
      list.push_back(state_->make_message(channel_id, seed.author_id, seed.author_name, seed.content, std::move(attachments)));
    }
  }
  const auto path = fmt::format("{}/channels/{}/messages", api, channel_id);
  auto state = state_;
  // Each handler holds its own copy of state_ and the channel id.
  service_.handle("GET", path, [state, channel_id](const RecordedRequest& r) { return state->page(channel_id, r.target); });
  service_.handle("POST", path, [state, channel_id](const RecordedRequest& r) { return state->post(channel_id, r); });
  service_.handle("GET", path + "/search", [state, channel_id](const RecordedRequest& r) { return state->search(channel_id, r.target); });
  // The service's routes hold the message id in the path; the fake matches whole paths, so the
  // routes of every id the board can hand out are laid down now.
  for (std::uint64_t id = first_id; id < first_id + state_->options.id_slots; ++id) {
    // Ids are board-wide, so every channel gets a route for every slot. With id_slots 100 that is
    // 1000 to 1099, and a message past that has no PATCH or DELETE route.
    const auto message_id = std::to_string(id);
    const auto target = path + "/" + message_id;
    service_.handle("PATCH", target,
                    [state, channel_id, message_id](const RecordedRequest& r) { return state->edit(channel_id, message_id, r); });
    service_.handle("DELETE", target,
                    [state, channel_id, message_id](const RecordedRequest&) { return state->remove(channel_id, message_id); });
  }
}

bool MessageBoard::change_elsewhere(const std::string& channel_id, const std::string& edit_id, const std::string& text,
                                    const std::string& delete_id) {
  return state_->change_elsewhere(channel_id, edit_id, text, delete_id);
}

// Removes the channel's last, and so newest, message, echoes MESSAGE_DELETE after unlocking and
// returns its id. An empty or unknown channel gives nullopt and sends no frame.
std::optional<std::string> MessageBoard::delete_newest(const std::string& channel_id) {
  std::string id, frame;
  {
    std::lock_guard lock(state_->mutex);
    auto& list = state_->channels[channel_id];
    if (list.empty()) return std::nullopt;
    id = std::string(list.back().at("id").as_string());
    list.pop_back();
    frame = state_->dispatch("MESSAGE_DELETE", json::object{{"id", id}, {"channel_id", channel_id}});
  }
  if (state_->echo) state_->echo(std::move(frame));
  return id;
}

// Returns a serialized snapshot, oldest first. It uses find rather than operator[], so an unknown
// channel creates nothing and gives an empty list.
std::vector<std::string> MessageBoard::messages(const std::string& channel_id) const {
  std::lock_guard lock(state_->mutex);
  std::vector<std::string> out;
  const auto found = state_->channels.find(channel_id);
  if (found == state_->channels.end()) return out;
  for (const auto& message : found->second) out.push_back(json::serialize(message));
  return out;
}

}  // namespace kestrel::fake
