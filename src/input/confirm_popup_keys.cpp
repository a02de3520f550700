/*
 * Answers the leave-server and close-channel questions: each handler closes its question on any
 * key, then returns its request only for Enter, y or Y.
 */
#include "input/confirm_popup_keys.hpp"

namespace kestrel::input {
namespace {

bool confirms(term::KeyCode code, char32_t ch) {
  return code == term::KeyCode::Enter || (code == term::KeyCode::Char && (ch == U'y' || ch == U'Y'));
}

}  // namespace

app::Action handle_leave_confirm(app::App& app, term::KeyCode code, char32_t ch) {
  // The question must be open, as it is dereferenced; it is copied out before the reset.
  const app::LeaveConfirm question = *app.leave_confirm;
  app.leave_confirm.reset();
  if (!confirms(code, ch)) return {};
  return app::Action::LeaveGuild{question.guild_id};
}

app::Action handle_close_channel_confirm(app::App& app, term::KeyCode code, char32_t ch) {
  const app::CloseChannelConfirm question = *app.close_confirm;
  app.close_confirm.reset();
  if (!confirms(code, ch)) return {};
  return app::Action::CloseChannel{question.channel_id};
}

}  // namespace kestrel::input
