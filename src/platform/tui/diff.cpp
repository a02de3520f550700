#include "platform/tui/diff.hpp"

#include <algorithm>
#include <string_view>

#include "platform/text/utf8.hpp"

namespace kestrel::tui {
namespace {

void append_number(std::string& out, unsigned v) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) out += digits[--n];
}

void append_color(std::string& out, const Color& c, bool background) {
  switch (c.kind) {
    case Color::Kind::Reset: out += background ? "49" : "39"; return;
    case Color::Kind::White: out += background ? "107" : "97"; return;
    case Color::Kind::Black: out += background ? "40" : "30"; return;
    case Color::Kind::Rgb:
      out += background ? "48;2;" : "38;2;";
      append_number(out, c.r);
      out += ';';
      append_number(out, c.g);
      out += ';';
      append_number(out, c.b);
      return;
  }
}

// What the terminal is known to draw with; the writer sends only differences.
struct Pen {
  Color fg, bg;
  Modifier modifiers = Modifier::None;

  void change_to(const Cell& cell, std::string& out) {
    // A blank shows its background alone (no attribute of ours marks a space), so it keeps the
    // pen's colour and attributes: the spaces between words and borders cost no changes.
    if (cell.symbol == " ") return change_to(fg, cell.bg, modifiers, out);
    change_to(cell.fg, cell.bg, cell.modifiers, out);
  }

 private:
  void change_to(Color to_fg, Color to_bg, Modifier to_modifiers, std::string& out) {
    if (to_fg == fg && to_bg == bg && to_modifiers == modifiers) return;
    out += "\x1b[";
    const std::size_t start = out.size();
    auto separate = [&] {
      if (out.size() != start) out += ';';
    };
    // Attributes can only be turned off one by one on some terminals; a reset is understood
    // everywhere, after which the colours are set again.
    if (without(modifiers, to_modifiers) != Modifier::None) {
      out += '0';
      *this = Pen{};
    }
    const Modifier turn_on = without(to_modifiers, modifiers);
    if (has(turn_on, Modifier::Bold)) separate(), out += '1';
    if (has(turn_on, Modifier::Italic)) separate(), out += '3';
    if (to_fg != fg) separate(), append_color(out, to_fg, false);
    if (to_bg != bg) separate(), append_color(out, to_bg, true);
    out += 'm';
    fg = to_fg;
    bg = to_bg;
    modifiers = to_modifiers;
  }
};

void move_to(std::string& out, int x, int y) {
  out += "\x1b[";
  append_number(out, static_cast<unsigned>(y + 1));
  out += ';';
  append_number(out, static_cast<unsigned>(x + 1));
  out += 'H';
}

// Where the writer knows the terminal's row, a move along it names the column alone: after every
// cluster that is not plain ASCII the column is placed again, and this keeps that cheap.
void move_along(std::string& out, int x, int y, int known_row) {
  if (y != known_row) return move_to(out, x, y);
  out += "\x1b[";
  append_number(out, static_cast<unsigned>(x + 1));
  out += 'G';
}

bool plain_ascii(std::string_view symbol) {
  return symbol.size() == 1 && static_cast<unsigned char>(symbol[0]) < 0x80;
}

bool kept(const Picture& p, const std::vector<Picture>& others) {
  return std::find(others.begin(), others.end(), p) != others.end();
}

}  // namespace

void write_cells_diff(const Buffer& prev, const Buffer& next, const std::vector<CellWrite>& marks, std::string& out) {
  const Rect area = next.area();
  Pen pen;
  int cursor_x = -1, cursor_y = -1;
  std::size_t i = 0;
  for (int y = area.top(); y < area.bottom(); ++y) {
    bool after_sequence = false;  // a sequence of several scalars was written on this row
    for (int x = area.left(); x < area.right(); ++x, ++i) {
      const Cell& cell = next.cells()[i];
      if (cell.continuation()) continue;  // drawn by the wide cell to its left
      const CellWrite mark = marks.empty() ? CellWrite::IfChanged : marks[i];
      if (mark == CellWrite::Never) continue;
      const bool forced = after_sequence || mark == CellWrite::Always;
      if (!forced && cell == prev.cells()[i]) continue;
      if (x != cursor_x || y != cursor_y) move_along(out, x, y, cursor_y);
      cursor_y = y;
      pen.change_to(cell, out);
      if (plain_ascii(cell.symbol)) {
        out += cell.symbol;
        cursor_x = x + 1;
        continue;
      }
      // Terminals disagree on the widths of emoji sequences, flags and the like: tmux draws
      // "❤️" one column wide where two are reserved. Blanking its cells first and placing the
      // cursor again after it keeps such a disagreement inside the cluster, as a blank.
      if (x + 1 < area.right() && next.cells()[i + 1].continuation()) {
        out += "  ";
        move_along(out, x, y, y);
      }
      out += cell.symbol;
      cursor_x = -1;
      // A cluster the terminal draws wider than reserved may wrap at the right edge, and then
      // the row is no longer known either.
      if (x + 2 >= area.right()) cursor_y = -1;
      // Other terminals draw such a sequence wider than reserved: tmux 3.3 draws the scalars of
      // "👍🏽" apart, over the next two cells. What it spilled over is written again.
      after_sequence = after_sequence || text::scalar_count(cell.symbol) > 1;
    }
  }
  if (pen.fg != Color{} || pen.bg != Color{} || pen.modifiers != Modifier::None) out += "\x1b[0m";
}

