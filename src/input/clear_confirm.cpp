#include "input/clear_confirm.hpp"

#include <utility>

namespace kestrel::input {

app::Action handle_clear_confirm(app::App& app, const term::KeyEvent& key) {
  app::ClearConfirm confirm = std::move(*app.clear_confirm);
  app.clear_confirm.reset();
  // Enter cancels too: "/" then Enter opened this question, and a second Enter must not purge.
  if (one_of(key, {term::char_key(U'y'), term::char_key(U'Y')}))
    return app::Action::ClearMessages{std::move(confirm.channel_id)};
  return {};
}

}  // namespace kestrel::input
