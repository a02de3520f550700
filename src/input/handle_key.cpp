#include "input/handle_key.hpp"

#include <algorithm>
#include <cassert>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/popup_stack.hpp"
#include "input/clear_confirm.hpp"
#include "input/close_channel_confirm.hpp"
#include "input/create_channel.hpp"
#include "input/finder.hpp"
#include "input/forum_modal.hpp"
#include "input/image_viewer.hpp"
#include "input/join.hpp"
#include "input/leave_confirm.hpp"
#include "input/modes.hpp"
#include "input/options.hpp"
#include "input/profile.hpp"
#include "input/question_keys.hpp"
#include "input/quit_keys.hpp"
#include "input/text_field_keys.hpp"
#include "input/user_picker.hpp"
#include "input/voice_modal.hpp"

namespace kestrel::input {
namespace {

using app::Action;
using term::char_key, term::named_key, term::KeyCode;

using app::Popup;

// What a global key opens goes over the others; a question beneath would be answered by keys
// meant for it, and the help is closed by any key: both close first, a question as a "no".
void give_way(app::App& app) {
  for (Popup popup : app::open_popups(app)) {
    if (app::is_question(popup) || popup == Popup::Help) app::close_popup(app, popup);
  }
}

// Ctrl-o and Ctrl-j: their popup closes when it is on top, and comes on top otherwise (opened,
// or raised from under another), so that it is never open out of sight of the keys it takes.
void toggle_options(app::App& app) {
  if (app::top_popup(app) == Popup::Options) {
    app::close_popup(app, Popup::Options);
    return;
  }
  give_way(app);
  if (!app.options_modal) app.options_modal = 0;
  app::raise_popup(app, Popup::Options);
}

void toggle_jobs_panel(app::App& app) {
  const bool progress = app::is_open(app, Popup::JobProgress);
  if (!progress && app::top_popup(app) == Popup::JobsPanel) {
    app::close_popup(app, Popup::JobsPanel);
    return;
  }
  // The job runs on; only its popup moves to the panel.
  if (progress) app::close_popup(app, Popup::JobProgress);
  give_way(app);
  app.jobs_panel_open = true;
  app::raise_popup(app, Popup::JobsPanel);
}

// The quit key, Ctrl-j, Ctrl-o and Ctrl-s act over every overlay and in every mode.
std::optional<Action> global_key(app::App& app, const term::KeyEvent& key) {
  if (quits(key, QuitPlace::MainScreen)) return ask_to_quit(app);
  // Control held with others still counts, as for the quit key.
  if (key.code != KeyCode::Char || !key.is(term::Modifiers::Control)) return std::nullopt;
  switch (key.ch) {
    case U's': return Action::SwitchSession{};
    case U'j': toggle_jobs_panel(app); return Action{};
    case U'o': toggle_options(app); return Action{};
  }
  return std::nullopt;
}

// While some lines do not fit, j, k and the arrows scroll the help; any other key closes it, and
// so does every key when all lines fit.
void help_key(app::App& app, const term::KeyEvent& key) {
  const std::uint16_t max = app.help_scroll_max;
  const bool down = one_of(key, {named_key(KeyCode::Down), char_key(U'j')});
  const bool up = one_of(key, {named_key(KeyCode::Up), char_key(U'k')});
  if (max > 0 && (down || up)) {
    const std::uint16_t at = std::min(app.help_scroll, max);  // the screen may have grown
    app.help_scroll = down ? std::min<std::uint16_t>(at + 1, max) : (at > 0 ? at - 1 : 0);
    return;
  }
  app.help_open = false;
  app.help_scroll = 0;
}

// Unlike the other questions, a key that is no answer leaves it open.
Action delete_question_key(app::App& app, const term::KeyEvent& key) {
  return answer_question(app.pending_delete, key, {.enter_agrees = true, .others_cancel = false}, [](app::ReplyTo asked) {
    return Action::DeleteMessage{std::move(asked.channel_id), std::move(asked.message_id)};
  });
}

// What takes a key that no global key took: the popup on top, else the mode's key map.
struct Taker {
  std::optional<Popup> popup;
  app::Mode mode = app::Mode::Normal;
};

Taker key_taker(const app::App& app) { return {app::top_popup(app), app.mode}; }

// True while the taker's keys go into a text field: the composer, the edit box, the command
// line or a popup's field.
bool types_text(const app::App& app, Taker taker) {
  if (!taker.popup) return taker.mode != app::Mode::Normal;
  switch (*taker.popup) {
    case Popup::Call: return app.voice_modal->chat_focus;
    case Popup::Profile: return app.profile->editing_note;
    case Popup::Edit: case Popup::CreateChannel: case Popup::Join: case Popup::UserPicker: case Popup::Finder:
      return true;
    default: return false;
  }
}

// The Alt keys a text field's own key map binds.
bool binds_alt(Taker taker, const term::KeyEvent& key) {
  return taker.popup == Popup::Finder && is_finder_quick_key(key);
}

Action popup_key(app::App& app, Popup popup, const term::KeyEvent& key) {
  switch (popup) {
    case Popup::Help: help_key(app, key); return {};
    case Popup::QuitQuestion: return handle_quit_confirm(app, key);
    case Popup::DeleteQuestion: return delete_question_key(app, key);
    case Popup::Options: return handle_options(app, key);
    case Popup::ImageViewer: return handle_image_viewer(app, key);
    case Popup::JobProgress:
      if (key.code == KeyCode::Esc) app.foreground_job.reset();
      return {};
    case Popup::JobsPanel:
      if (key.code == KeyCode::Esc) app.jobs_panel_open = false;
      return {};
    case Popup::LeaveQuestion: return handle_leave_confirm(app, key);
    case Popup::ClearQuestion: return handle_clear_confirm(app, key);
    case Popup::CloseQuestion: return handle_close_channel_confirm(app, key);
    case Popup::Forum: return handle_forum_modal(app, key);
    case Popup::Call: return handle_voice_modal(app, key);
    case Popup::CreateChannel: return handle_create_channel(app, key);
    case Popup::Join: return handle_join(app, key);
    case Popup::UserPicker: return handle_user_picker(app, key);
    case Popup::Profile: return handle_profile(app, key);
    case Popup::Finder: return handle_finder(app, key);
    // The edit box is typed into as the composer is, by insert mode's keys.
    case Popup::Edit: return handle_insert(app, key);
  }
  return {};
}

Action take_key(app::App& app, Taker taker, const term::KeyEvent& key) {
  if (taker.popup) return popup_key(app, *taker.popup, key);
  switch (taker.mode) {
    case app::Mode::Command: return handle_command(app, key.code, key.ch);
    case app::Mode::Insert: return handle_insert(app, key);
    case app::Mode::Normal: break;
  }
  return handle_normal(app, key.code, key.ch);
}

// A paste goes where a typed character would go.
void paste_into(app::App& app, Taker taker, std::string_view pasted) {
  if (!taker.popup) {
    if (taker.mode == app::Mode::Insert) paste_into_insert(app, pasted);
    if (taker.mode == app::Mode::Command) paste_into_field(app.command_line, pasted);
    return;
  }
  switch (*taker.popup) {
    case Popup::Edit: paste_into_insert(app, pasted); return;
    case Popup::Finder:
      paste_into_field(app.finder->query, pasted);
      app.update_finder();
      return;
    case Popup::Join: paste_into_join(app, pasted); return;
    case Popup::CreateChannel: paste_into_create_channel(app, pasted); return;
    case Popup::UserPicker: paste_into_user_picker(app, pasted); return;
    case Popup::Call: paste_into_field(app.voice_modal->chat_input, pasted); return;
    case Popup::Profile: paste_into_field(app.profile->note_input, pasted); return;
    default: return;
  }
}

}  // namespace

void handle_paste(app::App& app, const term::PasteEvent& paste) {
  const Taker taker = key_taker(app);
  const bool typed = types_text(app, taker);
  // A stall's part may bring no text: it types nothing, so it changes no field.
  if (typed && !paste.text.empty()) paste_into(app, taker, paste.text);
  if (std::optional<std::string> notice = paste_notice(paste, typed)) app.status = std::move(*notice);
  else if (tells_paste_stalled(app.status)) app.status.clear();
}

Action handle_key(app::App& app, const term::KeyEvent& key) {
  if (std::optional<Action> global = global_key(app, key)) return std::move(*global);
  const Taker taker = key_taker(app);
  if (types_text(app, taker) && !binds_alt(taker, key)) {
    if (const std::optional<term::KeyEvent> after = key_after_escape(key)) {
      // Esc in a text field only closes or leaves it and asks for nothing, so no action is lost.
      [[maybe_unused]] const Action left = take_key(app, taker, term::named_key(KeyCode::Esc));
      assert(left.is<Action::Noop>());
      return handle_key(app, *after);
    }
  }
  return take_key(app, taker, key);
}

}  // namespace kestrel::input
