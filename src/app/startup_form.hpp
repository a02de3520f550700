#pragma once

#include <cstddef>

#include "app/form_state.hpp"

namespace kestrel::app {

// A start-up form (create vault, unlock, add account): a form whose dialog turns its own spinner,
// having no main screen whose tick it could follow.
struct StartupForm : FormState {
  std::size_t tick = 0;  // the spinner's frame
};

// The account picker: the highlighted account and whether it asks before deleting it.
struct PickerState {
  std::size_t selected = 0;
  bool asking_delete = false;
};

}  // namespace kestrel::app
