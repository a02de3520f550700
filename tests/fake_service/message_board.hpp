#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_service/fake_service.hpp"

namespace kestrel::fake {

// A small chat kept by the fake service: the channel lists of some servers and the messages of
// some channels, answering the message routes as the service does. Each posted message is also
// passed, as a Gateway dispatch frame "MESSAGE_CREATE" carrying the client's nonce unchanged,
// to `echo` (FakeGateway::send for a connected client). Message ids are decimal and rising;
// `Options::id_slots` is how many messages the board can ever hold, since routes for edits
// and deletes are laid out in advance. Safe to inspect from the test's thread.
class MessageBoard {
 public:
  struct Options {
    std::string me_id = "42";  // the author of posted messages
    std::string me_name = "me";
    std::size_t id_slots = 200;
    bool refuse_sends = false;                // every post answers 403, as in a channel one may not write to
    std::chrono::milliseconds send_delay{0};  // before a post is answered and echoed
    bool refuse_foreign_deletes = false;      // deleting another user's message answers 403, as in a DM
    // The first this many searches answer 202 "Index not yet available" with `retry_after` 1.
    std::size_t search_unready = 0;
    // Each page is made when asked for and answered this much later, as a slow service would:
    // what is posted meanwhile is not in it.
    std::chrono::milliseconds page_delay{0};
    // A file each page waits for, after its delay, before it is answered (none: no wait).
    std::string page_gate;
    // The first this many deletes answer 500 and delete nothing.
    std::size_t delete_failures = 0;
    // The first this many posts answer 429 with `retry_after` 1 and post nothing.
    std::size_t rate_limited_posts = 0;
    // Each post is made and echoed at once, and answered this much later, as when the service's
    // answer is held up on its way back; `told` hears "post made: TEXT" and "post answered: TEXT".
    std::chrono::milliseconds answer_delay{0};
    std::function<void(const std::string& line)> told = {};
    // The first edit is made at once but answered this much later.
    std::chrono::milliseconds first_edit_delay{0};
    // Every post is made and echoed, then its connection is cut before any answer.
    bool cut_send_answers = false;
  };
  // A picture attached to a seeded message: the board serves a generated PNG of that size at
  // "/files/<filename>" and lists it among the message's attachments with that address.
  struct Picture {
    std::string filename;
    unsigned width = 0;
    unsigned height = 0;
  };
  struct Seed {
    std::string author_id;
    std::string author_name;
    std::string content;
    std::vector<Picture> pictures{};
  };
  using Echo = std::function<void(std::string frame)>;

  MessageBoard(FakeService& service, Echo echo);
  MessageBoard(FakeService& service, Echo echo, Options options);

  // GET /guilds/{guild}/channels answers `channels_json`, a JSON array.
  void add_guild(const std::string& guild_id, std::string channels_json);
  // The channel's messages, oldest first; GET pages newest first by `limit` and `before`, POST
  // appends, PATCH edits, DELETE removes; GET .../messages/search pages the messages of the
  // query's `author_id` newest first, 25 from its `offset`.
  void add_channel(const std::string& channel_id, const std::vector<Seed>& seeds);

  // Another client of the service edits one message of the channel (to `text`) and deletes
  // another, as their Gateway events tell every connected client; false, changing nothing, when
  // the channel lacks either.
  bool change_elsewhere(const std::string& channel_id, const std::string& edit_id, const std::string& text,
                        const std::string& delete_id);

  // Another client of the account deletes the channel's newest message: it goes, and the
  // Gateway tells of it (MESSAGE_DELETE through `echo`). Its id; none when the channel is empty.
  std::optional<std::string> delete_newest(const std::string& channel_id);

  // The channel's messages now, oldest first, each as compact JSON.
  std::vector<std::string> messages(const std::string& channel_id) const;

  struct State;

 private:
  FakeService& service_;
  std::shared_ptr<State> state_;
};

}  // namespace kestrel::fake
