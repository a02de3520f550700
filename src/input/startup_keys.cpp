#include "input/startup_keys.hpp"

#include "input/account_list_keys.hpp"
#include "input/question_keys.hpp"
#include "input/quit_keys.hpp"

namespace kestrel::input {
namespace {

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
  if (quits(key, QuitPlace::Dialog)) return PickerChoice{Kind::Quit, 0};
  const AccountListStep step = account_list_key(picker.selected, count, key, {.deletes = true});
  switch (step.kind) {
    case AccountListStep::Kind::Stay: break;
    case AccountListStep::Kind::Choose: return PickerChoice{Kind::SignIn, step.index};
    case AccountListStep::Kind::Add: return PickerChoice{Kind::Add, 0};
    case AccountListStep::Kind::Delete: picker.asking_delete = true; break;
    case AccountListStep::Kind::Leave: return PickerChoice{Kind::Quit, 0};
  }
  return std::nullopt;
}

}  // namespace

std::optional<PickerChoice> handle_picker_key(app::PickerState& picker, std::size_t accounts,
                                              const term::KeyEvent& key) {
  return picker.asking_delete ? question_key(picker, key) : list_key(picker, accounts, key);
}

}  // namespace kestrel::input
