/*
 * Replays a terminal byte stream onto a tui::Buffer the way a chosen terminal would. feed() splits
 * the bytes into CSI, APC, cursor save and restore, control bytes and grapheme clusters. CSI goes
 * through csi() and sgr(), which move the cursor or set the pen. Each cluster is cut by pieces()
 * and drawn by put_one() at the cursor, and whatever cannot be followed is appended to unknown_.
 */
#include "support/screen_model.hpp"

#include <algorithm>
#include <charconv>

#include <utf8proc.h>

#include "platform/text/graphemes.hpp"
#include "platform/text/utf8.hpp"

namespace kestrel::test {
namespace {

constexpr char32_t zero_width_joiner = U'\u200D';

int scalar_width(char32_t c) { return utf8proc_charwidth(static_cast<utf8proc_int32_t>(c)); }

bool is_pictographic(char32_t c) {
  return utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->boundclass == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC;
}

bool is_skin_tone(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }

// Splits parameters at ';'. A part with no leading digits reads as 0, so "" gives {0} and "1;;3"
// gives {1, 0, 3}.
std::vector<int> numbers(std::string_view params) {
  std::vector<int> out;
  while (true) {
    const std::size_t semi = params.find(';');
    const std::string_view part = params.substr(0, semi);
    int v = 0;
    std::from_chars(part.data(), part.data() + part.size(), v);
    out.push_back(v);
    if (semi == std::string_view::npos) break;
    params.remove_prefix(semi + 1);
  }
  return out;
}

}  // namespace

ScreenModel::ScreenModel(int width, int height, Widths widths)
    : screen_(tui::Rect{0, 0, width, height}), widths_(widths) {}

// A single scalar stays whole, and so does every cluster under Ours or NarrowSequences. Otherwise
// a new piece starts at each scalar that does not join the one before. Under Tmux a zero-width
// scalar or one right after a ZWJ joins; under Kitty a zero-width scalar or a skin tone joins;
// under ScalarsApart nothing joins. So "man ZWJ woman" splits after the ZWJ under Kitty and stays
// one piece under Tmux.
std::vector<std::string_view> ScreenModel::pieces(std::string_view cluster) const {
  if (text::scalar_count(cluster) < 2 || widths_ == Widths::Ours || widths_ == Widths::NarrowSequences) return {cluster};
  std::vector<std::string_view> out;
  std::size_t start = 0;
  bool after_joiner = false;
  for (std::size_t pos = 0; pos < cluster.size();) {
    const text::Decoded d = text::decode(cluster, pos);
    const bool zero_width = scalar_width(d.scalar) == 0;
    const bool joins = (widths_ == Widths::Tmux && (after_joiner || zero_width)) ||
                       (widths_ == Widths::Kitty && (zero_width || is_skin_tone(d.scalar)));
    if (pos > 0 && !joins) {
      out.push_back(cluster.substr(start, pos - start));
      start = pos;
    }
    after_joiner = d.scalar == zero_width_joiner;
    pos += d.length;
  }
  out.push_back(cluster.substr(start));
  return out;
}

int ScreenModel::width_of(std::string_view piece) const {
  const int ours = text::grapheme_width(piece);
  switch (widths_) {
    case Widths::Ours:
    case Widths::Kitty:
    case Widths::ScalarsApart: return ours;
    // A cluster of several scalars with any width takes one cell, while a zero-width one stays at
    // 0.
    case Widths::NarrowSequences: return ours != 0 && text::scalar_count(piece) > 1 ? 1 : ours;
    // Advances by the first scalar's own width alone; any scalars joined after it add nothing.
    case Widths::Tmux: return piece.empty() ? 0 : scalar_width(text::decode(piece, 0).scalar);
  }
  return ours;
}

int ScreenModel::drawn_width(std::string_view piece) const {
  const int advance = width_of(piece);
  // Only Kitty draws wider than it advances. A one-column piece covers two cells when its first
  // scalar is a pictograph at or past U+1F000 and the piece holds no U+FE0E.
  if (widths_ != Widths::Kitty || advance != 1) return advance;
  const char32_t first = text::decode(piece, 0).scalar;
  const bool text_presentation = piece.find("\uFE0E") != std::string_view::npos;
  return first >= 0x1F000 && is_pictographic(first) && !text_presentation ? 2 : advance;
}

int ScreenModel::columns(std::string_view cluster) const {
  int cells = 0;
  // Takes the larger of advance and drawn width per piece, so a glyph that spills into the next
  // cell counts that cell.
  for (const std::string_view piece : pieces(cluster)) cells += std::max(width_of(piece), drawn_width(piece));
  return cells;
}

void ScreenModel::feed(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7e)) ++j;
      if (j >= s.size()) {
        unknown_ += "unterminated CSI;";
        // Stops at once, leaving the rest of this input unread.
        return;
      }
      csi(s.substr(i + 2, j - i - 2), s[j]);
      i = j + 1;
    } else if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '_') {
      const std::size_t end = s.find("\x1b\\", i);
      if (end == std::string_view::npos) {
        unknown_ += "unterminated APC;";
        return;
      }
      raw_.emplace_back(s.substr(i, end + 2 - i));
      i = end + 2;
    } else if (s[i] == '\x1b' && i + 1 < s.size() && (s[i + 1] == '7' || s[i + 1] == '8')) {
      if (s[i + 1] == '7') saved_x_ = x_, saved_y_ = y_;  // save and restore the cursor
      else x_ = saved_x_, y_ = saved_y_;
      i += 2;
    } else if (static_cast<unsigned char>(s[i]) < 0x20 || s[i] == 0x7f) {
      unknown_ += "control byte;";
      ++i;
    } else {
      const std::size_t end = text::next_grapheme_end(s, i);
      put(s.substr(i, end - i));
      i = end;
    }
  }
}

