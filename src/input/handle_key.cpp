#include "input/handle_key.hpp"

#include <algorithm>
#include <optional>
#include <utility>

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
#include "input/shared_keys.hpp"
#include "input/user_picker.hpp"
#include "input/voice_modal.hpp"

namespace kestrel::input {
namespace {

using app::Action;
using term::char_key, term::named_key, term::KeyCode;

// Ctrl-c, Ctrl-j, Ctrl-o and Ctrl-s act over every overlay and in every mode.
std::optional<Action> global_key(app::App& app, const term::KeyEvent& key) {
  // Control held with others still counts: Esc then Ctrl-c in quick succession arrives as Ctrl+Alt+c.
  if (key.code != KeyCode::Char || !key.is(term::Modifiers::Control)) return std::nullopt;
  switch (key.ch) {
    case U'c': return Action::Quit{};
    case U's': return Action::SwitchSession{};
    case U'j':
      if (app.foreground_job) {
        app.foreground_job.reset();  // the job runs on; only its popup moves to the panel
        app.jobs_panel_open = true;
      } else {
        app.jobs_panel_open = !app.jobs_panel_open;
      }
      return Action{};
    case U'o':
      if (app.options_modal) app.options_modal.reset();
      else app.options_modal = 0;
      return Action{};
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

Action delete_question_key(app::App& app, const term::KeyEvent& key) {
  if (is_confirm_key(key)) {
    app::ReplyTo target = std::move(*app.pending_delete);
    app.pending_delete.reset();
    return Action::DeleteMessage{std::move(target.channel_id), std::move(target.message_id)};
  }
  if (one_of(key, {named_key(KeyCode::Esc), char_key(U'n'), char_key(U'N')})) app.pending_delete.reset();
  return {};
}

// The popups in the order in which they take keys; the first one open wins.
std::optional<Action> popup_key(app::App& app, const term::KeyEvent& key) {
  if (app.leave_confirm) return handle_leave_confirm(app, key);
  if (app.clear_confirm) return handle_clear_confirm(app, key);
  if (app.close_confirm) return handle_close_channel_confirm(app, key);
  if (app.forum_modal) return handle_forum_modal(app, key);
  if (app.voice_modal) return handle_voice_modal(app, key);
  if (app.create_channel) return handle_create_channel(app, key);
  if (app.join_modal) return handle_join(app, key);
  if (app.user_picker) return handle_user_picker(app, key);
  if (app.profile) return handle_profile(app, key);
  if (app.finder) return handle_finder(app, key);
  return std::nullopt;
}

Action overlay_or_mode_key(app::App& app, const term::KeyEvent& key) {
  if (app.help_open) {
    help_key(app, key);
    return {};
  }
  if (app.pending_delete) return delete_question_key(app, key);
  if (app.options_modal) return handle_options(app, key);
  if (app.image_viewer) return handle_image_viewer(app, key);
  if (app.foreground_job) {
    if (key.code == KeyCode::Esc) app.foreground_job.reset();
    return {};
  }
  if (app.jobs_panel_open) {
    if (key.code == KeyCode::Esc) app.jobs_panel_open = false;
    return {};
  }
  if (std::optional<Action> taken = popup_key(app, key)) return std::move(*taken);
  switch (app.mode) {
    case app::Mode::Command: return handle_command(app, key.code, key.ch);
    case app::Mode::Insert: return handle_insert(app, key);
    case app::Mode::Normal: break;
  }
  return handle_normal(app, key.code, key.ch);
}

}  // namespace

Action handle_key(app::App& app, const term::KeyEvent& key) {
  if (std::optional<Action> global = global_key(app, key)) return std::move(*global);
  return overlay_or_mode_key(app, key);
}

}  // namespace kestrel::input
