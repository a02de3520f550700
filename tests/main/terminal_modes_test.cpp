/*
 * Tests set_up_terminal and restore_terminal against RecordingModes, which logs each step by name
 * and can refuse a named step, keyboard enhancement or the cursor hide. Setup runs raw, alternate
 * screen, mouse, then keyboard push, and hides the cursor. Restore pops the keyboard first, then
 * turns off raw, alternate and mouse. A failed setup step undoes the steps already taken, in
 * restore order. Keyboard enhancement is optional: a refusal or failure is not an error, and it is
 * then not popped.
 */
#include "main/process/terminal_modes.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recording_modes.hpp"

namespace kestrel::main {
namespace {

using testing::RecordingModes;
using Steps = std::vector<std::string>;

TEST(TerminalModes, SetUpAndRestoreInTheirOrders) {
  RecordingModes modes;
  auto taken = set_up_terminal(modes);
  ASSERT_TRUE(taken);
  EXPECT_EQ(modes.steps, (Steps{"raw on", "alternate on", "mouse on", "keyboard push"}));
  EXPECT_TRUE(taken->keyboard_enhanced);
  EXPECT_TRUE(taken->surface->cursor_hidden());
  EXPECT_FALSE(modes.screen.cursor_visible());

  modes.steps.clear();
  ASSERT_TRUE(restore_terminal(modes, *taken));
  EXPECT_EQ(modes.steps, (Steps{"keyboard pop", "raw off", "alternate off", "mouse off"}));
  EXPECT_FALSE(taken->surface->cursor_hidden());
  EXPECT_TRUE(modes.screen.cursor_visible());
}

TEST(TerminalModes, RefusedOrFailedKeyboardEnhancementIsNeitherAnErrorNorPopped) {
  for (const bool refuse : {true, false}) {
    RecordingModes modes;
    modes.refuse_keyboard = refuse;
    // The second pass makes the push fail rather than be refused; both must leave
    // keyboard_enhanced false.
    if (!refuse) modes.fail = "keyboard push";
    auto taken = set_up_terminal(modes);
    ASSERT_TRUE(taken);
    EXPECT_FALSE(taken->keyboard_enhanced);
    modes.steps.clear();
    ASSERT_TRUE(restore_terminal(modes, *taken));
    EXPECT_EQ(modes.steps, (Steps{"raw off", "alternate off", "mouse off"}));
  }
}

TEST(TerminalModes, FailedSetUpStepUndoesTheStepsTakenInRestoreOrder) {
  // The failing step is logged and then only the earlier steps are undone; for "mouse on" that is
  // raw off and alternate off, with no mouse off.
  const std::pair<const char*, Steps> cases[] = {
      {"raw on", {"raw on"}},
      {"alternate on", {"raw on", "alternate on", "raw off"}},
      {"mouse on", {"raw on", "alternate on", "mouse on", "raw off", "alternate off"}},
  };
  for (const auto& [failing, want] : cases) {
    RecordingModes modes;
    modes.fail = failing;
    auto taken = set_up_terminal(modes);
    ASSERT_FALSE(taken) << failing;
    EXPECT_EQ(taken.error().chain(), std::string(failing) + ": refused");
    EXPECT_EQ(modes.steps, want) << failing;
  }
}

TEST(TerminalModes, FailedCursorHideUndoesEverythingTaken) {
  RecordingModes modes;
  modes.screen.fail_hide = true;
  auto taken = set_up_terminal(modes);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().chain(), "hide the cursor: refused");
  // The cursor is hidden after the keyboard push, so its failure undoes all four steps, including
  // the pop.
  EXPECT_EQ(modes.steps,
            (Steps{"raw on", "alternate on", "mouse on", "keyboard push", "keyboard pop", "raw off",
                   "alternate off", "mouse off"}));
}

TEST(TerminalModes, RestoreStopsAtTheFirstFailingStep) {
  const std::pair<const char*, Steps> cases[] = {
      {"raw off", {"keyboard pop", "raw off"}},
      {"alternate off", {"keyboard pop", "raw off", "alternate off"}},
      {"keyboard pop", {"keyboard pop", "raw off", "alternate off", "mouse off"}},  // ignored
  };
  for (const auto& [failing, want] : cases) {
    RecordingModes modes;
    auto taken = set_up_terminal(modes);
    ASSERT_TRUE(taken);
    modes.steps.clear();
    modes.fail = failing;
    const Status restored = restore_terminal(modes, *taken);
    // Only a failed keyboard pop lets restore succeed and run every later step; a failure at raw
    // off or alternate off stops there and reports an error.
    EXPECT_EQ(restored.has_value(), std::string(failing) == "keyboard pop") << failing;
    EXPECT_EQ(modes.steps, want) << failing;
  }
}

}  // namespace
}  // namespace kestrel::main
