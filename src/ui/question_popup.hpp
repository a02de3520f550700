#pragma once

#include <string_view>
#include <vector>

#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"
#include "platform/tui/styled_text.hpp"

// The popup of every yes-or-no question before a destructive request (delete, leave, close,
// clear): one frame, one answer line.
namespace kestrel::ui {

struct Question {
  std::string_view title;       // with its framing blanks, " leave server? "
  std::vector<tui::Line> body;  // what is asked about, above a blank row and the answer line
  std::string_view action_word; // " delete   ", " leave   ", " close   "
  int height_cap = 8;
};

// A body line naming what is asked about: `words` in muted, then `name` in bold white.
tui::Line naming_line(std::string_view words, std::string_view name);

// A body line saying what the answer yes drops without doing ("2 sends not sent"), in amber.
tui::Line dropping_line(std::string_view what);

// A 60-column popup with a bold red border, centred on `screen`: the body, a blank row, and " y "
// on red with the action word, then " n " with " cancel".
void draw_question(const Question& question, tui::Rect screen, tui::Buffer& buf);

}  // namespace kestrel::ui
