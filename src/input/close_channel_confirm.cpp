#include "input/close_channel_confirm.hpp"

#include <utility>

#include "input/question_keys.hpp"

namespace kestrel::input {

// Unlike the delete question, every other key cancels.
app::Action handle_close_channel_confirm(app::App& app, const term::KeyEvent& key) {
  return answer_question(app.close_confirm, key, {}, [](app::CloseChannelConfirm asked) {
    return app::Action::CloseChannel{std::move(asked.channel_id)};
  });
}

}  // namespace kestrel::input
