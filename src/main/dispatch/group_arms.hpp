#pragma once

#include "app/action.hpp"
#include "app/app.hpp"
#include "main/dispatch/task_frame.hpp"

namespace kestrel::main {

// The group direct-message arms of the dispatcher; each task reports one event.

// GroupCreated.
void create_group_dm(app::App& app, const TaskStarter& tasks, app::Action::CreateGroupDm create);
// RecipientsAdded: every user is tried, one request at a time, in the given order.
void add_recipients(app::App& app, const TaskStarter& tasks, app::Action::AddRecipients add);
// The channel leaves the direct-message list with its messages at once, for good even when
// the request then fails; ChannelClosed.
void close_channel(app::App& app, const TaskStarter& tasks, app::Action::CloseChannel close);

}  // namespace kestrel::main
