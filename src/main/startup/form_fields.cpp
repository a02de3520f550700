#include "main/startup/form_fields.hpp"

#include "input/text_field_keys.hpp"

namespace kestrel::main {

bool edit_field(app::FormState& form, SecretText& field, const term::KeyEvent& key) {
  const std::optional<input::FieldEdit> edit = input::field_edit(key);
  if (!edit) return false;
  if (edit->kind == input::FieldEdit::Kind::Type) field.append(edit->ch);
  else field.drop_last();
  form.error.reset();
  return true;
}

bool edit_field(app::FormState& form, std::string& field, const term::KeyEvent& key) {
  if (!input::edit_text_field(field, key)) return false;
  form.error.reset();
  return true;
}

}  // namespace kestrel::main
