#pragma once

#include <cstdint>
#include <optional>

namespace kestrel::tui {

// A cell colour: the terminal's default, its named white or black, or a 24-bit value.
struct Color {
  enum class Kind : std::uint8_t { Reset, White, Black, Rgb };
  Kind kind = Kind::Reset;
  std::uint8_t r = 0, g = 0, b = 0;

  static constexpr Color reset() { return {}; }
  static constexpr Color white() { return {Kind::White}; }
  static constexpr Color black() { return {Kind::Black}; }
  static constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {Kind::Rgb, r, g, b}; }
  // From 0xRRGGBB, as palettes are written.
  static constexpr Color hex(std::uint32_t v) {
    return rgb(static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v));
  }

  friend constexpr bool operator==(const Color&, const Color&) = default;
};

enum class Modifier : std::uint8_t { None = 0, Bold = 1, Italic = 2 };
constexpr Modifier operator|(Modifier a, Modifier b) {
  return static_cast<Modifier>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr Modifier operator&(Modifier a, Modifier b) {
  return static_cast<Modifier>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}
constexpr Modifier without(Modifier a, Modifier b) {
  return static_cast<Modifier>(static_cast<std::uint8_t>(a) & ~static_cast<std::uint8_t>(b));
}
constexpr bool has(Modifier set, Modifier m) { return (set & m) != Modifier::None; }

// What a widget, line or span asks of the cells it covers. Styles layer: a later style sets
// only what it names, so a span's colour lies over its line's, the line's over the paragraph's,
// the paragraph's over the block's background.
struct Style {
  std::optional<Color> fg;
  std::optional<Color> bg;
  Modifier add = Modifier::None;  // attributes turned on
  Modifier sub = Modifier::None;  // attributes turned off

  constexpr Style& foreground(Color c) { fg = c; return *this; }
  constexpr Style& background(Color c) { bg = c; return *this; }
  constexpr Style& bold() { add = add | Modifier::Bold; sub = without(sub, Modifier::Bold); return *this; }
  constexpr Style& italic() { add = add | Modifier::Italic; sub = without(sub, Modifier::Italic); return *this; }
  constexpr Style& not_bold() { sub = sub | Modifier::Bold; add = without(add, Modifier::Bold); return *this; }

  // This style with `over` laid on top of it.
  constexpr Style patched(const Style& over) const {
    Style s = *this;
    if (over.fg) s.fg = over.fg;
    if (over.bg) s.bg = over.bg;
    s.add = without(s.add, over.sub) | over.add;
    s.sub = without(s.sub, over.add) | over.sub;
    return s;
  }

  friend constexpr bool operator==(const Style&, const Style&) = default;
};

constexpr Style fg(Color c) { return Style{}.foreground(c); }
constexpr Style bg(Color c) { return Style{}.background(c); }

}  // namespace kestrel::tui
