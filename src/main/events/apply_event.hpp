#pragma once

#include <chrono>
#include <optional>

#include "app/action.hpp"
#include "main/shared/app_event.hpp"
#include "main/shared/session.hpp"

namespace kestrel::main {

// Brings one background result or live event into its account's session at `now`: the state
// changes, the notices and the selections it implies. A failure's notice holds the status row
// for a while against the notices of background work that went well (app/notice.hpp). `out` is
// always written: none, or the follow-up request the main loop dispatches next for the same
// session. Main thread only; never fails: a reply about something no longer there (a closed
// popup, a removed message, an unknown job) is dropped without a notice.
void apply_event_inner(std::optional<app::Action>& out, Session& session, AppEvent event,
                       std::chrono::steady_clock::time_point now);

}  // namespace kestrel::main
