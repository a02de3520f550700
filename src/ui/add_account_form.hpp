#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "app/startup_form.hpp"
#include "platform/tui/surface.hpp"

namespace kestrel::ui {

// The add-account form's fields: the token, drawn as bullets, and once it is verified the label
// as typed.
struct AddFields {
  std::size_t token = 0;  // characters
  std::string_view label = {};
  std::optional<std::string_view> verified = {};  // the user name the token signed in as
  bool on_token = true;                      // the token field is shown, else the label's
};

void draw_add(tui::Frame& frame, const app::StartupForm& form, const AddFields& fields);

}  // namespace kestrel::ui
