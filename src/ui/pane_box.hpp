#pragma once

#include "platform/tui/block.hpp"
#include "platform/tui/styled_text.hpp"

namespace kestrel::ui {

// The box every pane is drawn in: plain borders, the pane background under all of it, the
// border accent and bold while the pane has the focus. The title keeps its own weight: it is
// drawn over border cells, so a title that is not bold must say so.
tui::Block pane_box(tui::Line title, bool focused);

// A pane title in the text colour, bold or explicitly not.
tui::Line pane_title(std::string text, bool bold);

}  // namespace kestrel::ui
