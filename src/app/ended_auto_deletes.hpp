#pragma once

#include <string_view>

#include "app/app.hpp"

namespace kestrel::app {

// A channel gone for the account (deleted, or left with its group or its server): its timed
// auto-deletes end. The queued ones are dropped, the failed ones are not tried again, and an
// attempt still under way is not tried again whatever its answer (auto_deletes_ended).
void end_auto_deletes(App& app, std::string_view channel_id);

// end_auto_deletes for every channel of the server that the account knows of.
void end_server_auto_deletes(App& app, std::string_view guild_id);

// Whether the channel's auto-deletes ended, and no own message has been confirmed there since.
bool auto_deletes_ended(const App& app, std::string_view channel_id);

// An own message was confirmed in the channel: it is the account's again (a server rejoined).
void reopen_auto_deletes(App& app, std::string_view channel_id);

}  // namespace kestrel::app
