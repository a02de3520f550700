/*
 * Keys of the profile popup: five buttons in a ring, moved through by arrows, Tab, BackTab or
 * h/j/k/l and pressed by Enter or Space, with letter shortcuts that press a button directly. While
 * the note is being edited, every key goes to the note's text field instead. A press either
 * returns an action for the caller (open a direct message, block, mute, save the note, close) or,
 * for the note button, switches the view into editing. view.button holds the selected button and
 * stays below button_count.
 */
#include "input/profile.hpp"

#include <cstdint>

#include "input/text_field_keys.hpp"

namespace kestrel::input {
namespace {

// Must equal the number of Button values, as the ring arithmetic wraps modulo it.
constexpr std::uint8_t button_count = 5;
enum Button : std::uint8_t { SendMessage = 0, Block = 1, Mute = 2, EditNote = 3, Close = 4 };

// Editing opens only over a note that arrived: over nothing, or over a note that failed to
// load, saving would replace the stored note with just what was typed.
void start_editing(app::ProfileView& view) {
  if (!view.note_loaded || view.note_failed) {
    view.status = view.note_loaded ? "note could not be loaded" : "note still loading";
    return;
  }
  view.editing_note = true;
  view.status.reset();
}

app::Action press(app::ProfileView& view, std::uint8_t button) {
  switch (button) {
    case SendMessage: return app::Action::OpenDm{view.user_id};
    case Block: return app::Action::BlockUser{view.user_id};
    case Mute: return app::Action::MuteUser{view.user_id};
    case EditNote: start_editing(view); return {};
    // Close, and any button number past the others, closes the profile.
    default: return app::Action::CloseProfile{};
  }
}

app::Action edit_note(app::ProfileView& view, const term::KeyEvent& key) {
  const term::KeyCode code = key.code;
  // Keys the text field takes never reach the Enter or Esc handling below.
  if (edit_text_field(view.note_input, key)) return {};
  if (code == term::KeyCode::Enter) {
    view.editing_note = false;
    // Enter saves the note as typed and leaves editing; the saving itself is left to the returned
    // action.
    return app::Action::SetNote{view.user_id, view.note_input};
  }
  if (code == term::KeyCode::Esc) {
    // Esc leaves editing without sending anything; the typed text stays in note_input.
    view.editing_note = false;
    view.status.reset();
  }
  return {};
}

}  // namespace

app::Action handle_profile(app::App& app, const term::KeyEvent& key) {
  app::ProfileView& view = *app.profile;
  if (view.editing_note) return edit_note(view, key);
  using term::char_key, term::named_key, term::KeyCode;
  if (one_of(key, {named_key(KeyCode::Left), named_key(KeyCode::Up), named_key(KeyCode::BackTab), char_key(U'h'),
                   char_key(U'k')})) {
    // Adding button_count − 1 steps back one without going negative: from 0 it gives (0 + 4) % 5 =
    // 4, the Close button.
    view.button = static_cast<std::uint8_t>((view.button + button_count - 1) % button_count);
    return {};
  }
  if (one_of(key, {named_key(KeyCode::Right), named_key(KeyCode::Down), named_key(KeyCode::Tab), char_key(U'j'),
                   char_key(U'l')})) {
    view.button = static_cast<std::uint8_t>((view.button + 1) % button_count);
    return {};
  }
  if (one_of(key, {named_key(KeyCode::Enter), char_key(U' ')})) return press(view, view.button);
  // Esc closes the profile whichever button is selected.
  if (key.code == KeyCode::Esc) return press(view, Close);
  if (key.code != KeyCode::Char) return {};
  switch (key.ch) {
    case U'd': return press(view, SendMessage);
    case U'b': return press(view, Block);
    case U'm': return press(view, Mute);
    case U'n': return press(view, EditNote);
    case U'q': return press(view, Close);
    default: return {};
  }
}

}  // namespace kestrel::input
