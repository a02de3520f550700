#pragma once

#include <string>
#include <string_view>

#include "app/startup_form.hpp"
#include "platform/crypto/secret_text.hpp"
#include "platform/term/events.hpp"

namespace kestrel::main {

// A start-up form's field edited by the keys every text field takes (input::field_edit); an
// edit clears the form's error. True when the key was an edit.
bool edit_field(app::FormState& form, crypto::SecretText& field, const term::KeyEvent& key);
bool edit_field(app::FormState& form, std::string& field, const term::KeyEvent& key);

// A paste into a start-up form's field: one line of it (input::pasted_text), which clears the
// form's error as an edit does. What was pasted leaves no copy but in the field.
void paste_into_field(app::FormState& form, crypto::SecretText& field, std::string_view pasted);
void paste_into_field(app::FormState& form, std::string& field, std::string_view pasted);

}  // namespace kestrel::main
