#include "platform/term/key_decoder.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "platform/term/control_bytes.hpp"
#include "platform/text/terminal_safe.hpp"
#include "platform/text/utf8.hpp"

namespace kestrel::term {
namespace {

constexpr std::size_t max_csi_length = 64;
constexpr std::string_view paste_start = "\x1b[200~";
constexpr std::string_view paste_end = "\x1b[201~";

// What a recognizer makes of the bytes at the front: a complete item of `length` bytes (with
// an event or swallowed), not its kind of sequence, or a prefix that needs more bytes.
struct Recognized {
  enum class Outcome { Complete, NotMine, NeedMore };
  Outcome outcome;
  std::size_t length = 0;
  std::optional<TermEvent> event;
};

Recognized complete(std::size_t length, std::optional<TermEvent> event = std::nullopt) {
  return {Recognized::Outcome::Complete, length, std::move(event)};
}
Recognized need_more() { return {Recognized::Outcome::NeedMore, 0, std::nullopt}; }
Recognized not_mine() { return {Recognized::Outcome::NotMine, 0, std::nullopt}; }

bool is_csi_parameter(char c) { return c >= 0x30 && c <= 0x3F; }
bool is_csi_intermediate(char c) { return c >= 0x20 && c <= 0x2F; }
bool is_csi_final(char c) { return c >= 0x40 && c <= 0x7E; }
bool is_csi_body(char c) { return is_csi_parameter(c) || is_csi_intermediate(c); }

// A key number that may be typed: a Unicode scalar value that is no control character.
bool is_typed_character(int code) {
  return code >= 32 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) &&
         !text::is_control(static_cast<char32_t>(code));
}

// --- parameters of CSI sequences: fields split by ';', sub-fields by ':' ---

struct Params {
  std::vector<std::array<int, 3>> fields;  // missing values are -1

