#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "platform/text/graphemes.hpp"

// The one greedy word wrap of the program, by display columns, over cells (grapheme clusters,
// or the styled pieces of a paragraph): what differs between its users is what happens to the
// blanks where a line breaks.
namespace kestrel::text {

struct WrapCell {
  std::size_t width;
  bool blank;
};

enum class Blanks {
  // Nothing is dropped, for text shown as it was typed: a word ends after each blank and keeps
  // it, so blanks stay at the ends of lines; a word that does not fit starts the next line and,
  // wider than a whole line, is broken between cells (every line holds at least one cell).
  Keep,
  // The blanks between two words that fall at a break are dropped; a line's leading blanks stay
  // with its first word; trailing blanks stay as far as they fit; a word wider than a whole
  // line goes on where the blanks before it end and is broken where the line is full.
  DropAtBreak,
  // Blanks between two words on a line count as one (the caller writes one); none stay at a
  // break or a line's ends; a word wider than a whole line stands alone, unbroken.
  Collapse,
};

// Calls `on_line(first, last)` for each line in order, with the range of cells it holds. At
// least one line, an empty range when nothing is placed. Under Keep and Collapse a line runs
// from its first to its last cell kept; the blanks of a DropAtBreak line are kept whole too.
template <class OnLine>
void wrap_cells(std::span<const WrapCell> cells, std::size_t width, Blanks blanks, OnLine&& on_line);

// How a cluster of text counts as a blank: only the space character, or any White_Space.
enum class BlankRule { Space, WhiteSpace };

// The Keep wrap of a text's clusters (blanks: the space character alone), read straight from
// its bytes with no record per cluster, so a text of any length costs nothing to hold while it
// is wrapped. Calls `on_line(first, last)` with each line's byte range, in order, until it
// returns false; at least one line, an empty range for an empty text. The lines from any line's
// start on are the lines that wrapping the text from there gives: a wrap can be taken up again
// at a line it reached before.
template <class OnLine>
void wrap_text_keeping_blanks(std::string_view text, std::size_t width, OnLine&& on_line);

// One grapheme cluster of a text: where it ends, its width as drawn (a control character takes
// the column of the character shown in its place), whether it is a blank by `rule`.
struct Cluster {
  std::size_t end;
  std::size_t width;
  bool blank;
};

// The cluster that begins at `pos` (before the end of `text`), by the grapheme rules.
Cluster measure_cluster(std::string_view text, std::size_t pos, BlankRule rule);

// As measure_cluster. Two printable ASCII characters in a row never join into one cluster, so
// prose is measured a byte at a time without the grapheme rules.
inline Cluster cluster_at(std::string_view text, std::size_t pos, BlankRule rule) {
  if (printable_ascii(text[pos]) && (pos + 1 == text.size() || printable_ascii(text[pos + 1])))
    return {pos + 1, 1, text[pos] == ' '};
  return measure_cluster(text, pos, rule);
}

namespace detail {

// The same steps as CellWrapper's Keep, over byte offsets.
template <class OnLine>
class TextKeepWrapper {
 public:
  TextKeepWrapper(std::string_view text, std::size_t width, OnLine& on_line)
      : text_(text), width_(width), on_line_(on_line) {}

  void run() {
    std::size_t pos = 0;
    while (pos < text_.size() && going_) {
      const std::size_t from = pos;
      std::size_t w = 0;
      while (pos < text_.size()) {  // a word and the one blank after it
        const Cluster c = cluster_at(text_, pos, BlankRule::Space);
        w += c.width;
        pos = c.end;
        if (c.blank) break;
      }
      add(from, pos, w);
    }
    if (going_ && (end_ > start_ || !emitted_)) on_line_(start_, end_);
  }

 private:
  void close(std::size_t next) {
    going_ = on_line_(start_, end_);
    emitted_ = true;
    start_ = end_ = next;
    used_ = 0;
  }

  void add(std::size_t from, std::size_t to, std::size_t w) {
    if (used_ + w > width_ && end_ > start_) close(from);
    if (!going_) return;
    if (used_ + w <= width_) {
      end_ = to;
      used_ += w;
      return;
    }
    for (std::size_t i = from; i < to && going_;) {  // wider than a line: cluster by cluster
      const Cluster c = cluster_at(text_, i, BlankRule::Space);
      if (used_ + c.width > width_ && end_ > start_) close(i);
      end_ = i = c.end;
      used_ += c.width;
    }
  }

