#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"

// What ending something drops without doing: the sends not yet answered and the timed deletes
// not yet made, which the quit and the leave-server questions name.
namespace kestrel::app {

struct DroppedWork {
  std::size_t sends = 0;          // not answered yet: held by the channel's line or a rate limit
  std::size_t timed_deletes = 0;  // queued, or failed and to be tried again
  bool empty() const { return sends == 0 && timed_deletes == 0; }
};

// What quitting drops of the account's work.
DroppedWork dropped_by_quitting(const App& app);

// The timed deletes that leaving the server drops: those of its channels the account knows of.
std::size_t timed_deletes_in_server(const App& app, std::string_view guild_id);

// One line for each kind dropped: "2 sends not sent", "1 timed delete not made".
std::vector<std::string> dropped_lines(const DroppedWork& dropped);

}  // namespace kestrel::app
