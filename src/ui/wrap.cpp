#include "ui/wrap.hpp"

#include "platform/text/graphemes.hpp"
#include "platform/text/lines.hpp"
#include "platform/text/terminal_safe.hpp"
#include "platform/text/utf8.hpp"
#include "platform/text/white_space.hpp"

namespace kestrel::ui {
namespace detail {
namespace {

// A piece as it will be drawn, to be measured: terminal-safe cleaning shows each control
// character as a replacement character of one column, where the raw text counts none.
std::string_view as_drawn(std::string_view piece, std::string& cleaned) {
  if (text::is_terminal_safe(piece)) return piece;
  cleaned = text::terminal_safe(piece);
  return cleaned;
}

}  // namespace

// No cluster is wider than its bytes, so a text of at most `width` bytes fits on one line.
bool LineWrapper::fits_whole() const { return text_.size() <= width_; }

std::size_t LineWrapper::width_of(std::size_t from, std::size_t to) const {
  std::string cleaned;
  return text::display_width(as_drawn(text_.substr(from, to - from), cleaned));
}

std::size_t LineWrapper::grapheme_end(std::size_t pos, std::size_t to, std::size_t& width) const {
  const std::string_view word = text_.substr(0, to);
  const std::size_t end = text::next_grapheme_end(word, pos);
  // A cluster with controls in it ("\r\n") is drawn as one replacement character for each.
  const std::string_view cluster = word.substr(pos, end - pos);
  width = text::is_terminal_safe(cluster) ? static_cast<std::size_t>(text::grapheme_width(cluster))
                                          : text::display_width(text::terminal_safe(cluster));
  return end;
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

namespace {

// The end of the word starting at `pos`: the first white space after it, or the text's end.
std::size_t word_end(std::string_view text, std::size_t pos) {
  while (pos < text.size()) {
    const text::Decoded d = text::decode(text, pos);
    if (text::is_white_space(d.scalar)) break;
    pos += d.length;
  }
  return pos;
}

}  // namespace

std::vector<std::string> wrap_collapsing_blanks(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t used = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const text::Decoded d = text::decode(text, pos);
    if (text::is_white_space(d.scalar)) {
      pos += d.length;
      continue;
    }
    const std::size_t end = word_end(text, pos);
    const std::string_view word = text.substr(pos, end - pos);
    const std::size_t cells = text::display_width(word);
    if (!line.empty() && used + 1 + cells <= width) {
      line += ' ';
      line += word;
      used += 1 + cells;
    } else {
      if (!line.empty()) lines.push_back(std::move(line));
      line.assign(word);
      used = cells;
    }
    pos = end;
  }
  if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace kestrel::ui
