/*
 * Tracks which popups are open and which lies over which. Each popup's open state is read from its
 * own field of App, and PopupStack only records the order in which popups were raised. open_popups
 * merges the two, taking the stack's order first and then any open popup missing from it, and
 * top_popup takes the last of those. raise_popup prunes entries of popups closed since, then puts
 * the new one on top; close_popup resets the popup's state and removes its entry.
 */
#include "app/popup_stack.hpp"

#include <algorithm>

#include "app/app.hpp"

namespace kestrel::app {

bool is_question(Popup popup) {
  switch (popup) {
    case Popup::DeleteQuestion: case Popup::LeaveQuestion: case Popup::CloseQuestion: case Popup::ClearQuestion:
    case Popup::QuitQuestion:
      return true;
    default: return false;
  }
}

// Dropping first keeps each popup in the stack at most once, so raising one that is already open
// moves it to the top instead of adding a duplicate.
void PopupStack::raise(Popup popup) {
  drop(popup);
  entries_.push_back(popup);
}

void PopupStack::drop(Popup popup) { std::erase(entries_, popup); }

bool is_open(const App& app, Popup popup) {
  switch (popup) {
    case Popup::Edit: return app.editing.has_value();
    case Popup::Finder: return app.finder.has_value();
    case Popup::Profile: return app.profile.has_value();
    case Popup::UserPicker: return app.user_picker.has_value();
    case Popup::Join: return app.join_modal.has_value();
    case Popup::CreateChannel: return app.create_channel.has_value();
    case Popup::Call: return app.voice_modal.has_value();
    case Popup::Forum: return app.forum_modal.has_value();
    case Popup::CloseQuestion: return app.close_confirm.has_value();
    case Popup::ClearQuestion: return app.clear_confirm.has_value();
    case Popup::LeaveQuestion: return app.leave_confirm.has_value();
    case Popup::JobsPanel: return app.jobs_panel_open;
    // A job that has gone draws no popup, and what is not drawn takes no key.
    case Popup::JobProgress: return app.foreground_job && app.jobs.contains(*app.foreground_job);
    case Popup::ImageViewer: return app.image_viewer.has_value();
    case Popup::Options: return app.options_modal.has_value();
    case Popup::DeleteQuestion: return app.pending_delete.has_value();
    case Popup::Help: return app.help_open;
    case Popup::QuitQuestion: return app.quit_confirm.has_value();
  }
  return false;
}

std::vector<Popup> open_popups(const App& app) {
  std::vector<Popup> open;
  for (Popup popup : app.popups.entries()) {
    if (is_open(app, popup)) open.push_back(popup);
  }
  // The loop covers enumerator values only up to QuitQuestion, so QuitQuestion must stay the last
  // enumerator for every popup to be checked.
  for (auto i = std::uint8_t(Popup::Edit); i <= std::uint8_t(Popup::QuitQuestion); ++i) {
    const auto popup = Popup(i);
    // The search keeps popups that already came from the stack from being added a second time.
    if (is_open(app, popup) && std::find(open.begin(), open.end(), popup) == open.end()) open.push_back(popup);
  }
  return open;
}

std::optional<Popup> top_popup(const App& app) {
  std::vector<Popup> open = open_popups(app);
  if (open.empty()) return std::nullopt;
  return open.back();
}

void raise_popup(App& app, Popup popup) {
  // Entries of popups closed since are let go here, so the stack stays as small as what is open.
  for (Popup entry : std::vector<Popup>(app.popups.entries())) {
    if (!is_open(app, entry)) app.popups.drop(entry);
  }
  app.popups.raise(popup);
}

void close_popup(App& app, Popup popup) {
  switch (popup) {
    // Closing the edit popup also returns the input mode to Normal.
    case Popup::Edit:
      app.editing.reset();
      app.mode = Mode::Normal;
      break;
    case Popup::Finder: app.close_finder(); break;
    case Popup::Profile: app.profile.reset(); break;
    case Popup::UserPicker: app.user_picker.reset(); break;
    case Popup::Join: app.join_modal.reset(); break;
    case Popup::CreateChannel: app.create_channel.reset(); break;
    case Popup::Call: app.voice_modal.reset(); break;
    case Popup::Forum: app.forum_modal.reset(); break;
    case Popup::CloseQuestion: app.close_confirm.reset(); break;
    case Popup::ClearQuestion: app.clear_confirm.reset(); break;
    case Popup::LeaveQuestion: app.leave_confirm.reset(); break;
    case Popup::JobsPanel: app.jobs_panel_open = false; break;
    // Only the foreground choice is reset; app.jobs is left as it is.
    case Popup::JobProgress: app.foreground_job.reset(); break;
    case Popup::ImageViewer: app.image_viewer.reset(); break;
    case Popup::Options: app.options_modal.reset(); break;
    case Popup::DeleteQuestion: app.pending_delete.reset(); break;
    // Help also resets its scroll, so it opens at the top next time.
    case Popup::Help:
      app.help_open = false;
      app.help_scroll = 0;
      break;
    case Popup::QuitQuestion: app.quit_confirm.reset(); break;
  }
  app.popups.drop(popup);
}

}  // namespace kestrel::app
