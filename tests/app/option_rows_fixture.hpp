#pragma once

#include <string>
#include <vector>

#include "app/option_rows.hpp"

namespace kestrel::app::testing {

// The program's option rows and one more after them, "Extra row", which flips the auto-delete
// and shows "yes" or "no": the popup's keys and drawing must follow the rows they are given.
inline std::vector<OptionRow> option_rows_with_extra() {
  std::vector<OptionRow> rows(option_rows().begin(), option_rows().end());
  rows.push_back({"Extra row", [](const Settings& s) { return std::string(s.opsec_auto_delete ? "yes" : "no"); },
                  [](Settings& s) { s.opsec_auto_delete = !s.opsec_auto_delete; }});
  return rows;
}

}  // namespace kestrel::app::testing
