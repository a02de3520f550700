#pragma once

#include <string_view>

#include "app/app.hpp"

namespace kestrel::app {

// The refusal to delete the local copy of a send that is on its way to the service.
inline constexpr std::string_view still_sending_notice = "can't delete — still sending";
// A send that had not gone out was taken back: nothing of it was sent.
inline constexpr std::string_view taken_back_notice = "taken back — not sent";

// Removes every copy of the message from the channel's list for a delete that is starting, and
// keeps them in `App.deleting` until its answer. Nothing is kept when the list holds none, nor
// when the message is already waiting for another delete.
void take_for_delete(App& app, std::string_view channel_id, std::string_view message_id);

// The delete was refused: the kept copies go back before the message that followed them, or at
// their old place when that one is gone too. Nothing returns when the channel's list is gone or
// already holds the message again (a reload brought it back).
void put_back_deleted(App& app, std::string_view message_id);

// The delete went through: the kept copies are dropped, an auto-delete that failed on the
// message is over, and a copy listed again meanwhile (a page brought it back, or it stayed
// listed while an auto-delete was tried again) leaves the channel's list; a page asked before
// now will not bring it back either.
void forget_deleted(App& app, std::string_view channel_id, std::string_view message_id);

}  // namespace kestrel::app
