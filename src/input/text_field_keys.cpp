/*
 * Turns keys and pastes into edits of popup text fields. field_edit sorts a key, edit_text_field
 * applies it, and pasted_text filters a paste down to what typing could produce. The one-field
 * helpers add the form's busy check and clear its error through form_edited. paste_notice and
 * tells_paste_stalled share the stalled notice text, so a notice already shown can be recognized
 * later. key_after_escape strips Alt from a key.
 */
#include "input/text_field_keys.hpp"

#include <chrono>
#include <cstdint>

#include "platform/term/key_decoder.hpp"
#include "platform/text/terminal_safe.hpp"
#include "platform/text/utf8.hpp"

namespace kestrel::input {

std::optional<FieldEdit> field_edit(const term::KeyEvent& key) {
  // Modifiers are not looked at, so a character held with Ctrl or Alt still types it.
  if (key.code == term::KeyCode::Char) return FieldEdit{FieldEdit::Kind::Type, key.ch};
  if (key.code == term::KeyCode::Backspace) return FieldEdit{FieldEdit::Kind::Erase};
  return std::nullopt;
}

bool edit_text_field(std::string& field, const term::KeyEvent& key) {
  const std::optional<FieldEdit> edit = field_edit(key);
  if (!edit) return false;
  if (edit->kind == FieldEdit::Kind::Type) text::append_utf8(field, edit->ch);
  else text::drop_last_scalar(field);
  return true;
}

// Runs of text that stay as they are go in whole: a paste may be megabytes.
std::string pasted_text(std::string_view pasted, LineBreaks breaks) {
  std::string typed;
  typed.reserve(pasted.size());
  std::size_t run = 0;  // where the text not yet copied begins
  const auto skip = [&](std::size_t at, std::size_t length) {
    // Copies the untouched run [run, at) and moves run past the dropped bytes; for "a\tb", at 1 it
    // appends "a" and run becomes 2, and the final append adds "b", giving "ab".
    typed.append(pasted.substr(run, at - run));
    run = at + length;
  };
  for (std::size_t at = 0; at < pasted.size();) {
    const auto byte = static_cast<unsigned char>(pasted[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      ++at;
    } else if (byte == '\r' || byte == '\n') {
      // CRLF counts as one break of two bytes, and a lone CR or LF as one; with Keep, "x\r\ny"
      // becomes "x\ny".
      const std::size_t length = byte == '\r' && at + 1 < pasted.size() && pasted[at + 1] == '\n' ? 2 : 1;
      skip(at, length);
      if (breaks == LineBreaks::Keep) typed += '\n';
      at += length;
    } else if (byte < 0x80) {
      skip(at, 1);
      ++at;
    } else {
      const text::Decoded d = text::decode(pasted, at);
      // Invalid sequences and non-ASCII controls are dropped for their decoded length; valid
      // scalars stay in the pending run.
      if (!d.valid || text::is_control(d.scalar)) skip(at, d.length);
      at += d.length;
    }
  }
  typed.append(pasted.substr(run));
  return typed;
}

void paste_into_field(std::string& field, std::string_view pasted) { field += pasted_text(pasted, LineBreaks::Drop); }

namespace {

// The status row shows 40 columns of a notice.
constexpr std::string_view stalled_notice = "paste open, no end yet: Esc Esc stops it";

}  // namespace

std::optional<std::string> paste_notice(const term::PasteEvent& paste, bool typed) {
  using Part = term::PasteEvent::Part;
  if (paste.part == Part::Stalled) return std::string(stalled_notice);
  if (paste.part == Part::Stopped) {
    // The decoder's default quiet time, truncated to whole seconds by duration_cast.
    const auto quiet = std::chrono::duration_cast<std::chrono::seconds>(term::DecoderTiming{}.drop_until_quiet);
    return "paste stopped: keys off until " + std::to_string(quiet.count()) + " s idle";
  }
  // The shift by 20 turns the byte bound into whole MiB, rounding down; this notice is given only
  // where the paste was typed.
  if (paste.cut && typed) return "paste cut at " + std::to_string(term::KeyDecoder::max_paste_bytes >> 20) + " MiB";
  return std::nullopt;
}

// An exact comparison, so only the unaltered notice counts.
bool tells_paste_stalled(std::string_view shown) { return shown == stalled_notice; }

std::optional<term::KeyEvent> key_after_escape(const term::KeyEvent& key) {
  if (!key.is(term::Modifiers::Alt)) return std::nullopt;
  term::KeyEvent plain = key;
  // Clears only the Alt bit; every other modifier stays.
  plain.modifiers = static_cast<term::Modifiers>(static_cast<std::uint8_t>(key.modifiers) &
                                                 ~static_cast<std::uint8_t>(term::Modifiers::Alt));
  return plain;
}

OneFieldKey one_field_key(std::string& field, app::FormState& form, const term::KeyEvent& key) {
  // Checked before busy, so Esc closes the popup even while its request is out.
  if (key.code == term::KeyCode::Esc) return OneFieldKey::Close;
  // While busy every other key is Taken, so Enter cannot send the request a second time.
  if (form.busy) return OneFieldKey::Taken;
  if (!edit_text_field(field, key)) return OneFieldKey::Free;
  app::form_edited(form);
  return OneFieldKey::Taken;
}

void paste_into_one_field(std::string& field, app::FormState& form, std::string_view pasted) {
  // A paste is dropped while busy, as typed keys are.
  if (form.busy) return;
  paste_into_field(field, pasted);
  app::form_edited(form);
}

}  // namespace kestrel::input
