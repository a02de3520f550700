#include "input/startup_keys.hpp"

#include "input/question_keys.hpp"
#include "input/quit_keys.hpp"

namespace kestrel::input {
namespace {

using term::char_key, term::named_key, term::KeyCode;
using Kind = PickerChoice::Kind;

// A key while the delete question is shown: the main screen's question rule with only y, n and
// the quit keys answering, so that no stray key deletes an account or drops the question.
std::optional<PickerChoice> question_key(app::PickerState& picker, const term::KeyEvent& key) {
  const Answer answer = quits(key, QuitPlace::Dialog)
                            ? Answer::No
                            : answer_of(key, {.enter_agrees = false, .others_cancel = false});
  if (answer == Answer::Yes) return PickerChoice{Kind::Delete, picker.selected};
  if (answer == Answer::No) picker.asking_delete = false;
  return std::nullopt;
}

std::optional<PickerChoice> list_key(app::PickerState& picker, std::size_t count, const term::KeyEvent& key) {
  if (one_of(key, {named_key(KeyCode::Up), char_key(U'k')})) {
    if (picker.selected > 0) --picker.selected;
  } else if (one_of(key, {named_key(KeyCode::Down), char_key(U'j')})) {
    if (picker.selected + 1 < count) ++picker.selected;
  } else if (key.code == KeyCode::Enter) {
    return PickerChoice{Kind::SignIn, picker.selected};
  } else if (one_of(key, {char_key(U'a'), char_key(U'+')})) {
    return PickerChoice{Kind::Add, 0};
  } else if (one_of(key, {char_key(U'd'), char_key(U'x')})) {
    picker.asking_delete = true;
  } else if (quits(key, QuitPlace::Dialog) || same_key(key, char_key(U'q'))) {
    return PickerChoice{Kind::Quit, 0};
  }
  return std::nullopt;
}

}  // namespace

std::optional<PickerChoice> handle_picker_key(app::PickerState& picker, std::size_t accounts,
                                              const term::KeyEvent& key) {
  return picker.asking_delete ? question_key(picker, key) : list_key(picker, accounts, key);
}

}  // namespace kestrel::input
