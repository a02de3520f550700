#include "input/quit_keys.hpp"

#include "app/dropped_work.hpp"
#include "app/popup_stack.hpp"
#include "input/question_keys.hpp"
#include "input/text_field_keys.hpp"

namespace kestrel::input {
namespace {

// The lower-case c with Control. Control held with others still counts: Esc then Ctrl-c in quick
// succession arrives as Ctrl+Alt+c.
bool is_ctrl_c(const term::KeyEvent& key) {
  return key.code == term::KeyCode::Char && key.ch == U'c' && key.is(term::Modifiers::Control);
}

}  // namespace

bool quits(const term::KeyEvent& key, QuitPlace place) {
  if (is_ctrl_c(key)) return true;
  switch (place) {
    case QuitPlace::MainScreen: return false;
    case QuitPlace::Dialog: return key.code == term::KeyCode::Esc;
    case QuitPlace::DialogForm: return key.code == term::KeyCode::Esc || key_after_escape(key).has_value();
  }
  return false;
}

app::Action ask_to_quit(app::App& app) {
  if (app.quit_confirm || app::dropped_by_quitting(app).empty()) {
    app.quit_confirm.reset();
    return app::Action::Quit{};
  }
  // On top of whatever is open: a question beneath waits for its answer until this one is gone.
  app.quit_confirm.emplace();
  app::raise_popup(app, app::Popup::QuitQuestion);
  return {};
}

app::Action handle_quit_confirm(app::App& app, const term::KeyEvent& key) {
  return answer_question(app.quit_confirm, key, {}, [](app::QuitConfirm) { return app::Action::Quit{}; });
}

}  // namespace kestrel::input
