#include "platform/term/paste_filter.hpp"

#include <algorithm>
#include <utility>

#include "platform/term/key_decoder.hpp"
#include "platform/text/utf8.hpp"

namespace kestrel::term {
namespace {

constexpr char esc = '\x1b';
constexpr char ctrl_c_byte = '\x03';
// As long as a key report can be; a longer sequence is dropped without a look.
constexpr std::size_t longest_key_sequence = 64;

bool in_range(char c, unsigned char low, unsigned char high) {
  const auto b = static_cast<unsigned char>(c);
  return b >= low && b <= high;
}

bool is_ctrl_c(std::string_view sequence) {
  const std::optional<KeyEvent> key = key_of(sequence);
  return key && same_key(*key, ctrl(U'c')) && key->is(Modifiers::Control) && key->kind != KeyKind::Release;
}

// How much of the text no later byte can change: all but a character cut short, or a final CR,
// which a LF may follow to make one line break.
std::size_t settled_length(std::string_view s) {
  if (s.empty()) return 0;
  if (s.back() == '\r') return s.size() - 1;
  for (std::size_t back = 1; back <= std::min<std::size_t>(3, s.size()); ++back) {
    const auto b = static_cast<unsigned char>(s[s.size() - back]);
    if ((b & 0xC0) == 0x80) continue;
    const std::size_t needs = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return needs > back ? s.size() - back : s.size();
  }
  return s.size();
}

}  // namespace

PasteFilter::~PasteFilter() { wipe(); }

void PasteFilter::wipe() {
  std::fill(text_.begin(), text_.end(), '\0');
  text_.clear();
  std::fill(csi_.begin(), csi_.end(), '\0');
  csi_.clear();
}

void PasteFilter::keep(std::string_view text) {
  const std::size_t room = max_bytes_ - std::min(max_bytes_, kept_);
  text_.append(text.substr(0, room));
  kept_ += std::min(room, text.size());
  cut_ = cut_ || text.size() > room;
}

std::size_t PasteFilter::take(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size() && !stopped_) {
    if (state_ == State::Text) {
      // Runs of text go in whole: a paste may be megabytes.
      const auto run = std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(),
                                    [](char c) { return c == esc || c == ctrl_c_byte; });
      const auto run_end = static_cast<std::size_t>(run - bytes.begin());
      keep(bytes.substr(at, run_end - at));
      at = run_end;
      if (at == bytes.size()) break;
    }
    // Ctrl-c stops the paste wherever it comes, inside a sequence too: an unfinished OSC must
    // not swallow the way out.
    if (bytes[at] == ctrl_c_byte) {
      stopped_ = true;
      ++at;
      break;
    }
    if (step(bytes[at])) ++at;
  }
  return at;
}

// One byte of a sequence (or the ESC that begins one); false when the byte ended the sequence
// without being part of it and is to be read again as text.
bool PasteFilter::step(char c) {
  switch (state_) {
    case State::Text:
      state_ = State::Escape;  // only an ESC comes here
      return true;
    case State::Escape:
      if (c == '[') {
        state_ = State::Csi;
        csi_.assign("\x1b[");
        return true;
      }
      if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
        state_ = State::String;
        osc_ = c == ']';
        return true;
      }
      if (c == 'N' || c == 'O') {
        state_ = State::SingleShift;
        return true;
      }
      return escape_tail(c);
    case State::EscapeIntermediate: return escape_tail(c);
    case State::SingleShift:
      if (c == esc) {
        state_ = State::Escape;
        return true;
      }
      state_ = State::Text;
      return in_range(c, 0x20, 0x7E);  // the one character it shifts goes with it
    case State::Csi:
      if (in_range(c, 0x20, 0x3F)) {
        if (csi_.size() <= longest_key_sequence) csi_ += c;
        return true;
      }
      if (c == esc) {
        state_ = State::Escape;  // cut short: what came of it is dropped
        return true;
      }
      state_ = State::Text;
      if (!in_range(c, 0x40, 0x7E)) return false;  // broken: dropped up to the odd byte
      csi_ += c;
      stopped_ = csi_.size() <= longest_key_sequence && is_ctrl_c(csi_);
      return true;
    case State::String:
      if (osc_ && c == '\a') state_ = State::Text;
      else if (c == esc) state_ = State::StringEscape;
      return true;
    case State::StringEscape:
      // ST ends the string; any other ESC cuts it short and begins a sequence of its own.
      state_ = c == '\\' ? State::Text : State::Escape;
      return c == '\\';
  }
  return true;
}

// After ESC and any intermediate bytes: a final byte ends a two-byte (or longer) escape; a
// control, a byte of a character or the end leaves the ESC alone, dropped, and the byte is text.
bool PasteFilter::escape_tail(char c) {
  if (in_range(c, 0x20, 0x2F)) {
    state_ = State::EscapeIntermediate;
    return true;
  }
  if (c == esc) {
    state_ = State::Escape;
    return true;
  }
  state_ = State::Text;
  return in_range(c, 0x30, 0x7E);
}

bool PasteFilter::has_settled_text() const { return settled_length(text_) > 0; }

std::optional<PasteEvent> PasteFilter::release(PasteEvent::Part part) {
  const bool more = part == PasteEvent::Part::More;
  const std::size_t length = more ? settled_length(text_) : text_.size();
  if (more && length == 0) return std::nullopt;
  // The buffer goes whole into the event unless it must be mended, so no copy stays behind.
  std::string text = std::exchange(text_, {});
  text_.assign(text, length, std::string::npos);
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(length), text.end(), '\0');
  text.resize(length);
  if (!text::is_valid_utf8(text)) {
    std::string mended = text::sanitize_utf8(text);
    std::fill(text.begin(), text.end(), '\0');
    text = std::move(mended);
  }
  PasteEvent event{std::move(text), more ? false : cut_, part};
  if (!more) {
    wipe();
    kept_ = 0;
    cut_ = stopped_ = false;
    state_ = State::Text;
  }
  return event;
}

}  // namespace kestrel::term
