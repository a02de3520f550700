/*
 * Applies key edits and pastes to start-up form fields, in a secret-text variant and a
 * plain-string variant. A key that is no edit leaves the form untouched; every edit and every
 * paste calls form_edited.
 */
#include "main/startup/form_fields.hpp"

#include "input/text_field_keys.hpp"
#include "platform/crypto/secret_key.hpp"

namespace kestrel::main {

bool edit_field(app::FormState& form, crypto::SecretText& field, const term::KeyEvent& key) {
  const std::optional<input::FieldEdit> edit = input::field_edit(key);
  if (!edit) return false;
  // Any edit that is not typing removes the last character.
  if (edit->kind == input::FieldEdit::Kind::Type) field.append(edit->ch);
  else field.drop_last();
  app::form_edited(form);
  return true;
}

bool edit_field(app::FormState& form, std::string& field, const term::KeyEvent& key) {
  if (!input::edit_text_field(field, key)) return false;
  app::form_edited(form);
  return true;
}

void paste_into_field(app::FormState& form, crypto::SecretText& field, std::string_view pasted) {
  std::string typed = input::pasted_text(pasted, input::LineBreaks::Drop);
  field.append(typed);
  // The one-line copy is wiped once it has been appended, leaving the text only in the field.
  crypto::wipe(typed);
  app::form_edited(form);
}

void paste_into_field(app::FormState& form, std::string& field, std::string_view pasted) {
  input::paste_into_field(field, pasted);
  app::form_edited(form);
}

}  // namespace kestrel::main
