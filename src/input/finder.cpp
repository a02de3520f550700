#include "input/finder.hpp"

#include <utility>

#include "platform/text/utf8.hpp"

namespace kestrel::input {
namespace {

using term::KeyCode;
using term::Modifiers;

app::Action jump_to(app::App& app, std::size_t index) {
  if (index >= app.finder->items.size()) return {};
  app::FinderItem item = std::move(app.finder->items[index]);
  app.close_finder();
  return app::Action::JumpTo{std::move(item.guild_id), std::move(item.channel_id)};
}

bool is_quick_key(const term::KeyEvent& key) {
  return key.code == KeyCode::Char && key.is(Modifiers::Alt) && key.ch >= U'1' && key.ch <= U'9';
}

bool is_ctrl(const term::KeyEvent& key, char32_t ch) {
  return key.code == KeyCode::Char && key.is(Modifiers::Control) && key.ch == ch;
}

}  // namespace

app::Action handle_finder(app::App& app, const term::KeyEvent& key) {
  app::FinderState& finder = *app.finder;
  if (key.code == KeyCode::Esc) {
    app.close_finder();
  } else if (key.code == KeyCode::Enter) {
    return jump_to(app, finder.selected);
  } else if (is_quick_key(key)) {
    return jump_to(app, static_cast<std::size_t>(key.ch - U'1'));
  } else if (key.code == KeyCode::Down || is_ctrl(key, U'n')) {
    if (finder.selected + 1 < finder.items.size()) ++finder.selected;
  } else if (key.code == KeyCode::Up || is_ctrl(key, U'p')) {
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
