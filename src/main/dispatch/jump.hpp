#pragma once

#include "app/action.hpp"
#include "app/app.hpp"
#include "main/dispatch/task_frame.hpp"

namespace kestrel::main {

// The arm of JumpTo: selects the server (or the direct-message list) and the channel; requests the
// channel list and the latest messages only when neither arrived nor in flight.
void jump_to(app::App& app, const TaskStarter& tasks, app::Action::JumpTo jump);

}  // namespace kestrel::main
