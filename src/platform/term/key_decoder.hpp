#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/term/events.hpp"
#include "platform/term/paste_filter.hpp"

namespace kestrel::term {

// The quiet spells after which the decoder settles what bytes alone cannot.
struct DecoderTiming {
  // After it a lone ESC is the Esc key, and an open paste shows what has come of it so far.
  // Long enough for a sequence split by a slow link, short enough that Esc feels immediate.
  std::chrono::milliseconds escape{50};
  // After it a paste whose end mark has not come ends: a terminal or link that lost the mark
  // must not take every key as text for ever. Longer than a slow link or a loaded remote tmux
  // pauses inside a paste.
  std::chrono::milliseconds paste_give_up{5000};
  // A paste that ended without its end mark (after `paste_give_up`, or on Ctrl-c) may still be
  // coming: the input is dropped until this long passes without any, or its end mark comes.
  std::chrono::milliseconds drop_until_quiet{2000};
};

// Turns the bytes a terminal sends into events: a pure function of the bytes and the times
// they came. It holds an unfinished sequence until more bytes come or the quiet after it
// settles it (a lone ESC is the Esc key), so the same bytes give the same events however the
// reads split them.
//
// Understood: UTF-8 characters; C0 control keys; ESC as Alt prefix; CSI and SS3 cursor and
// function keys with modifiers; the kitty keyboard protocol's CSI u (and xterm's
// CSI 27;m;k~); SGR and X10 mouse reports; focus reports; bracketed paste. Every other
// sequence (OSC, DCS, APC, PM, SOS, unknown CSI, replies to queries) is swallowed whole and
// never typed as characters; so are invalid bytes.
//
// A paste is a state that only its end mark leaves: what comes between the marks is text,
// however it is paced, and never a key. A pause shows the text so far (`PasteEvent::Part::More`)
// and the paste stays open. The way out of a paste whose end mark never comes: a long quiet
// (`paste_give_up`) or Ctrl-c ends it, and then the input is dropped, never decoded, until it
// has been quiet for `drop_until_quiet` or the end mark comes; so the rest of a paste that did
// go on is lost rather than taken as keys. At most `max_paste_bytes` of a paste are kept.
class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t max_paste_bytes = std::size_t(4) << 20;

  explicit KeyDecoder(DecoderTiming timing = {}) : timing_(timing) {}

  // Bytes that came at `now`; what the quiet before them settled comes first. Times never go
  // back: an earlier `now` counts as the latest one given.
  void feed(std::string_view bytes, Clock::time_point now, std::vector<TermEvent>& out);
  // What the quiet since the last bytes has settled by `now`.
  void wait_until(Clock::time_point now, std::vector<TermEvent>& out);
  // When the quiet will next settle something; none while nothing waits on time.
  std::optional<Clock::time_point> deadline() const;
  bool has_pending() const { return deadline().has_value(); }

  // Inside a sequence that gives no event (a string, or a control sequence past its length
  // limit), swallowing the rest of it up to its end.
  enum class Discarding : unsigned char { None, Csi, Osc, OtherString };

  // Conveniences for callers that do not pace their bytes: bytes with no time between them,
  // and the escape time-out passing without more.
  void feed(std::string_view bytes, std::vector<TermEvent>& out) { feed(bytes, now_, out); }
  void flush_pending(std::vector<TermEvent>& out) { wait_until(now_ + timing_.escape, out); }
  std::vector<TermEvent> feed(std::string_view bytes);
  std::vector<TermEvent> flush_pending();

 private:
  enum class Mode : unsigned char { Keys, Paste, Dropping };

  void decode_pending(std::vector<TermEvent>& out);
  bool continue_paste(std::vector<TermEvent>& out);
  bool continue_dropping();
  bool continue_discarding();
  void end_paste(PasteEvent::Part part, Clock::time_point dropping_from, std::vector<TermEvent>& out);
  void settle_keys(std::vector<TermEvent>& out);

  DecoderTiming timing_;
  Clock::time_point now_{};         // the latest time given
  Clock::time_point last_bytes_{};  // when bytes last came
  Clock::time_point dropping_from_{};
  Mode mode_ = Mode::Keys;
  std::string pending_;
  std::size_t pos_ = 0;  // start of what is not decoded yet in pending_
  PasteFilter paste_{max_paste_bytes};
  Discarding discarding_ = Discarding::None;
};

// The key that these bytes are when they are exactly one key report ("\x03", "\x1b[99;5u"):
// none for anything else.
std::optional<KeyEvent> key_of(std::string_view bytes);

}  // namespace kestrel::term
