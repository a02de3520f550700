#include "ui/wrap.hpp"

#include "platform/text/lines.hpp"

namespace kestrel::ui {
namespace detail {

text::TextCells& wrap_cells_buffer() {
  thread_local text::TextCells cells;
  return cells;
}

}  // namespace detail

std::vector<std::string> wrap_keeping_blanks(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  for_each_line_keeping_blanks(text, width, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::vector<std::string> wrap_each_paragraph(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  text::for_each_line(text, [&](std::string_view piece) {
    for_each_line_keeping_blanks(piece, width, [&](std::string_view line) { lines.emplace_back(line); });
  });
  return lines;
}

std::vector<std::string> wrap_collapsing_blanks(std::string_view text, std::size_t width) {
  text::TextCells& cells = detail::wrap_cells_buffer();
  cells.read(text, text::BlankRule::WhiteSpace);
  std::vector<std::string> lines;
  text::wrap_cells(cells.cells, width, text::Blanks::Collapse, [&](std::size_t first, std::size_t last) {
    std::string& line = lines.emplace_back();
    for (std::size_t i = first; i < last;) {  // each run of blanks written as one
      if (cells.cells[i].blank) {
        line += ' ';
        while (i < last && cells.cells[i].blank) ++i;
        continue;
      }
      line += cells.slice(text, i, i + 1);
      ++i;
    }
  });
  return lines;
}

}  // namespace kestrel::ui
