#pragma once

#include <string>

#include "app/startup_form.hpp"
#include "main/secret_text.hpp"
#include "platform/term/events.hpp"

namespace kestrel::main {

// A start-up form's field edited by the keys every text field takes (input::field_edit); an
// edit clears the form's error. True when the key was an edit.
bool edit_field(app::FormState& form, SecretText& field, const term::KeyEvent& key);
bool edit_field(app::FormState& form, std::string& field, const term::KeyEvent& key);

}  // namespace kestrel::main
