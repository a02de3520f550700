/*
 * Helpers for account switching: finding an account's position, reading Ctrl+Tab as a quick-switch
 * direction, stepping a target around the list, and building the switcher's rows from the
 * accounts, their live Apps and their saved state.
 */
#include "main/loop/switcher.hpp"

namespace kestrel::main {

std::size_t position_of(std::span<const vault::Account> accounts, std::string_view user_id) {
  for (std::size_t i = 0; i < accounts.size(); ++i)
    if (accounts[i].user_id == user_id) return i;
  // An unknown user id falls back to the first account.
  return 0;
}

std::optional<QuickDirection> quick_switch_key(const term::KeyEvent& key) {
  if (!key.is(term::Modifiers::Control)) return std::nullopt;
  // Some terminals report Shift+Tab as BackTab, so it counts as backward whatever the Shift bit
  // says.
  if (key.code == term::KeyCode::BackTab) return QuickDirection::Backward;
  if (key.code != term::KeyCode::Tab) return std::nullopt;
  return key.is(term::Modifiers::Shift) ? QuickDirection::Backward : QuickDirection::Forward;
}

std::size_t step_target(std::size_t base, std::size_t accounts, QuickDirection direction) {
  if (direction == QuickDirection::Forward) return (base + 1) % accounts;
  // `base % accounts` keeps an out-of-range base in range; with 3 accounts, backward from 0 gives
  // (0+3-1)%3 = 2.
  return (base % accounts + accounts - 1) % accounts;
}

std::vector<ui::SwitcherRow> switcher_rows(std::span<const vault::Account> accounts, const LiveApp& live,
                                           std::string_view active, const UnsavedAccount& unsaved) {
  std::vector<ui::SwitcherRow> rows;
  rows.reserve(accounts.size());
  for (const vault::Account& account : accounts)
    rows.push_back({account.label, account.username, live(account.user_id), account.user_id == active,
                    unsaved && unsaved(account.user_id)});
  return rows;
}

}  // namespace kestrel::main