  std::string_view text_;
  std::size_t width_;
  OnLine& on_line_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  std::size_t used_ = 0;
  bool emitted_ = false;
  bool going_ = true;
};

template <class OnLine>
class CellWrapper {
 public:
  CellWrapper(std::span<const WrapCell> cells, std::size_t width, OnLine& on_line)
      : cells_(cells), width_(width), on_line_(on_line) {}

  void run(Blanks blanks) {
    std::size_t i = 0;
    while (i < cells_.size()) {
      const std::size_t b0 = i;
      if (blanks == Blanks::Keep) {  // a word and the one blank after it
        while (i < cells_.size() && !cells_[i].blank) ++i;
        if (i < cells_.size()) ++i;
        add_keeping(b0, i);
        continue;
      }
      while (i < cells_.size() && cells_[i].blank) ++i;
      const std::size_t w0 = i;
      while (i < cells_.size() && !cells_[i].blank) ++i;
      if (blanks == Blanks::Collapse) add_collapsing(w0, i);
      else add_dropping(b0, w0, i);
    }
    if (end_ > start_ || !emitted_) on_line_(start_, end_);
  }

 private:
  std::size_t width_of(std::size_t from, std::size_t to) const {
    std::size_t w = 0;
    for (std::size_t i = from; i < to; ++i) w += cells_[i].width;
    return w;
  }
  // Ends the line and starts the next at cell `next`; the cells between are dropped.
  void close(std::size_t next) {
    on_line_(start_, end_);
    emitted_ = true;
    start_ = end_ = next;
    used_ = 0;
  }
  void extend(std::size_t to, std::size_t width) {
    end_ = to;
    used_ += width;
  }
  bool line_empty() const { return end_ == start_; }

  // One cell after another, a break before any that does not fit a line already holding one.
  void place_each(std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      if (used_ + cells_[i].width > width_ && !line_empty()) close(i);
      extend(i + 1, cells_[i].width);
    }
  }

  void add_keeping(std::size_t from, std::size_t to) {
    const std::size_t w = width_of(from, to);
    if (used_ + w > width_ && !line_empty()) close(from);
    if (used_ + w <= width_) return extend(to, w);
    place_each(from, to);
  }

  void add_collapsing(std::size_t from, std::size_t to) {
    if (from == to) return;  // blanks only
    const std::size_t w = width_of(from, to);
    if (line_empty()) {
      start_ = from;
      return extend(to, w);
    }
    if (used_ + 1 + w <= width_) return extend(to, 1 + w);
    close(from);
    extend(to, w);
  }

  // The blanks from `from` on that fit the line; a line full before all of them breaks there.
  void place_fitting_blanks(std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      if (used_ + cells_[i].width > width_) return close(to);
      extend(i + 1, cells_[i].width);
    }
  }

  void add_dropping(std::size_t blanks, std::size_t word, std::size_t to) {
    if (word == to) {  // the blanks that end the line
      for (std::size_t i = blanks; i < to && used_ + cells_[i].width <= width_; ++i) extend(i + 1, cells_[i].width);
      return;
    }
    const std::size_t w = width_of(word, to);
    const std::size_t need = width_of(blanks, word) + w;
    if (used_ + need <= width_) return extend(to, need);
    if (!line_empty() && w <= width_) {
      close(word);
      return extend(to, w);
    }
    place_fitting_blanks(blanks, word);
    place_each(word, to);
  }

  std::span<const WrapCell> cells_;
  std::size_t width_;
  OnLine& on_line_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  std::size_t used_ = 0;
  bool emitted_ = false;
};

}  // namespace detail

template <class OnLine>
void wrap_cells(std::span<const WrapCell> cells, std::size_t width, Blanks blanks, OnLine&& on_line) {
  detail::CellWrapper<OnLine>(cells, width, on_line).run(blanks);
}

template <class OnLine>
void wrap_text_keeping_blanks(std::string_view text, std::size_t width, OnLine&& on_line) {
  detail::TextKeepWrapper<OnLine>(text, width, on_line).run();
}

}  // namespace kestrel::text
