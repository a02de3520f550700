/*
 * Turns constraints into sizes along one axis, then into adjacent rectangles that start at the
 * area's edge.
 */
#include "platform/tui/layout.hpp"

#include <algorithm>

namespace kestrel::tui {

std::vector<int> split_sizes(int total, const std::vector<Constraint>& constraints) {
  total = std::max(total, 0);
  std::vector<int> sizes;
  sizes.reserve(constraints.size());
  int wanted = 0;
  int minimums = 0;
  for (const Constraint& c : constraints) {
    int size = std::max(c.value, 0);
    // A percentage is clamped to 100 and rounded down: 50% of 25 gives 12.
    if (c.kind == Constraint::Kind::Percentage) size = total * std::min(size, 100) / 100;
    if (c.kind == Constraint::Kind::Min) ++minimums;
    sizes.push_back(size);
    wanted += size;
  }
  if (sizes.empty()) return sizes;
  if (wanted > total) {
    int excess = wanted - total;
    // The excess is cut from the last part backwards: sizes 6 and 6 in a total of 10 become 6 and
    // 4.
    for (std::size_t i = sizes.size(); i-- > 0 && excess > 0;) {
      const int cut = std::min(sizes[i], excess);
      sizes[i] -= cut;
      excess -= cut;
    }
    return sizes;
  }
  int spare = total - wanted;
  if (minimums == 0) {
    sizes.back() += spare;
    return sizes;
  }
  // A spare of 7 shared by three minimums gives 3, 2 and 2.
  const int share = spare / minimums;
  int remainder = spare % minimums;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (constraints[i].kind != Constraint::Kind::Min) continue;
    sizes[i] += share + (remainder > 0 ? 1 : 0);
    if (remainder > 0) --remainder;
  }
  return sizes;
}

std::vector<Rect> Layout::split(Rect area) const {
  const bool vertical = direction_ == Direction::Vertical;
  const std::vector<int> sizes = split_sizes(vertical ? area.height : area.width, constraints_);
  std::vector<Rect> parts;
  parts.reserve(sizes.size());
  int offset = vertical ? area.y : area.x;
  for (int size : sizes) {
    // Each part starts where the previous one ended; the size across is clamped to be
    // non-negative.
    parts.push_back(vertical ? Rect{area.x, offset, std::max(area.width, 0), size}
                             : Rect{offset, area.y, size, std::max(area.height, 0)});
    offset += size;
  }
  return parts;
}

}  // namespace kestrel::tui
