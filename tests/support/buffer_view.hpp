#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/tui/buffer.hpp"

namespace kestrel::test {

// The buffer's rows as text: each cell's symbol, a wide cluster once (its continuation cell
// adds nothing), so "日本" is a row of four cells.
std::vector<std::string> rows(const tui::Buffer& buf);

// Compares the buffer's rows with a text picture, failing with both pictures shown.
void expect_rows(const tui::Buffer& buf, const std::vector<std::string>& expected);

// How a cell looks, without its symbol.
struct Look {
  tui::Color fg;
  tui::Color bg;
  tui::Modifier modifiers = tui::Modifier::None;
  friend bool operator==(const Look&, const Look&) = default;
};
Look look_at(const tui::Buffer& buf, int x, int y);

// The buffer's looks as letters, by a legend of letter and look ('?' for a look not in the
// legend, '.' for a continuation cell): styles read like the text picture.
using Legend = std::vector<std::pair<char, Look>>;
std::vector<std::string> look_rows(const tui::Buffer& buf, const Legend& legend);

}  // namespace kestrel::test
