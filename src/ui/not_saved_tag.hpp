#pragma once

#include "platform/tui/styled_text.hpp"
#include "ui/palette.hpp"

namespace kestrel::ui {

// Ends the row of an account that the start-up picker or the session switcher lists but the
// vault does not hold: it was added in this run and its save failed. The next save that
// succeeds writes it, and the tag goes.
inline void add_not_saved_tag(tui::Line& row) {
  row.spans.emplace_back("  ");
  row.spans.emplace_back("not saved", tui::fg(palette::amber));
}

}  // namespace kestrel::ui
