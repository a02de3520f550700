// Reads what tmux wrote to its client's terminal (a recording made with script(1)) and prints,
// for every Kitty graphics command that shows a picture (a=p, or a=T, which sends and shows),
// the cell where the terminal's cursor stood when the command arrived, as "OFFSET COLUMN ROW
// KEYS" (the command's byte offset in the recording; column and row 0-based): where a terminal
// draws that picture. It follows the cursor through what tmux sends
// to draw (text, cursor moves, scroll regions, saves and restores) and skips every other control.
//   graphics_landing RECORDING

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/graphemes.hpp"

namespace {

// A parameter past any screen's size stays at that bound: a recording cut inside a sequence can
// run digits together.
constexpr int parameter_bound = 1'000'000;

std::vector<int> numbers(std::string_view params) {
  std::vector<int> out{0};
  for (char c : params) {
    if (c >= '0' && c <= '9') out.back() = std::min(out.back() * 10 + (c - '0'), parameter_bound);
    else if (c == ';') out.push_back(0);
  }
  return out;
}

struct Cursor {
  int x = 0, y = 0;
  int saved_x = 0, saved_y = 0;

  void csi(std::string_view params, char final) {
    if (!params.empty() && (params[0] == '?' || params[0] == '>' || params[0] == '=')) return;  // modes, queries
    const std::vector<int> n = numbers(params);
    const int first = std::max(n[0], 1);
    switch (final) {
      case 'H': case 'f': y = first - 1; x = (n.size() > 1 ? std::max(n[1], 1) : 1) - 1; return;
      case 'A': y = std::max(y - first, 0); return;
      case 'B': case 'e': y += first; return;
      case 'C': case 'a': x += first; return;
      case 'D': x = std::max(x - first, 0); return;
      case 'E': y += first; x = 0; return;
      case 'F': y = std::max(y - first, 0); x = 0; return;
      case 'G': case '`': x = first - 1; return;
      case 'd': y = first - 1; return;
      case 'r': x = y = 0; return;  // setting the scroll region homes the cursor
      case 's': saved_x = x, saved_y = y; return;
      case 'u': x = saved_x, y = saved_y; return;
      default: return;  // erases, attributes and the rest leave the cursor
    }
  }
};

// The end of a string command (DCS, OSC, APC...) that starts at `from`: after its ST or BEL.
std::size_t string_end(std::string_view s, std::size_t from) {
  for (std::size_t i = from; i < s.size(); ++i) {
    if (s[i] == '\x07') return i + 1;
    if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '\\') return i + 2;
  }
  return s.size();
}

bool shows_a_picture(std::string_view keys) {
  std::size_t at = 0;
  while (at <= keys.size()) {
    const std::size_t comma = std::min(keys.find(',', at), keys.size());
    const std::string_view key = keys.substr(at, comma - at);
    if (key == "a=p" || key == "a=T") return true;
    at = comma + 1;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: graphics_landing RECORDING\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string data{std::istreambuf_iterator<char>(in), {}};
  const std::string_view s = data;
  Cursor cursor;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\x1b' && i + 1 < s.size()) {
      const char next = s[i + 1];
      if (next == '[') {
        std::size_t j = i + 2;
        while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7e)) ++j;
        if (j >= s.size()) break;
        cursor.csi(s.substr(i + 2, j - i - 2), s[j]);
        i = j + 1;
      } else if (next == '_' || next == 'P' || next == ']' || next == '^' || next == 'X') {
        const std::size_t end = string_end(s, i + 2);
        if (next == '_' && s.compare(i + 2, 1, "G") == 0) {
          const std::string_view body = s.substr(i + 3, end - i - 3);
          const std::string_view keys = body.substr(0, std::min(body.find(';'), body.find('\x1b')));
          if (shows_a_picture(keys))
            std::printf("%zu %d %d %.*s\n", i, cursor.x, cursor.y, static_cast<int>(keys.size()), keys.data());
        }
        i = end;
      } else if (next == '7' || next == '8') {
        if (next == '7') cursor.saved_x = cursor.x, cursor.saved_y = cursor.y;
        else cursor.x = cursor.saved_x, cursor.y = cursor.saved_y;
        i += 2;
      } else if (next == '(' || next == ')' || next == '#') {
        i += 3;  // character sets and line attributes
      } else {
        if (next == 'E') cursor.y += 1, cursor.x = 0;
        if (next == 'D') cursor.y += 1;
        if (next == 'M') cursor.y = std::max(cursor.y - 1, 0);
        i += 2;
      }
    } else if (c == '\r') {
      cursor.x = 0;
      ++i;
    } else if (c == '\n' || c == '\x0b' || c == '\x0c') {
      cursor.y += 1;
      ++i;
    } else if (c == '\b') {
      cursor.x = std::max(cursor.x - 1, 0);
      ++i;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      ++i;
    } else {
      // One character (tmux writes cells one by one): its width moves the cursor.
      std::size_t end = i + 1;
      while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
      cursor.x += kestrel::text::grapheme_width(s.substr(i, end - i));
      i = end;
    }
  }
  return 0;
}
