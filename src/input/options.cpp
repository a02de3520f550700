#include "input/options.hpp"

#include <cstdint>

namespace kestrel::input {
namespace {

constexpr std::size_t last_row = 5;

// The delay steps through 5, 10 and 30 minutes, then back to 1.
std::uint64_t next_ttl(std::uint64_t secs) {
  if (secs < 300) return 300;
  if (secs < 600) return 600;
  if (secs < 1800) return 1800;
  return 60;
}

app::ImageMode next_image_mode(app::ImageMode mode) {
  switch (mode) {
    case app::ImageMode::Auto: return app::ImageMode::Halfblock;
    case app::ImageMode::Halfblock: return app::ImageMode::Kitty;
    case app::ImageMode::Kitty: return app::ImageMode::Auto;
  }
  return app::ImageMode::Auto;
}

}  // namespace

void activate_option(app::App& app, std::size_t row) {
  app::Settings& s = app.settings;
  switch (row) {
    case 0: s.images_enabled = !s.images_enabled; return;
    case 1: s.image_mode = next_image_mode(s.image_mode); return;
    case 2: s.opsec_auto_delete = !s.opsec_auto_delete; return;
    case 3: s.opsec_ttl_secs = next_ttl(s.opsec_ttl_secs); return;
    case 4: s.pgp_mode = !s.pgp_mode; return;
    default: app.options_modal.reset(); return;
  }
}

app::Action handle_options(app::App& app, const term::KeyEvent& key) {
  using term::char_key, term::named_key, term::KeyCode;
  std::size_t& row = *app.options_modal;
  if (one_of(key, {named_key(KeyCode::Up), char_key(U'k')})) {
    if (row > 0) --row;
  } else if (one_of(key, {named_key(KeyCode::Down), char_key(U'j')})) {
    if (row < last_row) ++row;
  } else if (one_of(key, {named_key(KeyCode::Enter), char_key(U' '), char_key(U'h'), char_key(U'l')})) {
    activate_option(app, row);
  } else if (one_of(key, {named_key(KeyCode::Esc), char_key(U'q')})) {
    app.options_modal.reset();
  }
  return {};
}

}  // namespace kestrel::input
