/*
 * Handles the user picker's keys and pastes. Typing filters the query, Space toggles the
 * highlighted result in the picked set, Up and Down move within app.picker_results(), and Enter
 * submits. Each change to the query puts the highlight back at 0 and clears the form's error. Once
 * submit starts the form's check, every key but Esc is ignored until busy clears. Both entry
 * points dereference app.user_picker, so it must be open.
 */
#include "input/user_picker.hpp"

#include <string>
#include <vector>

#include "input/shared_keys.hpp"
#include "input/text_field_keys.hpp"
#include "platform/text/utf8.hpp"

namespace kestrel::input {
namespace {

void toggle_highlighted(app::App& app) {
  app::UserPicker& picker = *app.user_picker;
  const auto results = app.picker_results();
  // With an empty or shrunken result list an out-of-range highlight toggles nothing.
  if (picker.selected >= results.size()) return;
  const std::string& id = results[picker.selected]->id;
  // erase returns 0 when the id was not picked, so one call toggles either way.
  if (!picker.picked.erase(id)) picker.picked.insert(id);
}

app::Action submit(app::UserPicker& picker) {
  if (picker.picked.empty()) {
    app::fail_form(picker.form, "select at least one user with Space");
    return {};
  }
  app::start_check(picker.form);
  std::vector<std::string> ids(picker.picked.begin(), picker.picked.end());
  // A set target_group adds users to that existing group; without one a new group DM is created.
  // The ids follow the picked set's iteration order.
  if (picker.target_group) return app::Action::AddRecipients{*picker.target_group, std::move(ids)};
  return app::Action::CreateGroupDm{std::move(ids)};
}

// The query changed: the best match is highlighted again and the old error no longer applies.
void query_changed(app::UserPicker& picker) {
  picker.selected = 0;
  app::form_edited(picker.form);
}

}  // namespace

void paste_into_user_picker(app::App& app, std::string_view pasted) {
  app::UserPicker& picker = *app.user_picker;
  if (picker.form.busy) return;
  paste_into_field(picker.query, pasted);  // blanks too: a paste toggles nobody
  query_changed(picker);
}

app::Action handle_user_picker(app::App& app, const term::KeyEvent& key) {
  app::UserPicker& picker = *app.user_picker;
  using term::KeyCode;
  if (key.code == KeyCode::Esc) {
    app.user_picker.reset();
    return {};
  }
  if (picker.form.busy) return {};
  // Characters held with Control are not typed, so Ctrl-p and Ctrl-n reach the highlight checks
  // and Ctrl-Space toggles nothing.
  const bool typed = key.code == KeyCode::Char && !key.is(term::Modifiers::Control);
  if (typed && key.ch == U' ') {
    toggle_highlighted(app);
  } else if (is_up_key(key)) {
    if (picker.selected > 0) --picker.selected;
  } else if (is_down_key(key)) {
    // Bounded by the current result count, so Down stops at the last match.
    if (picker.selected + 1 < app.picker_results().size()) ++picker.selected;
  } else if (typed) {
    text::append_utf8(picker.query, key.ch);
    query_changed(picker);
  } else if (key.code == KeyCode::Backspace) {
    text::drop_last_scalar(picker.query);
    query_changed(picker);
  } else if (key.code == KeyCode::Enter) {
    return submit(picker);
  }
  return {};
}

}  // namespace kestrel::input
