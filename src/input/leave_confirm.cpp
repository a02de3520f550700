#include "input/leave_confirm.hpp"

#include <utility>

#include "input/question_keys.hpp"

namespace kestrel::input {

// Unlike the delete question, every other key cancels.
app::Action handle_leave_confirm(app::App& app, const term::KeyEvent& key) {
  return answer_question(app.leave_confirm, key, {},
                         [](app::LeaveConfirm asked) { return app::Action::LeaveGuild{std::move(asked.guild_id)}; });
}

}  // namespace kestrel::input
