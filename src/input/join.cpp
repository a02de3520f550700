#include "input/join.hpp"

#include <string>

#include "input/invite_code.hpp"
#include "input/text_field_keys.hpp"

namespace kestrel::input {

void paste_into_join(app::App& app, std::string_view pasted) {
  app::JoinModal& join = *app.join_modal;
  if (join.form.busy) return;
  paste_into_field(join.input, pasted);
  app::form_edited(join.form);
}

app::Action handle_join(app::App& app, const term::KeyEvent& key) {
  app::JoinModal& join = *app.join_modal;
  if (key.code == term::KeyCode::Esc) {
    app.join_modal.reset();
    return {};
  }
  if (join.form.busy) return {};
  if (edit_text_field(join.input, key)) {
    app::form_edited(join.form);
    return {};
  }
  if (key.code != term::KeyCode::Enter) return {};
  const std::string_view invite = extract_invite_code(join.input);
  if (is_unusable_invite_code(invite)) {
    app::fail_form(join.form, "paste a discord invite link or code");
    return {};
  }
  app::start_check(join.form);
  return app::Action::JoinInvite{std::string(invite)};
}

}  // namespace kestrel::input
