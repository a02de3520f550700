#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/tui/style.hpp"

namespace kestrel::tui {

enum class Alignment { Left, Center, Right };

// A run of text in one style. The text may come from anywhere: the buffer makes it
// terminal-safe as it enters the cells.
struct Span {
  std::string content;
  Style style;

  Span() = default;
  Span(std::string text, Style s = {}) : content(std::move(text)), style(s) {}
  Span(const char* text, Style s = {}) : content(text), style(s) {}
  Span(std::string_view text, Style s = {}) : content(text), style(s) {}

  std::size_t width() const;
};

// One line of spans, with a style under them all and an optional alignment of its own.
struct Line {
  std::vector<Span> spans;
  Style style;
  std::optional<Alignment> alignment;

  Line() = default;
  Line(std::vector<Span> s, Style st = {}) : spans(std::move(s)), style(st) {}
  Line(std::initializer_list<Span> s) : spans(s) {}
  Line(std::string text, Style st = {}) : style(st) { spans.emplace_back(std::move(text)); }
  Line(const char* text, Style st = {}) : style(st) { spans.emplace_back(text); }
  Line(Span span) { spans.push_back(std::move(span)); }

  Line& aligned(Alignment a) {
    alignment = a;
    return *this;
  }
  std::size_t width() const;
};

// Lines of text; `from_lines` splits plain text at line breaks.
struct Text {
  std::vector<Line> lines;

  Text() = default;
  Text(std::vector<Line> l) : lines(std::move(l)) {}
  Text(std::initializer_list<Line> l) : lines(l) {}
  Text(Line line) { lines.push_back(std::move(line)); }

  static Text from_lines(std::string_view text, Style style = {});
};

}  // namespace kestrel::tui
