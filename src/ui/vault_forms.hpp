#pragma once

#include <cstddef>

#include "app/startup_form.hpp"
#include "platform/tui/surface.hpp"

// The forms before the vault is open: creating it on the first run, unlocking it after.
namespace kestrel::ui {

// The create-vault form's fields, by their lengths in characters: they are drawn as bullets.
struct NewPwFields {
  std::size_t password = 0;
  std::size_t confirm = 0;
  bool on_password = true;  // which field has the focus
};

void draw_newpw(tui::Frame& frame, const app::FormState& form, const NewPwFields& fields);

// The unlock form with a password of `password` characters, or the spinner while it is checked.
void draw_unlock(tui::Frame& frame, const app::StartupForm& form, std::size_t password);

}  // namespace kestrel::ui
