/*
 * Handles keys of the join popup: Esc closes it, typed keys edit the field and clear the error,
 * and Enter checks the extracted code before asking to join.
 */
#include "input/join_popup_keys.hpp"

#include <string>

#include "input/invite_code.hpp"
#include "input/typed_text.hpp"

namespace kestrel::input {

app::Action handle_join(app::App& app, term::KeyCode code, char32_t ch) {
  app::JoinModal& join = *app.join_modal;
  if (code == term::KeyCode::Esc) {
    app.join_modal.reset();
    return {};
  }
  // While a join is submitting, every key but Esc is ignored, so Enter cannot send the request
  // twice.
  if (join.submitting) return {};
  if (edit_typed_text(join.input, code, ch)) {
    join.error.reset();
    return {};
  }
  if (code != term::KeyCode::Enter) return {};
  const std::string_view invite = extract_invite_code(join.input);
  if (!is_sendable_invite_code(invite)) {
    join.error = "paste a discord invite link or code";
    return {};
  }
  join.submitting = true;
  join.error.reset();
  return app::Action::JoinInvite{std::string(invite)};
}

}  // namespace kestrel::input
