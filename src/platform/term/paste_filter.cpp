#include "platform/term/paste_filter.hpp"

#include <algorithm>
#include <utility>

#include "platform/term/control_bytes.hpp"
#include "platform/text/utf8.hpp"

namespace kestrel::term {
namespace {

bool in_range(char c, unsigned char low, unsigned char high) {
  const auto b = static_cast<unsigned char>(c);
  return b >= low && b <= high;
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
}

void PasteFilter::keep(std::string_view text) {
  const std::size_t room = max_bytes_ - std::min(max_bytes_, kept_);
  text_.append(text.substr(0, room));
  kept_ += std::min(room, text.size());
  cut_ = cut_ || text.size() > room;
}

void PasteFilter::take(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (state_ == State::Text) {
      // Runs of text go in whole: a paste may be megabytes.
      const std::size_t run_end = std::min(bytes.find(esc, at), bytes.size());
      keep(bytes.substr(at, run_end - at));
      at = run_end;
      if (at == bytes.size()) break;
    }
    if (step(bytes[at])) ++at;
  }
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
      if (in_range(c, 0x20, 0x3F)) return true;
      if (c == esc) {
        state_ = State::Escape;  // cut short: what came of it is dropped
        return true;
      }
      state_ = State::Text;
      return in_range(c, 0x40, 0x7E);  // else broken: dropped up to the odd byte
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
  const bool open = PasteEvent::leaves_open(part);
  const std::size_t length = open ? settled_length(text_) : text_.size();
  if (part == PasteEvent::Part::More && length == 0) return std::nullopt;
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
  PasteEvent event{std::move(text), open ? false : cut_, part};
  if (!open) {
    wipe();
    kept_ = 0;
    cut_ = false;
    state_ = State::Text;
  }
  return event;
}

}  // namespace kestrel::term
