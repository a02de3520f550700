#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "app/app.hpp"
#include "platform/tui/surface.hpp"

// The session switcher over the main screen and the quick-switch strip.
namespace kestrel::ui {

// An account as the switcher lists it.
struct SwitcherRow {
  std::string_view label;
  std::string_view username;
  const app::App* live = nullptr;  // its live session's App, while it has one
  bool shown = false;              // the account on the screen
  bool unsaved = false;            // added this run, its save failed: tagged "not saved"
};

// The switcher box: the accounts with their markers, "not saved" tags, unread badges and the
// shown account's tag, row `selected` highlighted.
void draw_switcher(tui::Frame& frame, std::span<const SwitcherRow> accounts, std::size_t selected);

// The quick-switch strip near the top: one item per account, the target highlighted.
void draw_quick_switch(tui::Frame& frame, std::span<const SwitcherRow> accounts, std::size_t target);

}  // namespace kestrel::ui