namespace {

bool drawn(std::uint64_t data, const std::vector<Picture>& shown, const std::vector<Picture>& covered) {
  const auto shows = [&](const Picture& p) { return p.data == data; };
  return std::any_of(shown.begin(), shown.end(), shows) || std::any_of(covered.begin(), covered.end(), shows);
}

// Sets `mark` over the cells of `area` inside the buffer's.
void mark_area(std::vector<CellWrite>& marks, const Buffer& buffer, Rect area, CellWrite mark) {
  const Rect whole = buffer.area();
  if (marks.empty()) marks.assign(buffer.cells().size(), CellWrite::IfChanged);
  const Rect r = area.intersection(whole);
  for (int y = r.top(); y < r.bottom(); ++y)
    for (int x = r.left(); x < r.right(); ++x)
      marks[static_cast<std::size_t>((y - whole.y) * whole.width + (x - whole.x))] = mark;
}

// Whatever the terminal showed or held of pictures is taken away, as far as the program knows it.
void forget_pictures(const std::vector<Picture>& prev_pictures, HeldPictures& held, std::string& out) {
  for (const Picture& p : prev_pictures)
    if (!held.contains(p.data)) out += p.hide;
  for (const auto& [data, unload] : held) out += unload;
  held.clear();
}

}  // namespace

std::string frame_update(const Buffer& prev, const std::vector<Picture>& prev_pictures, const Buffer& next,
                         const std::vector<Picture>& next_pictures, const std::vector<Picture>& covered,
                         HeldPictures& held, bool repaint) {
  std::string out;
  out.reserve(repaint ? next.cells().size() * 4 : 256);
  std::vector<CellWrite> marks;
  if (repaint) {
    forget_pictures(prev_pictures, held, out);
  } else {
    for (const Picture& p : prev_pictures) {
      if (kept(p, next_pictures)) continue;
      out += p.hide;
      mark_area(marks, next, p.area, CellWrite::Always);
    }
    for (auto it = held.begin(); it != held.end();) {
      if (drawn(it->first, next_pictures, covered)) {
        ++it;
        continue;
      }
      out += it->second;
      it = held.erase(it);
    }
  }
  std::vector<const Picture*> placed;
  for (const Picture& p : next_pictures)
    if (repaint || !kept(p, prev_pictures)) placed.push_back(&p);
  for (const Picture* p : placed) mark_area(marks, next, p->area, CellWrite::Never);

  if (repaint) {
    out += "\x1b[0m\x1b[2J";
    write_cells_diff(Buffer(next.area()), next, marks, out);
  } else {
    write_cells_diff(prev, next, marks, out);
  }
  if (placed.empty()) return out;

  for (const Picture* p : placed) {
    if (!held.contains(p->data)) {
      if (p->load) out += *p->load;
      held.emplace(p->data, p->unload);
    }
    move_to(out, p->area.x, p->area.y);
    out += p->place;
  }
  std::vector<CellWrite> under(next.cells().size(), CellWrite::Never);
  for (const Picture* p : placed) mark_area(under, next, p->area, CellWrite::Always);
  write_cells_diff(prev, next, under, out);
  return out;
}

std::string frame_update(const Buffer& prev, const std::vector<Picture>& prev_pictures, const Buffer& next,
                         const std::vector<Picture>& next_pictures, bool repaint) {
  HeldPictures held;
  return frame_update(prev, prev_pictures, next, next_pictures, {}, held, repaint);
}

}  // namespace kestrel::tui
