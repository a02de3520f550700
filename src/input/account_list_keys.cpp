/*
 * Maps a key press to a step in an account list. It moves the selected row in place and returns
 * Choose, Add, Delete, Leave or Stay, with a row index where one applies. The jumps (digits, g and
 * G) and deletion (d and x) work only when AccountListKeys turns them on. The switcher adds
 * Control+S to leave.
 */
#include "input/account_list_keys.hpp"

#include <optional>

namespace kestrel::input {
namespace {

using term::char_key, term::named_key, term::KeyCode;
using Kind = AccountListStep::Kind;

AccountListStep step(Kind kind, std::size_t index = 0) { return {kind, index}; }

// A digit from 1 to 9 names the account on that row, counted from 1; none past the list.
std::optional<std::size_t> named_row(const term::KeyEvent& key, std::size_t count) {
  if (key.code != KeyCode::Char || key.ch < U'1' || key.ch > U'9') return std::nullopt;
  const auto row = static_cast<std::size_t>(key.ch - U'1');
  // '3' with a count of 5 gives row 2, while '3' with a count of 2 gives none.
  if (row >= count) return std::nullopt;
  return row;
}

}  // namespace

AccountListStep account_list_key(std::size_t& selected, std::size_t count, const term::KeyEvent& key,
                                 AccountListKeys keys) {
  if (one_of(key, {named_key(KeyCode::Up), char_key(U'k')})) {
    // Movement stops at the ends rather than wrapping around.
    if (selected > 0) --selected;
  } else if (one_of(key, {named_key(KeyCode::Down), char_key(U'j')})) {
    if (selected + 1 < count) ++selected;
  } else if (key.code == KeyCode::Enter) {
    // Enter on an empty list falls through to Stay.
    if (selected < count) return step(Kind::Choose, selected);
  } else if (one_of(key, {char_key(U'a'), char_key(U'+')})) {
    return step(Kind::Add);
  } else if (key.code == KeyCode::Esc || same_key(key, char_key(U'q'))) {
    return step(Kind::Leave);
  } else if (keys.deletes && one_of(key, {char_key(U'd'), char_key(U'x')})) {
    if (selected < count) return step(Kind::Delete, selected);
  } else if (keys.jumps && same_key(key, char_key(U'g'))) {
    selected = 0;
  } else if (keys.jumps && same_key(key, char_key(U'G'))) {
    if (count > 0) selected = count - 1;
  } else if (const std::optional<std::size_t> row = keys.jumps ? named_row(key, count) : std::nullopt) {
    return step(Kind::Choose, *row);
  }
  return step(Kind::Stay);
}

AccountListStep handle_switcher_key(std::size_t& selected, std::size_t count, const term::KeyEvent& key) {
  // Checked first, so Control+S leaves; the switcher then turns jumps on and leaves deletes at its
  // default.
  if (same_key(key, char_key(U's')) && key.is(term::Modifiers::Control)) return step(Kind::Leave);
  return account_list_key(selected, count, key, {.jumps = true});
}

}  // namespace kestrel::input
