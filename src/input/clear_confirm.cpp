#include "input/clear_confirm.hpp"

#include <utility>

#include "input/question_keys.hpp"

namespace kestrel::input {

app::Action handle_clear_confirm(app::App& app, const term::KeyEvent& key) {
  // Enter cancels too: "/" then Enter opened this question, and a second Enter must not purge.
  return answer_question(app.clear_confirm, key, {.enter_agrees = false, .others_cancel = true},
                         [](app::ClearConfirm asked) { return app::Action::ClearMessages{std::move(asked.channel_id)}; });
}

}  // namespace kestrel::input