void ScreenModel::put(std::string_view cluster) {
  for (const std::string_view piece : pieces(cluster)) put_one(piece);
}

void ScreenModel::put_one(std::string_view cluster) {
  const int w = width_of(cluster);
  // A cluster that would cross the right edge is recorded and dropped, and the cursor stays where
  // it was.
  if (x_ + w > screen_.area().width) {
    unknown_ += "write past the right edge;";
    return;
  }
  tui::Style style{pen_.fg, pen_.bg, pen_.modifiers, tui::without(tui::Modifier::Bold | tui::Modifier::Italic, pen_.modifiers)};
  // The glyph is clipped at the edge, so a two-cell Kitty drawing at the last column gets one
  // cell. A zero-width piece writes no cell and moves the cursor by 0.
  const int drawn = std::min(drawn_width(cluster), screen_.area().width - x_);
  if (drawn > 0) screen_.set_cluster(x_, y_, cluster, drawn, style);
  x_ += w;
}

void ScreenModel::csi(std::string_view params, char final) {
  if (final == 'H') {
    const auto n = numbers(params);
    // Parameters are one-based, and a missing or 0 value means 1. So "5;10" puts the cursor at row
    // 4, column 9, and "" puts it at 0, 0.
    y_ = (n.size() > 0 && n[0] > 0 ? n[0] : 1) - 1;
    x_ = (n.size() > 1 && n[1] > 0 ? n[1] : 1) - 1;
  } else if (final == 'G') {
    const auto n = numbers(params);
    x_ = (n.size() > 0 && n[0] > 0 ? n[0] : 1) - 1;
  } else if (final == 'J' && params == "2") {
    // Clearing uses the current background, as terminals do; the writer resets first.
    screen_.reset();
    tui::Style under;
    under.bg = pen_.bg;
    screen_.set_style(screen_.area(), under);
  } else if (final == 'm') {
    sgr(params);
  } else {
    unknown_ += "CSI " + std::string(params) + final + ";";
  }
}

void ScreenModel::sgr(std::string_view params) {
  const auto n = numbers(params);
  // An empty parameter list reads as {0}, which resets the pen.
  for (std::size_t k = 0; k < n.size(); ++k) {
    const int p = n[k];
    // Reads r, g and b from the three values after the 2, then steps k past them, so
    // "38;2;10;20;30" sets fg and ends the loop.
    auto rgb = [&]() {
      const tui::Color c = tui::Color::rgb(static_cast<std::uint8_t>(n[k + 2]), static_cast<std::uint8_t>(n[k + 3]),
                                           static_cast<std::uint8_t>(n[k + 4]));
      k += 4;
      return c;
    };
    if (p == 0) pen_ = tui::Cell{};
    else if (p == 1) pen_.modifiers = pen_.modifiers | tui::Modifier::Bold;
    else if (p == 3) pen_.modifiers = pen_.modifiers | tui::Modifier::Italic;
    else if (p == 39) pen_.fg = tui::Color::reset();
    else if (p == 49) pen_.bg = tui::Color::reset();
    else if (p == 97) pen_.fg = tui::Color::white();
    else if (p == 107) pen_.bg = tui::Color::white();
    else if (p == 30) pen_.fg = tui::Color::black();
    else if (p == 40) pen_.bg = tui::Color::black();
    else if ((p == 38 || p == 48) && k + 4 < n.size() && n[k + 1] == 2) (p == 38 ? pen_.fg : pen_.bg) = rgb();
    else unknown_ += "SGR " + std::to_string(p) + ";";
  }
}

}  // namespace kestrel::test
