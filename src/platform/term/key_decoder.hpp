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
  // After it an open paste has stalled and says so, with its way out; that way out counts only
  // after at least this long a quiet.
  std::chrono::milliseconds paste_stall{1000};
  // The two Esc presses of the way out come within it of each other.
  std::chrono::milliseconds way_out_presses{1000};
  // After the way out the rest of the paste may come after all: the input is dropped until this
  // long passes without any (mouse and focus reports do not count), or its end mark comes...
  std::chrono::milliseconds drop_until_quiet{2000};
  // ...and for at most this long, so a held key or a Ctrl-c pressed over and over gets the keys
  // back.
  std::chrono::milliseconds drop_at_most{5000};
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
// however it is paced and whatever it holds (a Ctrl-c byte copied from a log too), and never a
// key. A pause shows the text so far (`PasteEvent::Part::More`); after `paste_stall` it says the
// paste has stalled (`Part::Stalled`), and it stays open for as long as the pause lasts.
//
// The way out of a paste whose end mark never comes is Esc pressed twice once it has stalled:
// two Esc key reports (ESC, or the kitty protocol's CSI 27 u) that come after a quiet of at
// least `paste_stall`, within `way_out_presses` of each other, with nothing among them and
// nothing within `escape` after them. Why so: inside a paste every byte is text, so no byte or
// key report can be the way out by itself (a copied log holds ESC and 0x03 as well as anything).
// What a paste's bytes cannot hold is time: they come as fast as the link gives them, and keys
// typed while a link stalls queue behind them in the same stream and come in the same burst. So
// the way out is what only a person at a stalled paste does: two lone presses in a quiet that
// the status has named. The rest of a stalled paste would have to be two ESC bytes alone and
// then stall again to be taken for it; a time-out or Ctrl-c would end a paste that is only slow
// or that holds the byte. After the way out (`Part::Stopped`) the input is dropped, never given
// as keys, as `drop_until_quiet` and `drop_at_most` say, or until the end mark comes; so the rest
// of a paste that did go on is lost rather than taken as keys. At most
// `max_paste_bytes` of a paste are kept.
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
  bool continue_dropping(std::string_view rest);
  bool continue_discarding();
  void end_paste(PasteEvent::Part part, std::vector<TermEvent>& out);
  void settle_paste(std::vector<TermEvent>& out);
  std::optional<Clock::time_point> way_out_deadline() const;
  void settle_way_out(std::vector<TermEvent>& out);
  Clock::time_point dropping_ends() const;
  void settle_keys(std::vector<TermEvent>& out);

  DecoderTiming timing_;
  Clock::time_point now_{};         // the latest time given
  Clock::time_point last_bytes_{};  // when bytes last came
  Mode mode_ = Mode::Keys;
  // In a paste: it has said it stalled since its last bytes.
  bool stall_told_ = false;
  // In a paste: where the bytes that came after it stalled begin in `pending_`, held while they
  // may be the way out, and when they came.
  std::optional<std::size_t> way_out_from_;
  Clock::time_point way_out_since_{};
  // Dropping: when it began, and when input that is no mouse or focus report last came.
  Clock::time_point dropping_from_{};
  Clock::time_point last_input_{};
  std::string pending_;
  std::size_t pos_ = 0;  // start of what is not decoded yet in pending_
  PasteFilter paste_{max_paste_bytes};
  Discarding discarding_ = Discarding::None;
};

// The key that these bytes are when they are exactly one key report ("\x03", "\x1b[99;5u"):
// none for anything else.
std::optional<KeyEvent> key_of(std::string_view bytes);

}  // namespace kestrel::term
