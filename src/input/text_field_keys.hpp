#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/form_state.hpp"
#include "platform/term/events.hpp"

namespace kestrel::input {

// What a key does to a text field, the popups' and the start-up forms' alike: a character key
// types its character whatever modifiers are held, Backspace erases the last character. None
// for every other key. Each field applies it to its own storage (plain or secret text).
struct FieldEdit {
  enum class Kind { Type, Erase };
  Kind kind = Kind::Type;
  char32_t ch = 0;  // Type
};
std::optional<FieldEdit> field_edit(const term::KeyEvent& key);

// A popup's text field edited by `field_edit`; true when the key was one of its two.
bool edit_text_field(std::string& field, const term::KeyEvent& key);

// What a key did in a popup of one text field with a request behind it (join, new channel):
// Esc asks to close it (whoever holds the popup resets it), a key its field takes edits it and
// clears the form's error, and nothing else is taken while its request is on its way. `Free`
// leaves the key to the popup's own (Enter, and any of its own keys).
enum class OneFieldKey { Close, Taken, Free };
OneFieldKey one_field_key(std::string& field, app::FormState& form, const term::KeyEvent& key);
// A paste into such a popup's field, as its typed keys would be; nothing while its request is
// on its way.
void paste_into_one_field(std::string& field, app::FormState& form, std::string_view pasted);

// How a field takes the line breaks of a paste: the composer and the edit box keep them, every
// one-line field drops them.
enum class LineBreaks { Keep, Drop };

// What a paste types into a field: its characters as typed ones would be, so no control
// character (a tab included: a typed Tab types nothing), and each line break (CR, LF or CRLF)
// one line feed, or nothing in a one-line field. A paste never acts as the keys it holds.
std::string pasted_text(std::string_view pasted, LineBreaks breaks);

// A paste into a popup's one-line text field, as `edit_text_field` types a key.
void paste_into_field(std::string& field, std::string_view pasted);

// What a paste's event tells the person, where it says more than its text: wherever the paste
// went, that it stalled and how to get out of it, or that the way out turned the keys off for a
// while; where it was `typed`, that it was cut at the bound.
std::optional<std::string> paste_notice(const term::PasteEvent& paste, bool typed);

// Whether `shown` (the status, a form's error) says that a paste stalled, which no longer holds
// once more of it has come: its next event without a notice takes it back.
bool tells_paste_stalled(std::string_view shown);

// Esc and the key typed right after it reach the decoder in one read as that key with Alt, as a
// terminal sends Alt with a key. Where text is typed and no key map binds the Alt key, it stands
// for the Esc and then the key: the key without Alt. None for a key without Alt.
std::optional<term::KeyEvent> key_after_escape(const term::KeyEvent& key);

}  // namespace kestrel::input
