/*
 * Keys of the options popup: app.options_modal holds the selected row, from 0 up to the close
 * button's row, and activating a row changes its option at once.
 */
#include "input/options.hpp"

namespace kestrel::input {

void activate_option(app::App& app, std::size_t row, app::OptionRows rows) {
  // Any row past the given rows is the close button, so activating it closes the popup.
  if (row < rows.size()) rows[row].activate(app.settings);
  else app.options_modal.reset();
}

app::Action handle_options(app::App& app, const term::KeyEvent& key, app::OptionRows rows) {
  using term::char_key, term::named_key, term::KeyCode;
  // The popup must be open, as its row is dereferenced without a check.
  std::size_t& row = *app.options_modal;
  if (one_of(key, {named_key(KeyCode::Up), char_key(U'k')})) {
    if (row > 0) --row;
  } else if (one_of(key, {named_key(KeyCode::Down), char_key(U'j')})) {
    // Down stops at close_row(rows) and Up at 0; neither wraps.
    if (row < app::close_row(rows)) ++row;
  } else if (one_of(key, {named_key(KeyCode::Enter), char_key(U' '), char_key(U'h'), char_key(U'l')})) {
    activate_option(app, row, rows);
  } else if (one_of(key, {named_key(KeyCode::Esc), char_key(U'q')})) {
    app.options_modal.reset();
  }
  return {};
}

}  // namespace kestrel::input
