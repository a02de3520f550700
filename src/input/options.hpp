#pragma once

#include <cstddef>

#include "app/action.hpp"
#include "app/app.hpp"
#include "app/option_rows.hpp"
#include "platform/term/events.hpp"

namespace kestrel::input {

// The keys of the options popup, while it is open and nothing above it takes the key: Up/k and
// Down/j move between the rows of `rows` and the close button after them, Enter, Space, h or l
// change the selected row's option (or close), Esc or q close.
app::Action handle_options(app::App& app, const term::KeyEvent& key, app::OptionRows rows);

// The same over the program's own rows (`app::option_rows`).
inline app::Action handle_options(app::App& app, const term::KeyEvent& key) {
  return handle_options(app, key, app::option_rows());
}

// What Enter, Space, h or l do on row `row`: change that row's option; the close button closes.
void activate_option(app::App& app, std::size_t row, app::OptionRows rows);

}  // namespace kestrel::input
