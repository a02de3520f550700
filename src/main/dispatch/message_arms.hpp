#pragma once

#include "app/action.hpp"
#include "app/app.hpp"
#include "main/dispatch/task_frame.hpp"

namespace kestrel::main {

// The message arms of the dispatcher. Each makes its immediate change, marks a request in flight
// before starting its task, and starts at most one task per request.

void load_guild_channels(app::App& app, const TaskStarter& tasks, app::Action::LoadGuildChannels load);
void load_messages(app::App& app, const TaskStarter& tasks, app::Action::LoadMessages load);
void load_older(app::App& app, const TaskStarter& tasks, app::Action::LoadOlder load);

// Seals when the channel asks for it (a refusal only sets the notice), shows the local copy
// marked pending when the own user is known, then starts the send.
void send_message(app::App& app, const TaskStarter& tasks, app::Action::SendMessage send);
// The first held copy takes the new text, marked pending; refused in a sealed channel.
void edit_message(app::App& app, const TaskStarter& tasks, app::Action::EditMessage edit);
// Every held copy with the id goes, the message selection is cleared.
void delete_message(app::App& app, const TaskStarter& tasks, app::Action::DeleteMessage del);

}  // namespace kestrel::main
