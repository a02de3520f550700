#pragma once

#include "app/action.hpp"
#include "main/dispatch/task_frame.hpp"
#include "main/shared/session.hpp"

namespace kestrel::main {

// The arms of the dispatcher that join, leave and steer a call. Each tells the service the
// account's voice state through the Gateway connection (a closed one drops it unreported) and
// reaches a running call only through its handle.

// Marks the join pending until its voice server arrives, loads the channel's messages when
// neither loaded nor in flight, announces the join unmuted and undeafened, and rings a
// direct-message call when asked.
void join_voice(Session& session, const TaskStarter& tasks, app::Action::JoinVoice join);
// Hangs up the running call and any pending join.
void leave_voice(Session& session, app::Action::LeaveVoice leave);
// The new state, with the other flag as the call popup shows it, to the service and the call.
void set_self_mute(Session& session, app::Action::SetSelfMute mute);
void set_self_deaf(Session& session, app::Action::SetSelfDeaf deaf);

}  // namespace kestrel::main
