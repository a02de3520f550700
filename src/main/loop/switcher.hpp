#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "platform/term/events.hpp"
#include "ui/switcher.hpp"
#include "vault/account.hpp"

namespace kestrel::main {

// A pending quick switch: where it would land, and when its key was last pressed.
struct QuickSwitch {
  std::size_t target = 0;
  std::chrono::steady_clock::time_point pressed;
  friend bool operator==(const QuickSwitch&, const QuickSwitch&) = default;
};

// A quick switch is committed at the first tick this long after its last key press.
inline constexpr std::chrono::milliseconds quick_switch_pause{600};

// The account list's position of the first account with this user id; 0 when none has it.
std::size_t position_of(std::span<const vault::Account> accounts, std::string_view user_id);

// Ctrl+Tab (forward) and Ctrl+Shift+Tab (backward); other keys are none.
enum class QuickDirection { Forward, Backward };
std::optional<QuickDirection> quick_switch_key(const term::KeyEvent& key);

// The next target from `base` in `direction`, wrapping around `accounts` (at least 2).
std::size_t step_target(std::size_t base, std::size_t accounts, QuickDirection direction);

// The App of an account's live session, or null while it has none.
using LiveApp = std::function<const app::App*(std::string_view user_id)>;

// Whether the vault lacks the account of a user id because its save failed.
using UnsavedAccount = std::function<bool(std::string_view user_id)>;

// The accounts as the switcher and the quick-switch strip draw them, `active` the shown one;
// `unsaved` may be empty, when the vault lacks none.
std::vector<ui::SwitcherRow> switcher_rows(std::span<const vault::Account> accounts, const LiveApp& live,
                                           std::string_view active, const UnsavedAccount& unsaved = {});

}  // namespace kestrel::main
