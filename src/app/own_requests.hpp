#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "app/text_maps.hpp"
#include "platform/error/error.hpp"
#include "types/message.hpp"

namespace kestrel::app {

// An own send not yet answered, by nonce.
struct SendOnItsWay {
  std::string channel_id;
  // The service's id of the message, once its echo or a page settled the copy before the
  // answer came: the answer then finds the message already settled, and files nothing when it
  // has left the list meanwhile (deleted, or let go by a reload).
  std::optional<std::string> settled_as;
};

// The own edits of one message still on their way, and the newest copy the service told of
// while they were.
struct EditsOnTheirWay {
  std::string channel_id;
  std::uint32_t asked = 0;  // edits sent whose answers have not come
  std::string text;         // the last edit's text, which the copy shows meanwhile
  std::optional<types::Message> newest;
  std::optional<Error> refused;  // the last refusal
  // An answer was lost, at this time of the loads' clock: the copy stays unconfirmed until a
  // copy of the service's comes after it (an echo, or a page asked since).
  std::optional<std::uint64_t> lost_at;
  // A copy came by the live connection or a page since the last edit was sent: when its answer
  // is lost, that word settles it.
  bool told_since_sent = false;
};

// The ids of messages gone from the service, the latest few thousand: no road brings them back.
class GoneIds {
 public:
  static constexpr std::size_t kept = 4096;
  void add(std::string_view id) {
    if (set_.contains(id)) return;
    order_.emplace_back(id);
    set_.insert(order_.back());
    if (order_.size() > kept) {
      set_.erase(order_.front());
      order_.pop_front();
    }
  }
  bool contains(std::string_view id) const { return set_.contains(id); }

 private:
  TextSet set_;
  std::deque<std::string> order_;
};

}  // namespace kestrel::app
