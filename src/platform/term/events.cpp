/*
 * Turns terminal events into short readable lines, such as "Ctrl+Alt+x repeat" or "resize 80x24",
 * for display. Typed characters and pasted text go through terminal_safe before they are put into
 * the line; every other part comes from fixed name tables indexed by enum value.
 */
#include "platform/term/events.hpp"

#include <fmt/format.h>

#include "platform/text/terminal_safe.hpp"
#include "platform/text/utf8.hpp"

namespace kestrel::term {
namespace {

const char* key_name(KeyCode code) {
  // Indexed by the KeyCode value, so the order must follow KeyCode's declaration.
  static constexpr const char* names[] = {
      "Char", "Enter", "Tab", "BackTab", "Backspace", "Esc", "Left", "Right", "Up", "Down",
      "Home", "End", "PageUp", "PageDown", "Insert", "Delete", "F1", "F2", "F3", "F4",
      "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
  return names[static_cast<std::size_t>(code)];
}

const char* mouse_kind(MouseEvent::Kind k) {
  // Indexed by the Kind value, so the order must follow its declaration.
  static constexpr const char* names[] = {"down", "up", "drag", "moved", "scroll up", "scroll down", "scroll left",
                                          "scroll right"};
  return names[static_cast<std::size_t>(k)];
}

const char* button_name(MouseEvent::Button b) {
  static constexpr const char* names[] = {"none", "left", "middle", "right"};
  return names[static_cast<std::size_t>(b)];
}

// Always in the order Ctrl, Alt, Shift: Shift with Control gives "Ctrl+Shift+".
std::string prefix(Modifiers m) {
  std::string out;
  if (has(m, Modifiers::Control)) out += "Ctrl+";
  if (has(m, Modifiers::Alt)) out += "Alt+";
  if (has(m, Modifiers::Shift)) out += "Shift+";
  return out;
}

}  // namespace

std::string describe(const KeyEvent& key) {
  std::string out = prefix(key.modifiers);
  // A space is spelled out; any other character is encoded to UTF-8 and filtered through
  // terminal_safe.
  if (key.code == KeyCode::Char)
    out += key.ch == U' ' ? std::string("Space") : text::terminal_safe(text::to_utf8(key.ch));
  else
    out += key_name(key.code);
  // Any other kind adds nothing.
  if (key.kind == KeyKind::Repeat) out += " repeat";
  if (key.kind == KeyKind::Release) out += " release";
  return out;
}

std::string describe(const TermEvent& event) {
  struct Visitor {
    std::string operator()(const KeyEvent& k) const { return describe(k); }
    std::string operator()(const MouseEvent& m) const {
      // A left-button drag with Alt at column 5, row 2 gives "mouse drag Alt+left 5,2".
      return fmt::format("mouse {} {}{} {},{}", mouse_kind(m.kind), prefix(m.modifiers), button_name(m.button), m.column,
                         m.row);
    }
    std::string operator()(const PasteEvent& p) const {
      // Indexed by the part's enum value, so the order must follow its declaration; the first
      // value adds " (more)".
      static constexpr const char* parts[] = {" (more)", "", " (stalled)", " (stopped)"};
      return "paste \"" + text::terminal_safe(p.text) + "\"" + parts[static_cast<std::size_t>(p.part)] +
             (p.cut ? " cut" : "");
    }
    std::string operator()(const FocusEvent& f) const { return f.gained ? "focus gained" : "focus lost"; }
    std::string operator()(const ResizeEvent& r) const { return fmt::format("resize {}x{}", r.width, r.height); }
  };
  return std::visit(Visitor{}, event);
}

}  // namespace kestrel::term
