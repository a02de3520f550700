/*
 * Tests the keys and arithmetic of the quick account switch. quick_switch_key maps Control+Tab to
 * forward, and Control+Shift+Tab to backward in either encoding a terminal may send. Without
 * Control, it gives no direction.
 */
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
  // Shows the two Shift encodings of Control+Tab, BackTab and shifted Tab, both read as backward.
  for (const auto& [name, key, want] : cases) EXPECT_EQ(quick_switch_key(key), want) << name;
}

TEST(QuickSwitchKeys, TargetsWrapBothWays) {
  // Steps wrap around the count. Forward from 2 of 3 gives 0, backward from 0 of 3 gives 2, and
  // backward from 1 of 2 gives 0.
  EXPECT_EQ(step_target(0, 3, QuickDirection::Forward), 1u);
  EXPECT_EQ(step_target(2, 3, QuickDirection::Forward), 0u);
  EXPECT_EQ(step_target(0, 3, QuickDirection::Backward), 2u);
  EXPECT_EQ(step_target(1, 2, QuickDirection::Backward), 0u);
}

TEST(PositionOf, FirstMatchOrZero) {
  // Two accounts share the id "2", and the first match, index 1, wins. An id that no account has
  // gives 0.
  const std::vector<vault::Account> accounts = {{"A", "1", "a", "t"}, {"B", "2", "b", "t"}, {"B2", "2", "b", "t"}};
  EXPECT_EQ(position_of(accounts, "2"), 1u);
  EXPECT_EQ(position_of(accounts, "9"), 0u);
}

}  // namespace
}  // namespace kestrel::main
