#pragma once

#include "app/action.hpp"
#include "app/app.hpp"
#include "main/dispatch/task_frame.hpp"

namespace kestrel::main {

// The arms of the dispatcher about one other user. Each shows its immediate change in the
// profile popup or the status notice, then starts one task per request; every task reports
// one event that carries the user it was asked about.

// A fresh popup for the user in its loading state (any open one goes), then the profile and
// the note, asked for side by side.
void open_profile(app::App& app, const TaskStarter& tasks, app::Action::OpenProfile open);
void close_profile(app::App& app);
// Closes the popup and asks for the direct message, even when one is already listed.
void open_dm(app::App& app, const TaskStarter& tasks, app::Action::OpenDm open);
// The popup, when open, shows the request in flight; the request goes either way.
void block_user(app::App& app, const TaskStarter& tasks, app::Action::BlockUser block);
void set_note(app::App& app, const TaskStarter& tasks, app::Action::SetNote note);
// Only a notice in the open popup: muting a user has no request of its own.
void mute_user(app::App& app, app::Action::MuteUser mute);
void unfriend(const TaskStarter& tasks, app::Action::Unfriend unfriend);

}  // namespace kestrel::main
