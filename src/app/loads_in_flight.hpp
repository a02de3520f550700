#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/message_id_order.hpp"
#include "app/text_maps.hpp"
#include "types/message.hpp"

namespace kestrel::app {

// The number a load of a channel's messages is given when it is asked, carried back with its
// reply. 0 stands for a load that was never numbered: it is applied as if nothing had happened
// since it was asked.
using LoadTicket = std::uint64_t;

// The loads of channels' messages still on their way, and what has happened to those channels
// since each was asked. A page shows the service as it was when the page was made, which may
// be seconds before it lands: a message deleted or edited meanwhile (on the Gateway, by this
// person, by the timed auto-delete) would come back as it was. So those changes are remembered
// here until no load that was asked before them is still on its way, and put over each page as
// it lands. A channel with no load on its way costs nothing.
class LoadsInFlight {
 public:
  // A latest page of the channel is asked for.
  LoadTicket ask_latest(std::string_view channel_id);
  // The page before the message `before_id` is asked for.
  LoadTicket ask_older(std::string_view channel_id, std::string_view before_id);

  // The service holds this copy of the message now; a page asked before now holding an older
  // copy (by edit time) shows this one instead. Only the copies of the channel's latest few
  // messages by id are kept, the most a page could hold.
  void record_edit(const types::Message& message);
  // The message was stored now, by another road than a page (live, an own send's answer or
  // echo): a latest page asked before now, which may not know it, leaves it stored.
  // `by_page`: a latest page brought it.
  void record_arrival(std::string_view channel_id, std::string_view message_id, bool by_page = false);
  // Whether the message was stored after the load `ticket` was asked.
  bool arrived_since(std::string_view channel_id, LoadTicket ticket, std::string_view message_id) const;
  // Whether a latest page that landed after the load `ticket` was asked held a message newer
  // than `newest`: a page asked with `ticket` lacking it was made before that page, and would
  // land in front of a gap.
  bool page_since_went_further(std::string_view channel_id, LoadTicket ticket, const MessageIdAge& newest) const;
  // A time on the clock of tickets, for what must be told apart from the loads asked before it.
  std::uint64_t now() { return ++clock_; }

  // A latest page of the channel landed: false when a load of the channel asked after it has
  // landed already, so that this one has nothing newer to say and must change nothing. Its
  // ticket is done with either way.
  bool land_latest(std::string_view channel_id, LoadTicket ticket);
  // Whether a latest page asked with this ticket would land: no later one has landed yet.
  bool newer_than_landed(std::string_view channel_id, LoadTicket ticket) const;
  // A page before the message `before_id`, asked with this ticket, landed in front of `stored`
  // (null: the channel holds no list): false when it no longer fits there, because `before_id`
  // is no longer stored (a reload let the older part go, or live messages pushed it out past
  // the cap), so the page would stand in front of a gap. Its ticket is done with either way.
  bool land_older(std::string_view channel_id, LoadTicket ticket, const types::MessageList* stored);
  // A load failed: its ticket is done with.
  void forget(std::string_view channel_id, LoadTicket ticket);

  // Puts over a page asked with `ticket` what has happened since: a copy edited later takes the
  // place of the page's. Call before landing it.
  void bring_up_to_date(std::string_view channel_id, LoadTicket ticket, std::vector<types::Message>& page) const;

  // Whether a latest page of the channel is still on its way: until none is, the channel is
  // still loading, however many have landed.
  bool latest_on_its_way(std::string_view channel_id) const;

  // Whether anything is remembered for the channel (for tests of the memory kept).
  bool holds(std::string_view channel_id) const { return channels_.find(channel_id) != channels_.end(); }
  // How many edited copies are remembered for the channel (for tests of the memory kept).
  std::size_t edits_kept(std::string_view channel_id) const {
    const auto found = channels_.find(channel_id);
    return found == channels_.end() ? 0 : found->second.edited.size();
  }

 private:
  struct Asked {
    LoadTicket ticket = 0;
    bool latest = false;
    std::string before_id;  // of an older page
  };
  struct Edit {
    std::uint64_t at = 0;
    types::Message copy;
  };
  struct Channel {
    std::vector<Asked> asked;        // on their way
    LoadTicket newest_landed = 0;    // the latest ticket among the latest pages that landed
    TextMap<Edit> edited;             // message id → the newest copy and when it came
    struct Arrival {
      std::uint64_t at = 0;
      bool by_page = false;
    };
    TextMap<Arrival> arrived;  // message id → when it was stored, and whether by a page
  };

  // Takes the ticket off the channel's list and lets go of what no load still on its way can
  // need. Returns the load as it was asked; none when the ticket is not on the list.
  std::optional<Asked> done_with(std::string_view channel_id, LoadTicket ticket);
  Channel* listening(std::string_view channel_id);

  // No page holds more than this many messages: older copies and arrivals are of no use.
  static constexpr std::size_t kept_per_channel = 512;

  std::uint64_t clock_ = 0;  // numbers asks, changes and landings in the order they happen
  TextMap<Channel> channels_;
};

// Whether copy `a` of a message is newer than copy `b`: edited later, or edited when `b` never was.
bool edited_later(const types::Message& a, const types::Message& b);

}  // namespace kestrel::app
