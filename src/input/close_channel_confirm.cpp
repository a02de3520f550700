#include "input/close_channel_confirm.hpp"

#include <utility>

#include "input/shared_keys.hpp"

namespace kestrel::input {

// Unlike the delete question, every other key cancels.
app::Action handle_close_channel_confirm(app::App& app, const term::KeyEvent& key) {
  app::CloseChannelConfirm question = std::move(*app.close_confirm);
  app.close_confirm.reset();
  if (!is_confirm_key(key)) return {};
  return app::Action::CloseChannel{std::move(question.channel_id)};
}

}  // namespace kestrel::input
