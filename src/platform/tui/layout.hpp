#pragma once

#include <initializer_list>
#include <vector>

#include "platform/tui/rect.hpp"

namespace kestrel::tui {

struct Constraint {
  enum class Kind { Length, Min, Percentage };
  Kind kind;
  int value;

  static constexpr Constraint length(int n) { return {Kind::Length, n}; }
  static constexpr Constraint min(int n) { return {Kind::Min, n}; }
  static constexpr Constraint percentage(int p) { return {Kind::Percentage, p}; }
};

// Splits a rectangle into consecutive parts, top to bottom or left to right. A plain rule, no
// solver: each length takes its size, each percentage that share of the whole (rounded down),
// each minimum at least its value. Space left over goes to the minimums, shared equally with
// the remainder to the first of them, or, with no minimum, to the last part. When the parts do
// not fit, the last parts give way first, so earlier parts keep their size.
class Layout {
 public:
  enum class Direction { Vertical, Horizontal };

  static Layout vertical(std::initializer_list<Constraint> c) { return Layout(Direction::Vertical, c); }
  static Layout horizontal(std::initializer_list<Constraint> c) { return Layout(Direction::Horizontal, c); }
  Layout(Direction d, std::vector<Constraint> c) : direction_(d), constraints_(std::move(c)) {}

  std::vector<Rect> split(Rect area) const;

 private:
  Direction direction_;
  std::vector<Constraint> constraints_;
};

// The sizes alone, for a total: what `Layout::split` lays out along its direction.
std::vector<int> split_sizes(int total, const std::vector<Constraint>& constraints);

}  // namespace kestrel::tui
