#pragma once

#include "app/action.hpp"
#include "app/app.hpp"
#include "main/dispatch/task_frame.hpp"
#include "main/shared/loop_queue.hpp"
#include "main/shared/session.hpp"
#include "platform/async/awaitable.hpp"

namespace kestrel::main {

// Makes one action of an account take effect: its immediate change to the session at once, then
// one background task on `workers` for each remote operation, which reports one event on
// `loop_tx` under the account's key. Main thread only; it waits on nothing and cannot fail.
void dispatch(Session& session, const LoopTx& loop_tx, app::Action action, async::executor workers);

// The same for the actions that need only the account's App.
void dispatch_to_app(app::App& app, const TaskStarter& tasks, app::Action action);

}  // namespace kestrel::main
