#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

namespace kestrel::term {

enum class KeyCode : std::uint8_t {
  Char, Enter, Tab, BackTab, Backspace, Esc,
  Left, Right, Up, Down, Home, End, PageUp, PageDown, Insert, Delete,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

enum class Modifiers : std::uint8_t { None = 0, Shift = 1, Alt = 2, Control = 4 };
constexpr Modifiers operator|(Modifiers a, Modifiers b) {
  return static_cast<Modifiers>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool has(Modifiers set, Modifiers m) {
  return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(m)) != 0;
}

// Press, or, where the terminal reports them (the kitty protocol), repeat and release.
enum class KeyKind : std::uint8_t { Press, Repeat, Release };

struct KeyEvent {
  KeyCode code = KeyCode::Char;
  char32_t ch = 0;  // the character, for KeyCode::Char
  Modifiers modifiers = Modifiers::None;
  KeyKind kind = KeyKind::Press;

  bool is(Modifiers m) const { return has(modifiers, m); }
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Keys as values, pressed: key maps and tests compare what came with one of these.

// A named key (Enter, Up, F1...).
constexpr KeyEvent named_key(KeyCode code, Modifiers m = Modifiers::None) { return {code, 0, m, KeyKind::Press}; }

// A character key; an upper-case ASCII letter carries Shift, as the terminal reports a shifted
// letter, so `char_key(U'G')` equals the G the decoder gives.
constexpr KeyEvent char_key(char32_t c, Modifiers m = Modifiers::None) {
  if (c >= U'A' && c <= U'Z') m = m | Modifiers::Shift;
  return {KeyCode::Char, c, m, KeyKind::Press};
}
constexpr KeyEvent ctrl(char32_t c) { return char_key(c, Modifiers::Control); }
constexpr KeyEvent alt(char32_t c) { return char_key(c, Modifiers::Alt); }

// `==` compares whole keys, for maps where modifiers matter. These compare only which key it is,
// whatever modifiers are held and whatever its kind, for maps where Ctrl or Alt with a key acts
// as the key.
constexpr bool same_key(const KeyEvent& a, const KeyEvent& b) { return a.code == b.code && a.ch == b.ch; }
constexpr bool one_of(const KeyEvent& key, std::initializer_list<KeyEvent> keys) {
  for (const KeyEvent& k : keys)
    if (same_key(key, k)) return true;
  return false;
}

struct MouseEvent {
  enum class Kind : std::uint8_t { Down, Up, Drag, Moved, ScrollUp, ScrollDown, ScrollLeft, ScrollRight };
  enum class Button : std::uint8_t { None, Left, Middle, Right };
  Kind kind = Kind::Moved;
  Button button = Button::None;
  int column = 0;  // from 0
  int row = 0;     // from 0
  Modifiers modifiers = Modifiers::None;
  friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

// Pasted text: a paste comes as one event, or, when its bytes pause before its end mark, as
// several, each inserting what came so far. Only its end mark, or the person's way out of a paste
// whose mark never comes (Esc twice once it has stalled), ends it; no byte between is ever a key.
struct PasteEvent {
  enum class Part : std::uint8_t {
    More,     // the paste goes on: later events bring the rest
    End,      // its end mark came
    Stalled,  // nothing more has come for a while; it stays open, and the way out counts now
    Stopped,  // the person took the way out before its end mark came
  };
  // Valid UTF-8, as pasted less the terminal control sequences it held (ESC [ ..., ESC ] ...,
  // whole): line breaks and other control characters included.
  std::string text;
  bool cut = false;  // the paste was longer than the decoder keeps; its beginning was kept
  Part part = Part::End;
  // Later events bring more of the paste.
  static constexpr bool leaves_open(Part part) { return part == Part::More || part == Part::Stalled; }
  bool open() const { return leaves_open(part); }
  friend bool operator==(const PasteEvent&, const PasteEvent&) = default;
};

struct FocusEvent {
  bool gained = false;
  friend bool operator==(const FocusEvent&, const FocusEvent&) = default;
};

struct ResizeEvent {
  int width = 0;
  int height = 0;
  friend bool operator==(const ResizeEvent&, const ResizeEvent&) = default;
};

using TermEvent = std::variant<KeyEvent, MouseEvent, PasteEvent, FocusEvent, ResizeEvent>;

// Short readable forms ("Ctrl+c", "Alt+Shift+Up release", "mouse down left 3,4"), for tests and
// the demo program.
std::string describe(const KeyEvent& key);
std::string describe(const TermEvent& event);

}  // namespace kestrel::term
