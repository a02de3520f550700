#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

namespace kestrel::text {

// A byte that is a printable ASCII character, space included: a cluster of one column, and
// always a grapheme boundary before the next such character.
inline bool printable_ascii(char c) {
  return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f;
}

// The byte offset where the grapheme cluster starting at `pos` ends (extended clusters, as
// utf8proc breaks them). An invalid byte is a cluster of its own.
std::size_t next_grapheme_end(std::string_view s, std::size_t pos);

// Terminal columns taken by one grapheme cluster. The cluster's first scalar decides (summing
// would count a ZWJ family as 6); emoji presentation (VS16) and a flag pair take 2; a cluster
// that starts with a combining mark takes 0, as does a control character.
int grapheme_width(std::string_view cluster);

// Terminal columns the text takes once drawn: the sum of its clusters' widths, with control
// characters and invalid bytes counted as what a cell shows in their place (terminal_safe).
std::size_t display_width(std::string_view s);

// Where the end of `s` that fits into `width` columns starts: the byte offset of the first whole
// cluster from which the rest of the text, once drawn, takes at most `width` columns. What an
// input line shows when its text is wider than its field, so the newest typing stays in view.
std::size_t fitting_tail_start(std::string_view s, std::size_t width);

struct Grapheme {
  std::string_view text;
  std::size_t offset;  // in bytes, from the start of the whole text
};

// Forward range over the grapheme clusters of a text: `for (Grapheme g : graphemes(s))`.
class GraphemeRange {
 public:
  class iterator {
   public:
    using value_type = Grapheme;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;

    iterator() = default;
    iterator(std::string_view s, std::size_t pos) : s_(s), pos_(pos), end_(advance(pos)) {}
    Grapheme operator*() const { return {s_.substr(pos_, end_ - pos_), pos_}; }
    iterator& operator++() {
      pos_ = end_;
      end_ = advance(pos_);
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.pos_ == b.pos_; }

   private:
    std::size_t advance(std::size_t pos) const { return pos < s_.size() ? next_grapheme_end(s_, pos) : pos; }
    std::string_view s_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
  };

  explicit GraphemeRange(std::string_view s) : s_(s) {}
  iterator begin() const { return {s_, 0}; }
  iterator end() const { return {s_, s_.size()}; }

 private:
  std::string_view s_;
};

inline GraphemeRange graphemes(std::string_view s) { return GraphemeRange(s); }

}  // namespace kestrel::text
