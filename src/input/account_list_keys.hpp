#pragma once

#include <cstddef>

#include "platform/term/events.hpp"

// The keys of a list of accounts: the start-up account picker and the main screen's session
// switcher. Letters are matched exactly (a capital is another key) and Control held with one is
// not looked at, so Ctrl-j moves as j does.
namespace kestrel::input {

// What a list takes besides moving a row up or down (Up, k, Down, j), choosing the highlighted
// account (Enter), adding one (a, +) and leaving (q, Esc).
struct AccountListKeys {
  bool jumps = false;    // g and G go to the first and last row; 1 to 9 choose that account
  bool deletes = false;  // d and x ask to delete the highlighted account
};

// What a key asked of the list; any key not listed asks nothing.
struct AccountListStep {
  enum class Kind { Stay, Choose, Add, Delete, Leave };
  Kind kind = Kind::Stay;
  std::size_t index = 0;  // Choose and Delete: a row of the list
};

// A key of a list of `count` accounts with row `selected` highlighted: moves it within the list,
// or says what else the key asks.
AccountListStep account_list_key(std::size_t& selected, std::size_t count, const term::KeyEvent& key,
                                 AccountListKeys keys);

// The session switcher's keys: the list's with its jumps, and Ctrl-s, which opened it, closes it
// as q and Esc do. It takes every key while open: the main screen's quit key is not among them.
AccountListStep handle_switcher_key(std::size_t& selected, std::size_t count, const term::KeyEvent& key);

}  // namespace kestrel::input
