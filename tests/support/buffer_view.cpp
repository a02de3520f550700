/*
 * Turns a buffer into text for assertions. rows() reads each cell's symbol across the buffer's
 * area, and expect_rows() compares that with a picture. look_rows() does the same for colours and
 * modifiers through a legend.
 */
#include "support/buffer_view.hpp"

#include <gtest/gtest.h>

namespace kestrel::test {

std::vector<std::string> rows(const tui::Buffer& buf) {
  std::vector<std::string> out;
  const tui::Rect a = buf.area();
  for (int y = a.top(); y < a.bottom(); ++y) {
    std::string row;
    for (int x = a.left(); x < a.right(); ++x) row += buf.at(x, y).symbol;
    out.push_back(std::move(row));
  }
  return out;
}

namespace {
// Quotes each row so that trailing spaces show in a failure message.
std::string picture(const std::vector<std::string>& rows) {
  std::string out;
  for (const auto& r : rows) out += "\"" + r + "\"\n";
  return out;
}
}  // namespace

void expect_rows(const tui::Buffer& buf, const std::vector<std::string>& expected) {
  const auto actual = rows(buf);
  EXPECT_EQ(actual, expected) << "actual:\n" << picture(actual) << "expected:\n" << picture(expected);
}

Look look_at(const tui::Buffer& buf, int x, int y) {
  const tui::Cell& c = buf.at(x, y);
  return {c.fg, c.bg, c.modifiers};
}

std::vector<std::string> look_rows(const tui::Buffer& buf, const Legend& legend) {
  std::vector<std::string> out;
  const tui::Rect a = buf.area();
  for (int y = a.top(); y < a.bottom(); ++y) {
    std::string row;
    for (int x = a.left(); x < a.right(); ++x) {
      // Continuation cells are marked before the legend is tried, so a wide cluster reads as its
      // letter then '.'.
      if (buf.at(x, y).continuation()) {
        row += '.';
        continue;
      }
      char letter = '?';
      // The first legend entry with an equal look wins, so a look listed twice takes the earlier
      // letter.
      for (const auto& [l, look] : legend)
        if (look == look_at(buf, x, y)) {
          letter = l;
          break;
        }
      row += letter;
    }
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace kestrel::test
