#include "input/leave_confirm.hpp"

#include <utility>

#include "input/shared_keys.hpp"

namespace kestrel::input {

// Unlike the delete question, every other key cancels.
app::Action handle_leave_confirm(app::App& app, const term::KeyEvent& key) {
  app::LeaveConfirm question = std::move(*app.leave_confirm);
  app.leave_confirm.reset();
  if (!is_confirm_key(key)) return {};
  return app::Action::LeaveGuild{std::move(question.guild_id)};
}

}  // namespace kestrel::input
