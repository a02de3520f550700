#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "app/startup_form.hpp"
#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"
#include "platform/tui/surface.hpp"

// The account picker of start-up and the box shown while an account signs in.
namespace kestrel::ui {

// An account as the picker lists it.
struct AccountRow {
  std::string_view label;
  std::string_view username;
  bool unsaved = false;  // added this run, its save failed: tagged "not saved"
};

// The picker over `accounts`. A `notice` (amber) stands in for the instructions while there is one.
void draw_picker(tui::Frame& frame, std::span<const AccountRow> accounts, const app::PickerState& picker,
                 std::string_view notice = {});

// The picker's box height for `accounts` accounts on a screen `screen_height` rows high, with
// its line of instructions wrapped into `intro_rows` rows.
int picker_height(std::size_t accounts, int screen_height, int intro_rows = 1);

// The signing-in box, its spinner at frame `tick`.
void draw_authing(tui::Buffer& buf, tui::Rect area, std::size_t tick);

}  // namespace kestrel::ui
