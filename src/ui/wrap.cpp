/*
 * Turns text into screen lines in three ways: keeping every blank, keeping blanks while wrapping
 * each line-feed piece apart, or collapsing white space between words. The first two copy the
 * views from for_each_line_keeping_blanks into strings; the third walks clusters itself.
 */
#include "ui/wrap.hpp"

#include "platform/text/lines.hpp"

namespace kestrel::ui {

std::vector<std::string> wrap_keeping_blanks(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  for_each_line_keeping_blanks(text, width, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::vector<std::string> wrap_each_paragraph(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  // An empty piece still yields one empty line, so blank lines in the text stay as empty rows.
  text::for_each_line(text, [&](std::string_view piece) {
    for_each_line_keeping_blanks(piece, width, [&](std::string_view line) { lines.emplace_back(line); });
  });
  return lines;
}

// Word by word from the bytes, as the Collapse policy of text::wrap_cells places words, with
// nothing held per character.
std::vector<std::string> wrap_collapsing_blanks(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t used = 0;
  bool placed = false;  // a word is on the current line
  constexpr auto rule = text::BlankRule::WhiteSpace;
  for (std::size_t pos = 0; pos < text.size();) {
    text::Cluster c = text::cluster_at(text, pos, rule);
    if (c.blank) {
      pos = c.end;
      continue;
    }
    const std::size_t word = pos;
    std::size_t w = 0;
    while (!c.blank) {
      w += c.width;
      pos = c.end;
      if (pos == text.size()) break;
      c = text::cluster_at(text, pos, rule);
    }
    // For example, with width 12 and 8 columns used, a 3-column word fits (8 + 1 + 3 = 12), but a
    // 4-column word starts a new line.
    if (placed && used + 1 + w > width) {
      lines.push_back(std::move(line));
      line.clear();
      placed = false;
    }
    if (placed) {
      line += ' ';
      ++used;
    } else {
      // A line's first word sets the count afresh, so a word wider than the width stands alone on
      // its line.
      used = 0;
    }
    line += text.substr(word, pos - word);
    used += w;
    placed = true;
  }
  // An empty or all-blank text still yields one empty line.
  if (placed || lines.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace kestrel::ui
