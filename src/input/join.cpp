/*
 * Routes keys and pastes of the join popup through the shared one-field editor, and on Enter turns
 * the typed link into a join request or an error on the form.
 */
#include "input/join.hpp"

#include <string>

#include "input/invite_code.hpp"
#include "input/text_field_keys.hpp"

namespace kestrel::input {

void paste_into_join(app::App& app, std::string_view pasted) {
  app::JoinModal& join = *app.join_modal;
  paste_into_one_field(join.input, join.form, pasted);
}

app::Action handle_join(app::App& app, const term::KeyEvent& key) {
  app::JoinModal& join = *app.join_modal;
  switch (one_field_key(join.input, join.form, key)) {
    // Close drops the popup; Taken means the field used the key itself.
    case OneFieldKey::Close: app.join_modal.reset(); return {};
    case OneFieldKey::Taken: return {};
    case OneFieldKey::Free: break;
  }
  // Only an Enter the field did not take goes on to submit.
  if (key.code != term::KeyCode::Enter) return {};
  const std::string_view invite = extract_invite_code(join.input);
  // An empty code, ".", or ".." is refused here, before any request is made.
  if (is_unusable_invite_code(invite)) {
    app::fail_form(join.form, "paste a discord invite link or code");
    return {};
  }
  app::start_check(join.form);
  return app::Action::JoinInvite{std::string(invite)};
}

}  // namespace kestrel::input
