/*
 * Checks, from one table, that the account switcher and the start-up picker answer each key as
 * expected. Two adapters run a key through handle_switcher_key or handle_picker_key and turn the
 * outcome into a short word. The selection is passed by reference, so each case checks both the
 * word and where the highlight ends up. Rows that share a name state that the two lists agree on
 * that key.
 */
#include <gtest/gtest.h>

#include <string>

#include "input/account_list_keys.hpp"
#include "input/startup_keys.hpp"

namespace kestrel::input {
namespace {

using term::char_key;
using term::ctrl;
using term::KeyCode;
using term::KeyEvent;
using term::named_key;

// Picks which handler a case runs through, and which prefix its trace line gets.
enum class List { Switcher, Picker };

// What a key did, as text, so that one table reads for both lists: "stay", "leave", "choose 2",
// "add", and for the picker "ask" when the delete question opened.
std::string switcher_step(std::size_t& selected, std::size_t accounts, const KeyEvent& key) {
  // The handler moves `selected` in place and returns a step; only Choose and Delete carry an
  // index worth printing.
  const AccountListStep step = handle_switcher_key(selected, accounts, key);
  switch (step.kind) {
    case AccountListStep::Kind::Stay: return "stay";
    case AccountListStep::Kind::Leave: return "leave";
    case AccountListStep::Kind::Add: return "add";
    case AccountListStep::Kind::Choose: return "choose " + std::to_string(step.index);
    case AccountListStep::Kind::Delete: return "delete " + std::to_string(step.index);
  }
  // Reached only if the step's kind is none of the listed enumerators; "?" then matches no
  // expected word.
  return "?";
}

std::string picker_step(std::size_t& selected, std::size_t accounts, const KeyEvent& key) {
  // The picker keeps its highlight inside app::PickerState, so a state is built from `selected`
  // with the delete question closed. Its highlight is copied back afterwards, so the caller sees
  // movement just as it does for the switcher.
  app::PickerState picker{selected, false};
  const std::optional<PickerChoice> choice = handle_picker_key(picker, accounts, key);
  selected = picker.selected;
  // No choice means the picker used the key itself. A set asking_delete separates d or x ("ask")
  // from movement and unread keys ("stay").
  if (!choice) return picker.asking_delete ? "ask" : "stay";
  switch (choice->kind) {
    // Quit is written as "leave", so picker rows use the switcher's word for closing.
    case PickerChoice::Kind::Quit: return "leave";
    case PickerChoice::Kind::Add: return "add";
    case PickerChoice::Kind::SignIn: return "choose " + std::to_string(choice->index);
    case PickerChoice::Kind::Delete: return "delete " + std::to_string(choice->index);
  }
  return "?";
}

// The switcher and the start-up picker move, choose, add and leave alike; the switcher alone
// jumps (g, G, digits) and closes on Ctrl-s, its opener; the picker alone asks to delete and
// quits on Ctrl-c, which the switcher leaves unread.
TEST(AccountListKeys, MoveChooseAddDeleteAndLeave) {
  // selected_after is checked even for Choose: '3' with three accounts chooses index 2 yet leaves
  // the highlight at 0, so digits count from 1 and never move it.
  struct Case {
    const char* name;
    List list;
    std::size_t accounts, selected;
    KeyEvent key;
    const char* step;
    std::size_t selected_after;
  };
  // Short names keep each row on one line.
  constexpr List S = List::Switcher, P = List::Picker;
  const Case cases[] = {
      {"j moves down", S, 3, 0, char_key('j'), "stay", 1},
      {"j moves down", P, 3, 0, char_key('j'), "stay", 1},
      {"Down stops at the last row", S, 3, 2, named_key(KeyCode::Down), "stay", 2},
      {"Down stops at the last row", P, 3, 2, named_key(KeyCode::Down), "stay", 2},
      {"k moves up", S, 3, 2, char_key('k'), "stay", 1},
      {"Up stops at the first row", S, 3, 0, named_key(KeyCode::Up), "stay", 0},
      {"Up stops at the first row", P, 3, 0, named_key(KeyCode::Up), "stay", 0},
      {"Control is not looked at for other letters", S, 3, 0, ctrl('j'), "stay", 1},
      {"Control is not looked at for other letters", P, 3, 0, ctrl('j'), "stay", 1},
      {"a capital letter is that letter", S, 3, 0, char_key('J'), "stay", 0},
      {"a capital letter is that letter", P, 3, 1, char_key('K'), "stay", 1},
      {"g goes to the top", S, 3, 2, char_key('g'), "stay", 0},
      {"g is no picker key", P, 3, 2, char_key('g'), "stay", 2},
      {"G goes to the bottom", S, 3, 0, char_key('G'), "stay", 2},
      {"G is no picker key", P, 3, 0, char_key('G'), "stay", 0},
      {"G with no accounts", S, 0, 0, char_key('G'), "stay", 0},
      {"Enter chooses the selected row", S, 3, 1, named_key(KeyCode::Enter), "choose 1", 1},
      {"Enter chooses the selected row", P, 3, 1, named_key(KeyCode::Enter), "choose 1", 1},
      {"Enter with no accounts", S, 0, 0, named_key(KeyCode::Enter), "stay", 0},
      {"a digit names an account", S, 3, 0, char_key('3'), "choose 2", 0},
      {"a digit past the list", S, 3, 0, char_key('4'), "stay", 0},
      {"0 names nothing, ten accounts", S, 10, 0, char_key('0'), "stay", 0},
      {"9 of ten accounts", S, 10, 0, char_key('9'), "choose 8", 0},
      {"Ctrl with a digit", S, 3, 0, ctrl('2'), "choose 1", 0},
      {"a digit is no picker key", P, 3, 0, char_key('2'), "stay", 0},
      {"a adds", S, 3, 0, char_key('a'), "add", 0},
      {"a adds", P, 3, 0, char_key('a'), "add", 0},
      {"+ adds", S, 3, 0, char_key('+'), "add", 0},
      {"+ adds", P, 3, 0, char_key('+'), "add", 0},
      {"d asks to delete", P, 3, 1, char_key('d'), "ask", 1},
      {"x asks to delete", P, 3, 1, char_key('x'), "ask", 1},
      {"the switcher deletes nothing", S, 3, 1, char_key('x'), "stay", 1},
      {"q leaves", S, 3, 1, char_key('q'), "leave", 1},
      {"q leaves", P, 3, 1, char_key('q'), "leave", 1},
      {"Esc leaves", S, 3, 1, named_key(KeyCode::Esc), "leave", 1},
      {"Esc leaves", P, 3, 1, named_key(KeyCode::Esc), "leave", 1},
      {"Ctrl-s closes the switcher", S, 3, 1, ctrl('s'), "leave", 1},
      {"s alone does nothing", S, 3, 1, char_key('s'), "stay", 1},
      {"Ctrl-s is no picker key", P, 3, 1, ctrl('s'), "stay", 1},
      {"Ctrl-c quits the picker", P, 3, 1, ctrl('c'), "leave", 1},
      {"the switcher leaves Ctrl-c unread", S, 3, 1, ctrl('c'), "stay", 1},
      {"any other key", S, 3, 1, char_key('z'), "stay", 1},
      {"any other key", P, 3, 1, char_key('z'), "stay", 1},
  };
  // Each case starts from its own copy of the selection, so no row depends on the one before it.
  for (const Case& c : cases) {
    // The same name appears for both lists, so the trace names the list as well.
    SCOPED_TRACE(std::string(c.list == S ? "switcher: " : "picker: ") + c.name);
    std::size_t selected = c.selected;
    // The step is recorded before the checks, and `selected` has been updated by then.
    const std::string step =
        c.list == S ? switcher_step(selected, c.accounts, c.key) : picker_step(selected, c.accounts, c.key);
    EXPECT_EQ(step, c.step);
    EXPECT_EQ(selected, c.selected_after);
  }
}

}  // namespace
}  // namespace kestrel::input
