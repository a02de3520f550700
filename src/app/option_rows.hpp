#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/settings.hpp"

namespace kestrel::app {

// One row of the options popup. The keys and the drawing both walk the same rows, so a row
// added here is drawn, reached and changed, and the close button stays the row after the last.
struct OptionRow {
  std::string_view label;
  std::string (*value)(const Settings&);  // the value shown beside the label
  void (*activate)(Settings&);            // what Enter, Space, h or l do on the row
};

using OptionRows = std::span<const OptionRow>;

// The rows of the options popup, in order.
OptionRows option_rows();

// The row of the close button, which follows the option rows.
inline std::size_t close_row(OptionRows rows) { return rows.size(); }

}  // namespace kestrel::app