  int get(std::size_t field, std::size_t sub = 0, int fallback = -1) const {
    if (field >= fields.size() || fields[field][sub] < 0) return fallback;
    return fields[field][sub];
  }
};

std::optional<Params> parse_params(std::string_view s) {
  Params p;
  if (s.empty()) return p;
  std::size_t field_start = 0;
  while (true) {
    const std::size_t semi = std::min(s.find(';', field_start), s.size());
    std::array<int, 3> values{-1, -1, -1};
    std::size_t sub = 0, start = field_start;
    while (start <= semi) {
      const std::size_t colon = std::min(s.find(':', start), semi);
      if (sub < values.size() && colon > start) {
        int v = 0;
        const auto [ptr, ec] = std::from_chars(s.data() + start, s.data() + colon, v);
        if (ec != std::errc() || ptr != s.data() + colon) return std::nullopt;
        values[sub] = v;
      }
      ++sub;
      start = colon + 1;
    }
    p.fields.push_back(values);
    if (semi >= s.size()) break;
    field_start = semi + 1;
  }
  return p;
}

// xterm's modifier parameter: 1 + Shift 1, Alt 2, Control 4 (higher bits: Super, Hyper, Meta,
// the lock keys, which no key here uses).
Modifiers modifiers_of(int param) {
  if (param < 1) return Modifiers::None;
  const int bits = param - 1;
  Modifiers m = Modifiers::None;
  if (bits & 1) m = m | Modifiers::Shift;
  if (bits & 2) m = m | Modifiers::Alt;
  if (bits & 4) m = m | Modifiers::Control;
  return m;
}

KeyKind kind_of(int param) {
  if (param == 2) return KeyKind::Repeat;
  if (param == 3) return KeyKind::Release;
  return KeyKind::Press;
}

KeyEvent with(KeyEvent k, const Params& p, std::size_t field = 1) {
  k.modifiers = k.modifiers | modifiers_of(p.get(field, 0, 1));
  k.kind = kind_of(p.get(field, 1, 1));
  return k;
}

std::optional<KeyCode> tilde_key(int n) {
  switch (n) {
    case 1: case 7: return KeyCode::Home;
    case 2: return KeyCode::Insert;
    case 3: return KeyCode::Delete;
    case 4: case 8: return KeyCode::End;
    case 5: return KeyCode::PageUp;
    case 6: return KeyCode::PageDown;
    case 11: return KeyCode::F1;
    case 12: return KeyCode::F2;
    case 13: return KeyCode::F3;
    case 14: return KeyCode::F4;
    case 15: return KeyCode::F5;
    case 17: return KeyCode::F6;
    case 18: return KeyCode::F7;
    case 19: return KeyCode::F8;
    case 20: return KeyCode::F9;
    case 21: return KeyCode::F10;
    case 23: return KeyCode::F11;
    case 24: return KeyCode::F12;
    default: return std::nullopt;
  }
}

std::optional<KeyCode> letter_key(char final) {
  switch (final) {
    case 'A': return KeyCode::Up;
    case 'B': return KeyCode::Down;
    case 'C': return KeyCode::Right;
    case 'D': return KeyCode::Left;
    case 'H': return KeyCode::Home;
    case 'F': return KeyCode::End;
    case 'P': return KeyCode::F1;
    case 'Q': return KeyCode::F2;
    case 'R': return KeyCode::F3;
    case 'S': return KeyCode::F4;
    default: return std::nullopt;
  }
}

// The kitty keyboard protocol's key numbers outside plain characters: the keypad, which
// reports in the Unicode private-use area.
std::optional<KeyEvent> kitty_functional(int code) {
  if (code >= 57399 && code <= 57408) return char_key(static_cast<char32_t>(U'0' + (code - 57399)));
  switch (code) {
    case 57409: return char_key(U'.');
    case 57410: return char_key(U'/');
    case 57411: return char_key(U'*');
    case 57412: return char_key(U'-');
    case 57413: return char_key(U'+');
    case 57414: return named_key(KeyCode::Enter);
    case 57415: return char_key(U'=');
    case 57417: return named_key(KeyCode::Left);
    case 57418: return named_key(KeyCode::Right);
    case 57419: return named_key(KeyCode::Up);
    case 57420: return named_key(KeyCode::Down);
    case 57421: return named_key(KeyCode::PageUp);
    case 57422: return named_key(KeyCode::PageDown);
    case 57423: return named_key(KeyCode::Home);
    case 57424: return named_key(KeyCode::End);
    case 57425: return named_key(KeyCode::Insert);
    case 57426: return named_key(KeyCode::Delete);
    default: return std::nullopt;  // modifier keys, media keys, F13 and above: not used
  }
}

// CSI code[:shifted[:base]] ; modifiers[:kind] [; text] u
std::optional<TermEvent> kitty_key(const Params& p) {
  const int code = p.get(0, 0, -1);
  const Modifiers m = modifiers_of(p.get(1, 0, 1));
  std::optional<KeyEvent> k;
  switch (code) {
    case 9: k = named_key(has(m, Modifiers::Shift) ? KeyCode::BackTab : KeyCode::Tab); break;
    case 13: k = named_key(KeyCode::Enter); break;
    case 27: k = named_key(KeyCode::Esc); break;
    case 8: case 127: k = named_key(KeyCode::Backspace); break;
    default:
      if (code >= 57344 && code <= 63743) {
        k = kitty_functional(code);
      } else if (is_typed_character(code)) {
        char32_t c = static_cast<char32_t>(code);
        const int shifted = p.get(0, 1, -1);
        if (has(m, Modifiers::Shift) && is_typed_character(shifted)) c = static_cast<char32_t>(shifted);
        else if (has(m, Modifiers::Shift) && c >= U'a' && c <= U'z') c -= 32;
        k = char_key(c);
      }
  }
  if (!k) return std::nullopt;
  return with(*k, p);
}

// SGR mouse: CSI < button ; column ; row (M press or motion | m release); columns from 1.
std::optional<TermEvent> sgr_mouse(const Params& p, char final) {
  const int b = p.get(0), x = p.get(1), y = p.get(2);
  if (b < 0 || x < 1 || y < 1) return std::nullopt;
  MouseEvent m;
  m.column = x - 1;
  m.row = y - 1;
  if (b & 4) m.modifiers = m.modifiers | Modifiers::Shift;
  if (b & 8) m.modifiers = m.modifiers | Modifiers::Alt;
  if (b & 16) m.modifiers = m.modifiers | Modifiers::Control;
  const int low = b & 3;
  const MouseEvent::Button buttons[] = {MouseEvent::Button::Left, MouseEvent::Button::Middle, MouseEvent::Button::Right,
                                        MouseEvent::Button::None};
  if (b & 64) {
    const MouseEvent::Kind wheel[] = {MouseEvent::Kind::ScrollUp, MouseEvent::Kind::ScrollDown,
                                      MouseEvent::Kind::ScrollLeft, MouseEvent::Kind::ScrollRight};
    m.kind = wheel[low];
  } else if (b & 32) {
    m.button = buttons[low];
    m.kind = low == 3 ? MouseEvent::Kind::Moved : MouseEvent::Kind::Drag;
  } else {
    m.button = buttons[low];
    m.kind = final == 'm' || low == 3 ? MouseEvent::Kind::Up : MouseEvent::Kind::Down;
  }
  return m;
}

struct Csi {
  std::string_view params;
  std::string_view intermediates;
  char final;
};

std::optional<TermEvent> dispatch_csi(const Csi& c, bool& paste_starts) {
  if (!c.intermediates.empty()) return std::nullopt;  // replies such as DECRPM
  if (!c.params.empty() && c.params.front() == '<') {
    const auto p = parse_params(c.params.substr(1));
    if (p && (c.final == 'M' || c.final == 'm')) return sgr_mouse(*p, c.final);
    return std::nullopt;
  }
  if (!c.params.empty() && (c.params.front() < '0' || c.params.front() > ';')) return std::nullopt;  // ? > = replies
  const auto p = parse_params(c.params);
  if (!p) return std::nullopt;
  if (c.final == 'u') return kitty_key(*p);
  if (c.final == 'Z') return with(named_key(KeyCode::BackTab, Modifiers::Shift), *p);
  if ((c.final == 'I' || c.final == 'O') && c.params.empty()) return FocusEvent{c.final == 'I'};
  if (c.final == '~') {
    const int n = p->get(0, 0, -1);
    if (n == 200) {
      paste_starts = true;
      return std::nullopt;
    }
    if (n == 27) {  // xterm's modifyOtherKeys form: CSI 27 ; modifiers ; code ~
      Params as_kitty;
      as_kitty.fields = {{p->get(2, 0, -1), -1, -1}, {p->get(1, 0, 1), -1, -1}};
      return kitty_key(as_kitty);
    }
    if (const auto code = tilde_key(n)) return with(named_key(*code), *p);
    return std::nullopt;
  }
  if (const auto code = letter_key(c.final)) return with(named_key(*code), *p);
  return std::nullopt;
}

// X10 mouse: CSI M followed by three bytes, each value + 32.
std::optional<TermEvent> x10_mouse(std::string_view s) {
  const int b = static_cast<unsigned char>(s[3]) - 32;
  Params p;
  p.fields = {{b, -1, -1}, {static_cast<unsigned char>(s[4]) - 32, -1, -1}, {static_cast<unsigned char>(s[5]) - 32, -1, -1}};
  return sgr_mouse(p, 'M');
}

Recognized recognize_csi(std::string_view s, bool& paste_starts, KeyDecoder::Discarding& discard) {
  if (s.size() < 3) return need_more();
  if (s[2] == 'M') {
    if (s.size() < 6) return need_more();
    return complete(6, x10_mouse(s));
  }
  std::size_t i = 2;
  while (i < s.size() && is_csi_body(s[i])) ++i;
  // Past the length limit a sequence means nothing, whether its end has come yet or not, so
  // one read or many give the same: swallowed, the part still to come included.
  const bool overlong = i > max_csi_length;
  if (overlong && i == s.size()) {
    discard = KeyDecoder::Discarding::Csi;
    return complete(i);
  }
  if (i >= s.size()) return need_more();
  const char final = s[i];
  if (!is_csi_final(final)) return complete(i);  // broken: dropped up to the odd byte
  if (overlong) return complete(i + 1);
  std::size_t params_end = 2;
  while (params_end < i && is_csi_parameter(s[params_end])) ++params_end;
  const Csi csi{s.substr(2, params_end - 2), s.substr(params_end, i - params_end), final};
  // A parameter byte after an intermediate one makes the sequence meaningless.
  if (!std::all_of(csi.intermediates.begin(), csi.intermediates.end(), is_csi_intermediate)) return complete(i + 1);
  return complete(i + 1, dispatch_csi(csi, paste_starts));
}

Recognized recognize_ss3(std::string_view s) {
  if (s.size() < 3) return need_more();
  if (const auto code = letter_key(s[2])) return complete(3, named_key(*code));
  if (s[2] == 'M') return complete(3, named_key(KeyCode::Enter));
  return complete(3);
}

// OSC ends with BEL or ST (ESC \); DCS, APC, PM and SOS with ST. Any other ESC cuts it short
// and begins a sequence of its own. Returns the end, or npos when `s` does not hold it yet (a
// final ESC may begin the terminator).
std::size_t string_end(std::string_view s, std::size_t from, bool osc, bool& need_more_bytes) {
  for (std::size_t i = from; i < s.size(); ++i) {
    if (osc && s[i] == '\a') return i + 1;
    if (s[i] == esc) {
      if (i + 1 >= s.size()) {
        need_more_bytes = true;
        return std::string_view::npos;
      }
      return s[i + 1] == '\\' ? i + 2 : i;
    }
  }
  return std::string_view::npos;
}

// Strings never give an event, so none is held: what has come is swallowed at once and the
// rest follows as it arrives, in time linear in its length however it is split.
Recognized recognize_string(std::string_view s, KeyDecoder::Discarding& discard) {
  const bool osc = s[1] == ']';
  bool wait = false;
  if (const std::size_t end = string_end(s, 2, osc, wait); end != std::string_view::npos) return complete(end);
  discard = osc ? KeyDecoder::Discarding::Osc : KeyDecoder::Discarding::OtherString;
  return complete(wait ? s.size() - 1 : s.size());
}

Recognized recognize_control(std::string_view s) {
  const auto b = static_cast<unsigned char>(s[0]);
  if (b >= 0x20 && b != 0x7F) return not_mine();
  switch (b) {
    case 0x00: return complete(1, char_key(U' ', Modifiers::Control));
    case 0x08: case 0x7F: return complete(1, named_key(KeyCode::Backspace));
    case 0x09: return complete(1, named_key(KeyCode::Tab));
    case 0x0D: return complete(1, named_key(KeyCode::Enter));
    case 0x1B: return not_mine();
    case 0x1C: return complete(1, char_key(U'\\', Modifiers::Control));
    case 0x1D: return complete(1, char_key(U']', Modifiers::Control));
    case 0x1E: return complete(1, char_key(U'^', Modifiers::Control));
    case 0x1F: return complete(1, char_key(U'_', Modifiers::Control));
    default:  // 0x01-0x1A: Ctrl+letter; 0x0A is Ctrl+J, never Enter
      return complete(1, char_key(static_cast<char32_t>(U'a' + (b - 1)), Modifiers::Control));
  }
}

std::size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

Recognized recognize_char(std::string_view s) {
  const std::size_t n = utf8_length(static_cast<unsigned char>(s[0]));
  if (n == 0) return complete(1);  // not a lead byte: swallowed
  if (s.size() < n) {
    // Wait only for a prefix that can still become valid.
    for (std::size_t i = 1; i < s.size(); ++i)
      if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return complete(1);
    return need_more();
  }
  const text::Decoded d = text::decode(s, 0);
  if (!d.valid) return complete(1);
  if (text::is_control(d.scalar)) return complete(d.length);  // C1 controls are never typed
  return complete(d.length, char_key(d.scalar));
}

Recognized recognize_plain(std::string_view s) {
  Recognized r = recognize_control(s);
  if (r.outcome != Recognized::Outcome::NotMine) return r;
  return recognize_char(s);
}

Recognized recognize_escape(std::string_view s, bool& paste_starts, KeyDecoder::Discarding& discard) {
  if (s[0] != esc) return not_mine();
  if (s.size() < 2) return need_more();
  switch (s[1]) {
    case '[': return recognize_csi(s, paste_starts, discard);
    case 'O': return recognize_ss3(s);
    case ']': case 'P': case '_': case '^': case 'X': return recognize_string(s, discard);
    case esc: return complete(1, named_key(KeyCode::Esc));  // the second ESC starts afresh
    default: break;
  }
  // ESC before a key is that key with Alt. Before bytes that give no key (an invalid byte, a
  // C1 control) it is the Esc key, and those bytes are dropped on their own, as they are when
  // the escape time-out parts them from it.
  Recognized r = recognize_plain(s.substr(1));
  if (r.outcome != Recognized::Outcome::Complete) return r;
  if (!r.event) return complete(1, named_key(KeyCode::Esc));
  auto& k = std::get<KeyEvent>(*r.event);
  k.modifiers = k.modifiers | Modifiers::Alt;
  r.length += 1;
  return r;
}

// The longest end of `s` that may begin the paste's end mark, to be held until more comes.
std::size_t end_mark_start(std::string_view s) {
  for (std::size_t k = std::min(s.size(), paste_end.size() - 1); k > 0; --k)
    if (paste_end.starts_with(s.substr(s.size() - k))) return k;
  return 0;
}

}  // namespace

