/*
 * Keys of the finder popup: typing and Backspace edit the query and refilter through
 * update_finder, the arrows or their alternatives move the highlight within the results, and Enter
 * or a quick key jumps to one and closes the finder.
 */
#include "input/finder.hpp"

#include <utility>

#include "input/shared_keys.hpp"
#include "platform/text/utf8.hpp"

namespace kestrel::input {
namespace {

using term::KeyCode;
using term::Modifiers;

app::Action jump_to(app::App& app, std::size_t index) {
  // An index past the results does nothing and the finder stays open: Alt-9 with three results, or
  // Enter with none.
  if (index >= app.finder->items.size()) return {};
  // Moved out first, so the jump does not depend on what close_finder does to the list.
  app::FinderItem item = std::move(app.finder->items[index]);
  app.close_finder();
  return app::Action::JumpTo{std::move(item.guild_id), std::move(item.channel_id)};
}

}  // namespace

bool is_finder_quick_key(const term::KeyEvent& key) {
  return key.ch >= U'1' && key.ch <= U'9' && key == term::alt(key.ch);
}

app::Action handle_finder(app::App& app, const term::KeyEvent& key) {
  app::FinderState& finder = *app.finder;
  if (key.code == KeyCode::Esc) {
    app.close_finder();
  } else if (key.code == KeyCode::Enter) {
    return jump_to(app, finder.selected);
  } else if (is_finder_quick_key(key)) {
    // Alt-3 gives index 2, the third result.
    return jump_to(app, static_cast<std::size_t>(key.ch - U'1'));
  } else if (is_down_key(key)) {
    if (finder.selected + 1 < finder.items.size()) ++finder.selected;
  } else if (is_up_key(key)) {
    if (finder.selected > 0) --finder.selected;
  } else if (key.code == KeyCode::Backspace) {
    text::drop_last_scalar(finder.query);
    app.update_finder();
  } else if (key.code == KeyCode::Char && !key.is(Modifiers::Control)) {
    text::append_utf8(finder.query, key.ch);
    app.update_finder();
  }
  return {};
}

}  // namespace kestrel::input
