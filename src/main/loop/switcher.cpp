#include "main/loop/switcher.hpp"

namespace kestrel::main {

std::size_t position_of(std::span<const vault::Account> accounts, std::string_view user_id) {
  for (std::size_t i = 0; i < accounts.size(); ++i)
    if (accounts[i].user_id == user_id) return i;
  return 0;
}

SwitcherStep handle_switcher_key(std::size_t& selected, std::size_t accounts, const term::KeyEvent& key) {
  using term::char_key, term::named_key, term::KeyCode;
  if (one_of(key, {named_key(KeyCode::Down), char_key(U'j')})) {
    if (selected + 1 < accounts) ++selected;
    return {SwitcherStep::Stay{}};
  }
  if (one_of(key, {named_key(KeyCode::Up), char_key(U'k')})) {
    if (selected > 0) --selected;
    return {SwitcherStep::Stay{}};
  }
  if (key.code == KeyCode::Enter) {
    if (selected < accounts) return {SwitcherStep::SwitchTo{selected}};
    return {SwitcherStep::Stay{}};
  }
  if (key.code == KeyCode::Esc) return {SwitcherStep::Close{}};
  if (key.code != KeyCode::Char) return {SwitcherStep::Stay{}};
  switch (key.ch) {
    case U'g': selected = 0; break;
    case U'G': if (accounts > 0) selected = accounts - 1; break;
    case U'a': case U'+': return {SwitcherStep::AddAccount{}};
    case U'q': return {SwitcherStep::Close{}};
    case U's':
      if (key.is(term::Modifiers::Control)) return {SwitcherStep::Close{}};
      break;
    default:
      if (key.ch >= U'1' && key.ch <= U'9') {
        const auto digit = static_cast<std::size_t>(key.ch - U'0');
        if (digit <= accounts) return {SwitcherStep::SwitchTo{digit - 1}};
      }
  }
  return {SwitcherStep::Stay{}};
}

std::optional<QuickDirection> quick_switch_key(const term::KeyEvent& key) {
  if (!key.is(term::Modifiers::Control)) return std::nullopt;
  if (key.code == term::KeyCode::BackTab) return QuickDirection::Backward;
  if (key.code != term::KeyCode::Tab) return std::nullopt;
  return key.is(term::Modifiers::Shift) ? QuickDirection::Backward : QuickDirection::Forward;
}

std::size_t step_target(std::size_t base, std::size_t accounts, QuickDirection direction) {
  if (direction == QuickDirection::Forward) return (base + 1) % accounts;
  return (base % accounts + accounts - 1) % accounts;
}

std::vector<ui::SwitcherRow> switcher_rows(std::span<const vault::Account> accounts, const LiveApp& live,
                                           std::string_view active) {
  std::vector<ui::SwitcherRow> rows;
  rows.reserve(accounts.size());
  for (const vault::Account& account : accounts)
    rows.push_back({account.label, account.username, live(account.user_id), account.user_id == active});
  return rows;
}

}  // namespace kestrel::main
