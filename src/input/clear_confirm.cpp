#include "input/clear_confirm.hpp"

#include <utility>

namespace kestrel::input {

app::Action handle_clear_confirm(app::App& app, const term::KeyEvent& key) {
  app::ClearConfirm confirm = std::move(*app.clear_confirm);
  app.clear_confirm.reset();
  // Enter cancels too: "/" then Enter opened this question, and a second Enter must not purge.
  if (key.code == term::KeyCode::Char && (key.ch == U'y' || key.ch == U'Y'))
    return app::Action::ClearMessages{std::move(confirm.channel_id)};
  return {};
}

}  // namespace kestrel::input
