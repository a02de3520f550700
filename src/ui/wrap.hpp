#pragma once

#include <string>
#include <type_traits>
#include <string_view>
#include <vector>

#include "platform/text/wrap.hpp"

// The screen's word wraps by display width (grapheme clusters, measured as they are drawn): the
// one engine of platform/text/wrap.hpp with the blanks policy each needs; their names say which.
namespace kestrel::ui {

// Keeps every character, for text shown as it was typed: words end after each blank and keep
// it, so trailing blanks stay at the ends of lines; a word wider than the whole width is broken
// between characters. Every line holds at least one character, even one wider than the width,
// so the wrap always ends. A width of 0 or an empty text gives the text as its only line.
std::vector<std::string> wrap_keeping_blanks(std::string_view text, std::size_t width);

// The lines of wrap_keeping_blanks(text, width) as views into `text`, one call each, without
// building them and with nothing held per character. An `on_line` that returns a flag stops
// the wrap where it returns false. The lines from any line's start on are the lines of the text
// from there.
template <class OnLine>
void for_each_line_keeping_blanks(std::string_view text, std::size_t width, OnLine&& on_line) {
  const auto line = [&](std::string_view l) {
    if constexpr (std::is_void_v<std::invoke_result_t<OnLine&, std::string_view>>) {
      on_line(l);
      return true;
    } else {
      return static_cast<bool>(on_line(l));
    }
  };
  // No cluster is wider than its bytes, so a text of at most `width` bytes fits on one line.
  if (width == 0 || text.size() <= width) {
    line(text);
    return;
  }
  text::wrap_text_keeping_blanks(text, width,
                                 [&](std::size_t first, std::size_t last) { return line(text.substr(first, last - first)); });
}

// wrap_keeping_blanks for each line-feed piece of `text` on its own (the carriage return of a
// CRLF break left out): text whose line breaks are the writer's.
std::vector<std::string> wrap_each_paragraph(std::string_view text, std::size_t width);

// Collapses white space, for a narrow column of chat: words split at any white space, joined
// by single blanks while a line stays within `width` columns; a longer word stands alone (cut
// where it is drawn). No words give one empty line.
std::vector<std::string> wrap_collapsing_blanks(std::string_view text, std::size_t width);

}  // namespace kestrel::ui
