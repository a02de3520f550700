#include "input/handle_key.hpp"

#include <algorithm>
#include <cassert>
#include <optional>
#include <string>
#include <string_view>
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
#include "input/question_keys.hpp"
#include "input/quit_keys.hpp"
#include "input/text_field_keys.hpp"
#include "input/user_picker.hpp"
#include "input/voice_modal.hpp"

namespace kestrel::input {
namespace {

using app::Action;
using term::char_key, term::named_key, term::KeyCode;

// The quit key, Ctrl-j, Ctrl-o and Ctrl-s act over every overlay and in every mode.
std::optional<Action> global_key(app::App& app, const term::KeyEvent& key) {
  if (quits(key, QuitPlace::MainScreen)) return ask_to_quit(app);
  // Control held with others still counts, as for the quit key.
  if (key.code != KeyCode::Char || !key.is(term::Modifiers::Control)) return std::nullopt;
  switch (key.ch) {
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

// Unlike the other questions, a key that is no answer leaves it open.
Action delete_question_key(app::App& app, const term::KeyEvent& key) {
  return answer_question(app.pending_delete, key, {.enter_agrees = true, .others_cancel = false}, [](app::ReplyTo asked) {
    return Action::DeleteMessage{std::move(asked.channel_id), std::move(asked.message_id)};
  });
}

// What takes a key that no global key took: the first overlay or popup open, in this order, else
// the mode's key map.
enum class Taker {
  Help, DeleteQuestion, Options, ImageViewer, ForegroundJob, JobsPanel, LeaveConfirm, ClearConfirm,
  CloseConfirm, Forum, Voice, CreateChannel, Join, UserPicker, Profile, Finder, Command, Insert, Normal,
};

Taker key_taker(const app::App& app) {
  if (app.help_open) return Taker::Help;
  if (app.pending_delete) return Taker::DeleteQuestion;
  if (app.options_modal) return Taker::Options;
  if (app.image_viewer) return Taker::ImageViewer;
  if (app.foreground_job) return Taker::ForegroundJob;
  if (app.jobs_panel_open) return Taker::JobsPanel;
  if (app.leave_confirm) return Taker::LeaveConfirm;
  if (app.clear_confirm) return Taker::ClearConfirm;
  if (app.close_confirm) return Taker::CloseConfirm;
  if (app.forum_modal) return Taker::Forum;
  if (app.voice_modal) return Taker::Voice;
  if (app.create_channel) return Taker::CreateChannel;
  if (app.join_modal) return Taker::Join;
  if (app.user_picker) return Taker::UserPicker;
  if (app.profile) return Taker::Profile;
  if (app.finder) return Taker::Finder;
  switch (app.mode) {
    case app::Mode::Command: return Taker::Command;
    case app::Mode::Insert: return Taker::Insert;
    case app::Mode::Normal: break;
  }
  return Taker::Normal;
}

// True while the taker's keys go into a text field: the composer, the command line or a
// popup's field.
bool types_text(const app::App& app, Taker taker) {
  switch (taker) {
    case Taker::Voice: return app.voice_modal->chat_focus;
    case Taker::Profile: return app.profile->editing_note;
    case Taker::CreateChannel: case Taker::Join: case Taker::UserPicker: case Taker::Finder:
    case Taker::Command: case Taker::Insert: return true;
    default: return false;
  }
}

// The Alt keys a text field's own key map binds.
bool binds_alt(Taker taker, const term::KeyEvent& key) {
  return taker == Taker::Finder && is_finder_quick_key(key);
}

Action take_key(app::App& app, Taker taker, const term::KeyEvent& key) {
  switch (taker) {
    case Taker::Help: help_key(app, key); return {};
    case Taker::DeleteQuestion: return delete_question_key(app, key);
    case Taker::Options: return handle_options(app, key);
    case Taker::ImageViewer: return handle_image_viewer(app, key);
    case Taker::ForegroundJob:
      if (key.code == KeyCode::Esc) app.foreground_job.reset();
      return {};
    case Taker::JobsPanel:
      if (key.code == KeyCode::Esc) app.jobs_panel_open = false;
      return {};
    case Taker::LeaveConfirm: return handle_leave_confirm(app, key);
    case Taker::ClearConfirm: return handle_clear_confirm(app, key);
    case Taker::CloseConfirm: return handle_close_channel_confirm(app, key);
    case Taker::Forum: return handle_forum_modal(app, key);
    case Taker::Voice: return handle_voice_modal(app, key);
    case Taker::CreateChannel: return handle_create_channel(app, key);
    case Taker::Join: return handle_join(app, key);
    case Taker::UserPicker: return handle_user_picker(app, key);
    case Taker::Profile: return handle_profile(app, key);
    case Taker::Finder: return handle_finder(app, key);
    case Taker::Command: return handle_command(app, key.code, key.ch);
    case Taker::Insert: return handle_insert(app, key);
    case Taker::Normal: break;
  }
  return handle_normal(app, key.code, key.ch);
}

// A paste goes where a typed character would go.
void paste_into(app::App& app, Taker taker, std::string_view pasted) {
  switch (taker) {
    case Taker::Insert: paste_into_insert(app, pasted); return;
    case Taker::Command: paste_into_field(app.command_line, pasted); return;
    case Taker::Finder:
      paste_into_field(app.finder->query, pasted);
      app.update_finder();
      return;
    case Taker::Join: paste_into_join(app, pasted); return;
    case Taker::CreateChannel: paste_into_create_channel(app, pasted); return;
    case Taker::UserPicker: paste_into_user_picker(app, pasted); return;
    case Taker::Voice: paste_into_field(app.voice_modal->chat_input, pasted); return;
    case Taker::Profile: paste_into_field(app.profile->note_input, pasted); return;
    default: return;
  }
}

}  // namespace

void handle_paste(app::App& app, const term::PasteEvent& paste) {
  const Taker taker = key_taker(app);
  const bool typed = types_text(app, taker);
  if (typed) paste_into(app, taker, paste.text);
  // The keys after a paste without its end mark are dropped for a while, wherever it went.
  if (std::optional<std::string> notice = paste_notice(paste); notice && (typed || paste.ended_without_mark()))
    app.status = std::move(*notice);
}

Action handle_key(app::App& app, const term::KeyEvent& key) {
  if (std::optional<Action> global = global_key(app, key)) return std::move(*global);
  // The quit question is drawn over everything, so it takes every key but the global ones.
  if (app.quit_confirm) return handle_quit_confirm(app, key);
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
