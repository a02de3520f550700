#pragma once

#include <cstdint>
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

struct PasteEvent {
  std::string text;  // valid UTF-8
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
