#include "main/events/apply_steps.hpp"

namespace kestrel::main {
namespace {

// The profile popup when it is open for this user; a reply for anyone else is stale.
app::ProfileView* profile_of(app::App& app, std::string_view user_id) {
  return app.profile && app.profile->user_id == user_id ? &*app.profile : nullptr;
}

}  // namespace

FollowUp apply(app::App& app, AppEvent::ProfileLoaded event) {
  if (event.result) app.remember_user(event.result->user);
  // Matched on the user asked for, so a late failure for one user never lands on another's
  // popup.
  app::ProfileView* view = profile_of(app, event.user_id);
  if (!view) return {};
  view->loading = false;
  if (event.result) {
    view->profile = std::move(*event.result);
  } else {
    view->error = event.result.error().chain();
  }
  return {};
}

FollowUp apply(app::App& app, AppEvent::NoteLoaded event) {
  app::ProfileView* view = profile_of(app, event.user_id);
  if (!view) return {};
  // A failure keeps the note closed to editing: saving would replace the stored note with only
  // what was typed. The popup says why in the note's place.
  if (event.result) {
    view->note_input = std::move(*event.result);
  } else {
    view->note_failed = true;
    view->note_failure = event.result.error().innermost();
  }
  view->note_loaded = true;
  return {};
}

FollowUp apply(app::App& app, AppEvent::NoteSaved event) {
  app::ProfileView* view = profile_of(app, event.user_id);
  if (!view) return {};
  view->busy = false;
  view->status = event.result ? "note saved" : app::failure_notice("note", event.result.error());
  return {};
}

FollowUp apply(app::App& app, AppEvent::UserBlocked event) {
  app::ProfileView* view = profile_of(app, event.user_id);
  if (!view) return {};
  view->busy = false;
  view->status = event.result ? "blocked" : app::failure_notice("block", event.result.error());
  return {};
}

}  // namespace kestrel::main
