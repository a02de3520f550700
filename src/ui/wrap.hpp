#pragma once

#include <string>
#include <string_view>
#include <vector>

// Greedy word wrap by display width (grapheme clusters, measured as they are drawn), in the
// variants the screen needs; their names say how they differ.
namespace kestrel::ui {

namespace detail {

// The wrap of wrap_keeping_blanks, handing out each line as a view into `text` (a line is always one
// contiguous run of it, since nothing is dropped or added).
class LineWrapper {
 public:
  LineWrapper(std::string_view text, std::size_t width) : text_(text), width_(width) {}

  // Calls `on_line(std::string_view)` for every line in order.
  template <class OnLine>
  void run(OnLine&& on_line) {
    if (width_ == 0 || text_.empty() || fits_whole()) return on_line(text_);
    std::size_t pos = 0;
    while (pos < text_.size()) {
      const std::size_t blank = text_.find(' ', pos);
      const std::size_t end = blank == std::string_view::npos ? text_.size() : blank + 1;
      add_word(pos, end, on_line);
      pos = end;
    }
    if (line_end_ > line_start_) on_line(text_.substr(line_start_, line_end_ - line_start_));
  }

 private:
  bool fits_whole() const;
  std::size_t width_of(std::size_t from, std::size_t to) const;
  // Where the grapheme at `pos` ends (within `to`), and its width.
  std::size_t grapheme_end(std::size_t pos, std::size_t to, std::size_t& width) const;

  template <class OnLine>
  void close_line(OnLine& on_line) {
    if (line_end_ > line_start_) on_line(text_.substr(line_start_, line_end_ - line_start_));
    line_start_ = line_end_;
    used_ = 0;
  }

  template <class OnLine>
  void add_word(std::size_t from, std::size_t to, OnLine& on_line) {
    const std::size_t w = width_of(from, to);
    if (used_ + w > width_) close_line(on_line);
    if (used_ + w <= width_) {
      line_end_ = to;
      used_ += w;
      return;
    }
    // Wider than a whole line: split between characters, at least one on every line.
    for (std::size_t pos = from; pos < to;) {
      std::size_t gw = 0;
      const std::size_t end = grapheme_end(pos, to, gw);
      if (used_ + gw > width_ && line_end_ > line_start_) close_line(on_line);
      line_end_ = end;
      used_ += gw;
      pos = end;
    }
  }

  std::string_view text_;
  std::size_t width_;
  std::size_t line_start_ = 0;
  std::size_t line_end_ = 0;
  std::size_t used_ = 0;
};

}  // namespace detail

// Keeps every character, for text shown as it was typed: words end after each blank and keep
// it, so trailing blanks stay at the ends of lines; a word wider than the whole width is broken
// between characters. Every line holds at least one character, even one wider than the width,
// so the wrap always ends. A width of 0 or an empty text gives the text as its only line.
std::vector<std::string> wrap_keeping_blanks(std::string_view text, std::size_t width);

// The lines of wrap_keeping_blanks(text, width) as views into `text`, one call each, without
// building them.
template <class OnLine>
void for_each_line_keeping_blanks(std::string_view text, std::size_t width, OnLine&& on_line) {
  detail::LineWrapper(text, width).run(on_line);
}

// wrap_keeping_blanks for each line-feed piece of `text` on its own (the carriage return of a
// CRLF break left out): text whose line breaks are the writer's.
std::vector<std::string> wrap_each_paragraph(std::string_view text, std::size_t width);

// Collapses white space, for a narrow column of chat: words split at any white space, joined
// by single blanks while a line stays within `width` columns; a longer word stands alone (cut
// where it is drawn). No words give one empty line.
std::vector<std::string> wrap_collapsing_blanks(std::string_view text, std::size_t width);

}  // namespace kestrel::ui