std::optional<KeyEvent> key_of(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  bool paste_starts = false;
  KeyDecoder::Discarding discard = KeyDecoder::Discarding::None;
  Recognized r = recognize_escape(bytes, paste_starts, discard);
  if (r.outcome == Recognized::Outcome::NotMine) r = recognize_plain(bytes);
  if (r.outcome != Recognized::Outcome::Complete || r.length != bytes.size() || !r.event) return std::nullopt;
  if (const auto* key = std::get_if<KeyEvent>(&*r.event)) return *key;
  return std::nullopt;
}

namespace {

// What bytes that came after a paste stalled make of the way out: how many Esc presses they are
// when they are nothing else, and whether their end may still grow into one more.
struct EscPresses {
  enum class Tail { None, LoneEsc, UnfinishedReport };
  bool only_esc = true;
  std::size_t presses = 0;  // whole ones, a final lone ESC not counted
  Tail tail = Tail::None;
  // As many as the quiet after them settles: a final lone ESC is the Esc key then.
  std::size_t settled() const { return presses + (tail == Tail::LoneEsc ? 1 : 0); }
};

EscPresses esc_presses(std::string_view s) {
  EscPresses run;
  const KeyEvent esc_key = named_key(KeyCode::Esc);
  for (std::size_t at = 0; at < s.size();) {
    if (s[at] != esc) return {false};
    if (at + 1 == s.size()) {
      run.tail = EscPresses::Tail::LoneEsc;
      return run;
    }
    if (s[at + 1] == esc) {  // ESC ESC: the first is the Esc key whole
      ++run.presses;
      ++at;
      continue;
    }
    if (s[at + 1] != '[') return {false};
    std::size_t end = at + 2;
    while (end < s.size() && is_csi_body(s[end]) && end - at <= max_csi_length) ++end;
    if (end == s.size() && end - at <= max_csi_length) {
      run.tail = EscPresses::Tail::UnfinishedReport;
      return run;
    }
    if (end == s.size() || key_of(s.substr(at, end + 1 - at)) != esc_key) return {false};
    ++run.presses;
    at = end + 1;
  }
  return run;
}

bool is_report(const std::optional<TermEvent>& event) {
  return event && (std::holds_alternative<MouseEvent>(*event) || std::holds_alternative<FocusEvent>(*event));
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, Clock::time_point now, std::vector<TermEvent>& out) {
  wait_until(now, out);
  if (mode_ == Mode::Paste && !way_out_from_ && now_ - last_bytes_ >= timing_.paste_stall) {
    way_out_from_ = pending_.size();
    way_out_since_ = now_;
  }
  last_bytes_ = now_;
  pending_.append(bytes);
  decode_pending(out);
}

std::vector<TermEvent> KeyDecoder::feed(std::string_view bytes) {
  std::vector<TermEvent> out;
  feed(bytes, out);
  return out;
}

std::vector<TermEvent> KeyDecoder::flush_pending() {
  std::vector<TermEvent> out;
  flush_pending(out);
  return out;
}

// Only the new bytes are searched for the end mark, and the filter takes them in runs: linear in
// the paste's length however it is split. Bytes held as a possible way out wait for it to settle.
bool KeyDecoder::continue_paste(std::vector<TermEvent>& out) {
  if (way_out_from_) {
    if (esc_presses(std::string_view(pending_).substr(*way_out_from_)).only_esc) return false;
    way_out_from_.reset();  // text after all: the paste goes on
  }
  stall_told_ = false;
  const std::string_view rest = std::string_view(pending_).substr(pos_);
  const std::size_t end = rest.find(paste_end);
  const std::size_t text = end != std::string_view::npos ? end : rest.size() - end_mark_start(rest);
  paste_.take(rest.substr(0, text));
  pos_ += text;
  if (end == std::string_view::npos) return false;
  pos_ += paste_end.size();
  end_paste(PasteEvent::Part::End, out);
  return true;
}

void KeyDecoder::end_paste(PasteEvent::Part part, std::vector<TermEvent>& out) {
  out.push_back(std::move(*paste_.release(part)));
  mode_ = part == PasteEvent::Part::End ? Mode::Keys : Mode::Dropping;
}

// Dropped, never typed: only the end mark ends it early, and the bytes after the mark are keys
// again. The rest is decoded only to tell mouse and focus reports, which the terminal sends
// whatever the person does (any mouse motion, a window losing focus), from input that may be
// the paste's rest or keys: only that input keeps the keys off.
bool KeyDecoder::continue_dropping(std::string_view rest) {
  if (rest.starts_with(paste_end)) {
    pos_ += paste_end.size();
    mode_ = Mode::Keys;
    return true;
  }
  if (paste_end.starts_with(rest)) return false;  // the end mark may be coming
  bool paste_starts = false;  // a start mark in the rest begins nothing: the rest is dropped to its end
  Recognized r = recognize_escape(rest, paste_starts, discarding_);
  if (r.outcome == Recognized::Outcome::NotMine) r = recognize_plain(rest);
  if (r.outcome == Recognized::Outcome::NeedMore) return false;
  pos_ += r.length;
  if (!is_report(r.event)) last_input_ = now_;
  return true;
}

bool KeyDecoder::continue_discarding() {
  const std::string_view rest = std::string_view(pending_).substr(pos_);
  if (mode_ == Mode::Dropping) last_input_ = now_;
  if (discarding_ == Discarding::Csi) {
    // It ends where a whole one would: at the first byte that is neither a parameter nor an
    // intermediate, taken along when it is a final byte, decoded afresh otherwise.
    const auto end = std::find_if_not(rest.begin(), rest.end(), is_csi_body);
    pos_ += std::size_t(end - rest.begin());
    if (end == rest.end()) return false;
    if (is_csi_final(*end)) ++pos_;
    discarding_ = Discarding::None;
    return true;
  }
  bool wait = false;
  const std::size_t end = string_end(rest, 0, discarding_ == Discarding::Osc, wait);
  if (end != std::string_view::npos) {
    pos_ += end;
    discarding_ = Discarding::None;
    return true;
  }
  pos_ += wait ? rest.size() - 1 : rest.size();  // a trailing ESC may begin the terminator
  return false;
}

void KeyDecoder::decode_pending(std::vector<TermEvent>& out) {
  while (pos_ < pending_.size()) {
    if (mode_ == Mode::Paste) {
      if (!continue_paste(out)) break;
      continue;
    }
    if (discarding_ != Discarding::None) {
      if (!continue_discarding()) break;
      continue;
    }
    const std::string_view rest = std::string_view(pending_).substr(pos_);
    if (mode_ == Mode::Dropping) {
      if (!continue_dropping(rest)) break;
      continue;
    }
    bool paste_starts = false;
    Recognized r = recognize_escape(rest, paste_starts, discarding_);
    if (r.outcome == Recognized::Outcome::NotMine) r = recognize_plain(rest);
    if (r.outcome == Recognized::Outcome::NeedMore) break;
    pos_ += r.length;
    if (r.event) out.push_back(std::move(*r.event));
    if (paste_starts) {
      mode_ = Mode::Paste;
      stall_told_ = false;
    }
  }
  pending_.erase(0, pos_);
  pos_ = 0;
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::way_out_deadline() const {
  const EscPresses presses = esc_presses(std::string_view(pending_).substr(*way_out_from_));
  // Two presses wait for the quiet that shows nothing comes with them; one waits for the second;
  // a report cut short settles as a key would.
  if (presses.settled() >= 2 || presses.tail == EscPresses::Tail::UnfinishedReport) return last_bytes_ + timing_.escape;
  return way_out_since_ + timing_.way_out_presses;
}

void KeyDecoder::settle_way_out(std::vector<TermEvent>& out) {
  const Clock::time_point due = *way_out_deadline();
  if (now_ < due) return;
  const EscPresses presses = esc_presses(std::string_view(pending_).substr(*way_out_from_));
  way_out_from_.reset();
  if (presses.settled() >= 2 && presses.tail != EscPresses::Tail::UnfinishedReport) {
    // What the paste held back of an end mark is dead now, and so are the presses.
    pending_.clear();
    end_paste(PasteEvent::Part::Stopped, out);
    dropping_from_ = last_input_ = due;
    return;
  }
  // Not the way out: what came is the paste's, and it has come since the stall.
  decode_pending(out);
  if (mode_ == Mode::Paste) settle_paste(out);
}

// What the quiet since the last bytes settles of an open paste: the text so far, then that it
// has stalled, once a quiet.
void KeyDecoder::settle_paste(std::vector<TermEvent>& out) {
  if (now_ >= last_bytes_ + timing_.escape) {
    if (std::optional<PasteEvent> so_far = paste_.release(PasteEvent::Part::More)) out.push_back(std::move(*so_far));
  }
  if (!stall_told_ && now_ >= last_bytes_ + timing_.paste_stall) {
    out.push_back(std::move(*paste_.release(PasteEvent::Part::Stalled)));
    stall_told_ = true;
  }
}

KeyDecoder::Clock::time_point KeyDecoder::dropping_ends() const {
  const Clock::time_point ends =
      std::min(dropping_from_ + timing_.drop_at_most, last_input_ + timing_.drop_until_quiet);
  // A sequence begun inside the window is dropped whole: a report the link split is not cut.
  return pending_.empty() ? ends : std::max(ends, last_bytes_ + timing_.escape);
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::deadline() const {
  switch (mode_) {
    case Mode::Keys:
      if (pending_.empty() && discarding_ == Discarding::None) return std::nullopt;
      // A paste's start mark that a slow link cut is no key until it ends, so it waits for its
      // rest however long that takes, as a paused paste does; its first two bytes alone are Esc
      // and Alt+[ after the time-out, as a person's Esc must not wait.
      if (pending_.size() >= 3 && paste_start.starts_with(pending_)) return std::nullopt;
      return last_bytes_ + timing_.escape;
    case Mode::Paste:
      if (way_out_from_) return way_out_deadline();
      if (paste_.has_settled_text()) return last_bytes_ + timing_.escape;
      if (!stall_told_) return last_bytes_ + timing_.paste_stall;
      return std::nullopt;  // open until its end mark or the way out
    case Mode::Dropping: return dropping_ends();
  }
  return std::nullopt;
}

void KeyDecoder::wait_until(Clock::time_point now, std::vector<TermEvent>& out) {
  now_ = std::max(now_, now);
  if (mode_ == Mode::Paste && way_out_from_) settle_way_out(out);
  if (mode_ == Mode::Paste && !way_out_from_) settle_paste(out);
  if (mode_ == Mode::Dropping && now_ >= dropping_ends()) {
    pending_.clear();
    discarding_ = Discarding::None;
    mode_ = Mode::Keys;
  }
  if (mode_ == Mode::Keys && deadline() && now_ >= *deadline()) settle_keys(out);
}

void KeyDecoder::settle_keys(std::vector<TermEvent>& out) {
  discarding_ = Discarding::None;
  // Swapped out rather than moved from: g++ 12 at -O3 takes the moved-to string's short buffer
  // for uninitialised (a false -Wmaybe-uninitialized).
  std::string held;
  held.swap(pending_);
  if (held == "\x1b") {
    out.push_back(named_key(KeyCode::Esc));
  } else if (held.size() == 2 && held[0] == esc && (held[1] == '[' || held[1] == 'O')) {
    // Alt with '[' or 'O' looks like the start of a sequence until nothing follows.
    out.push_back(char_key(static_cast<char32_t>(held[1]), Modifiers::Alt));
  } else if (held.size() >= 2 && held[0] == esc && static_cast<unsigned char>(held[1]) >= 0x80) {
    // Esc before a character cut short: the Esc stays, as when the time-out parts the two.
    out.push_back(named_key(KeyCode::Esc));
  }
  // Anything else held is an unfinished sequence or character: dropped, never typed.
}

}  // namespace kestrel::term
