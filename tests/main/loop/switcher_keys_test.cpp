#include <gtest/gtest.h>

#include "main/loop/switcher.hpp"

namespace kestrel::main {
namespace {

using term::KeyCode;
using term::KeyEvent;
using term::Modifiers;

using term::char_key;
using term::ctrl;
using term::named_key;

// The step as text, so the table reads: "stay", "close", "switch 2", "add".
std::string describe(const SwitcherStep& step) {
  return std::visit(
      [](const auto& s) -> std::string {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, SwitcherStep::Stay>) return "stay";
        else if constexpr (std::is_same_v<S, SwitcherStep::Close>) return "close";
        else if constexpr (std::is_same_v<S, SwitcherStep::AddAccount>) return "add";
        else return "switch " + std::to_string(s.index);
      },
      step.kind);
}

TEST(SwitcherKeys, MoveSwitchAddAndClose) {
  struct Case {
    const char* name;
    std::size_t accounts, selected;
    KeyEvent key;
    const char* step;
    std::size_t selected_after;
  };
  const Case cases[] = {
      {"j moves down", 3, 0, char_key('j'), "stay", 1},
      {"Down stops at the last row", 3, 2, named_key(KeyCode::Down), "stay", 2},
      {"k moves up", 3, 2, char_key('k'), "stay", 1},
      {"Up stops at the first row", 3, 0, named_key(KeyCode::Up), "stay", 0},
      {"g goes to the top", 3, 2, char_key('g'), "stay", 0},
      {"G goes to the bottom", 3, 0, char_key('G'), "stay", 2},
      {"G with no accounts", 0, 0, char_key('G'), "stay", 0},
      {"Enter switches to the selected row", 3, 1, named_key(KeyCode::Enter), "switch 1", 1},
      {"Enter with no accounts", 0, 0, named_key(KeyCode::Enter), "stay", 0},
      {"a digit names an account", 3, 0, char_key('3'), "switch 2", 0},
      {"a digit past the list", 3, 0, char_key('4'), "stay", 0},
      {"0 names nothing, ten accounts", 10, 0, char_key('0'), "stay", 0},
      {"9 of ten accounts", 10, 0, char_key('9'), "switch 8", 0},
      {"a adds", 3, 0, char_key('a'), "add", 0},
      {"+ adds", 3, 0, char_key('+'), "add", 0},
      {"q closes", 3, 1, char_key('q'), "close", 1},
      {"Esc closes", 3, 1, named_key(KeyCode::Esc), "close", 1},
      {"Ctrl-s closes", 3, 1, ctrl('s'), "close", 1},
      {"s alone does nothing", 3, 1, char_key('s'), "stay", 1},
      {"Control is not looked at for other letters", 3, 0, ctrl('j'), "stay", 1},
      {"Ctrl with a digit", 3, 0, ctrl('2'), "switch 1", 0},
      {"a capital letter is that letter", 3, 0, char_key('J'), "stay", 0},
      {"any other key", 3, 1, char_key('x'), "stay", 1},
  };
  for (const Case& c : cases) {
    std::size_t selected = c.selected;
    EXPECT_EQ(describe(handle_switcher_key(selected, c.accounts, c.key)), c.step) << c.name;
    EXPECT_EQ(selected, c.selected_after) << c.name;
  }
}

TEST(QuickSwitchKeys, ControlTabForwardAndControlShiftTabBackward) {
  using D = std::optional<QuickDirection>;
  const std::tuple<const char*, KeyEvent, D> cases[] = {
      {"Ctrl+Tab", named_key(KeyCode::Tab, Modifiers::Control), QuickDirection::Forward},
      {"Ctrl+Shift+Tab as back-tab", named_key(KeyCode::BackTab, Modifiers::Control | Modifiers::Shift),
       QuickDirection::Backward},
      {"Ctrl+Shift+Tab as shifted Tab", named_key(KeyCode::Tab, Modifiers::Control | Modifiers::Shift),
       QuickDirection::Backward},
      {"Tab alone", named_key(KeyCode::Tab), std::nullopt},
      {"Shift+Tab alone", named_key(KeyCode::BackTab, Modifiers::Shift), std::nullopt},
  };
  for (const auto& [name, key, want] : cases) EXPECT_EQ(quick_switch_key(key), want) << name;
}

TEST(QuickSwitchKeys, TargetsWrapBothWays) {
  EXPECT_EQ(step_target(0, 3, QuickDirection::Forward), 1u);
  EXPECT_EQ(step_target(2, 3, QuickDirection::Forward), 0u);
  EXPECT_EQ(step_target(0, 3, QuickDirection::Backward), 2u);
  EXPECT_EQ(step_target(1, 2, QuickDirection::Backward), 0u);
}

TEST(PositionOf, FirstMatchOrZero) {
  const std::vector<vault::Account> accounts = {{"A", "1", "a", "t"}, {"B", "2", "b", "t"}, {"B2", "2", "b", "t"}};
  EXPECT_EQ(position_of(accounts, "2"), 1u);
  EXPECT_EQ(position_of(accounts, "9"), 0u);
}

}  // namespace
}  // namespace kestrel::main
