/*
 * Turns actions about another user into an immediate change to the profile popup or status row,
 * then starts detached tasks. Each task awaits one REST call on a copy of the session's frame and
 * reports one event, most of them carrying the user id back.
 */
#include "main/dispatch/user_arms.hpp"

#include <utility>

#include "rest/users.hpp"
#include "app/popup_stack.hpp"

namespace kestrel::main {
namespace {

// Put in the popup's status by mute_user, which starts no task.
constexpr const char* mute_notice = "mute requires unstable Discord API — not yet wired";

async::awaitable<void> profile_task(TaskFrame frame, std::string user_id) {
  // The id is not moved here because the report below still carries it.
  auto result = co_await rest::user_profile(frame.rest, user_id);
  frame.report(AppEvent::ProfileLoaded{std::move(user_id), std::move(result)});  // shown whole in its popup
}

async::awaitable<void> note_task(TaskFrame frame, std::string user_id) {
  auto result = co_await rest::get_note(frame.rest, user_id);
  frame.report(AppEvent::NoteLoaded{std::move(user_id), std::move(result)});
}

async::awaitable<void> save_note_task(TaskFrame frame, std::string user_id, std::string note) {
  auto result = co_await rest::set_note(frame.rest, user_id, std::move(note));
  frame.report(AppEvent::NoteSaved{std::move(result), std::move(user_id)});
}

async::awaitable<void> dm_task(TaskFrame frame, std::string user_id) {
  // The id can be moved into the request, because DmOpened carries only the result.
  auto result = co_await rest::create_dm(frame.rest, std::move(user_id));
  frame.report(AppEvent::DmOpened{std::move(result)});
}

async::awaitable<void> block_task(TaskFrame frame, std::string user_id) {
  auto result = co_await rest::block_user(frame.rest, user_id);
  frame.report(AppEvent::UserBlocked{std::move(result), std::move(user_id)});
}

async::awaitable<void> unfriend_task(TaskFrame frame, std::string user_id) {
  auto result = co_await rest::unfriend(frame.rest, user_id);
  frame.report(AppEvent::Unfriended{std::move(result), std::move(user_id)});
}

// The open popup shows a request of its own in flight.
void mark_busy(app::App& app, const char* notice) {
  // With no popup open nothing is marked, and the caller still starts its request.
  if (!app.profile) return;
  app.profile->busy = true;
  app.profile->status = notice;
}

}  // namespace

void open_profile(app::App& app, const TaskStarter& tasks, app::Action::OpenProfile open) {
  app.profile = app::ProfileView{};
  app.profile->user_id = open.user_id;
  app.profile->loading = true;
  app::raise_popup(app, app::Popup::Profile);
  tasks.start(profile_task(tasks.frame(), open.user_id));
  // The id is moved only here, after the profile task has taken its copy; swapping the two starts
  // would hand that task a moved-from id.
  tasks.start(note_task(tasks.frame(), std::move(open.user_id)));
}

void close_profile(app::App& app) { app.profile.reset(); }

void open_dm(app::App& app, const TaskStarter& tasks, app::Action::OpenDm open) {
  app.profile.reset();
  // Stays shown until the DmOpened event replaces it with its success or failure notice.
  app.status = "opening DM…";
  tasks.start(dm_task(tasks.frame(), std::move(open.user_id)));
}

void block_user(app::App& app, const TaskStarter& tasks, app::Action::BlockUser block) {
  mark_busy(app, "blocking…");
  tasks.start(block_task(tasks.frame(), std::move(block.user_id)));
}

void set_note(app::App& app, const TaskStarter& tasks, app::Action::SetNote note) {
  mark_busy(app, "saving note…");
  tasks.start(save_note_task(tasks.frame(), std::move(note.user_id), std::move(note.note)));
}

void mute_user(app::App& app, app::Action::MuteUser) {
  // Without an open popup this action does nothing.
  if (app.profile) app.profile->status = mute_notice;
}

void unfriend(const TaskStarter& tasks, app::Action::Unfriend unfriend) {
  // No immediate change: the Unfriended event's notice is the only feedback.
  tasks.start(unfriend_task(tasks.frame(), std::move(unfriend.user_id)));
}

}  // namespace kestrel::main
