#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/term/events.hpp"

namespace kestrel::term {

// Turns the bytes a terminal sends into events. It has no terminal and no clock: it holds an
// unfinished sequence until more bytes come, and `flush_pending()`, called by its owner once
// the escape time-out has passed without more input, settles what is held (a lone ESC is the
// Esc key). So the same bytes give the same events however the reads split them.
//
// Understood: UTF-8 characters; C0 control keys; ESC as Alt prefix; CSI and SS3 cursor and
// function keys with modifiers; the kitty keyboard protocol's CSI u (and xterm's
// CSI 27;m;k~); SGR and X10 mouse reports; focus reports; bracketed paste (one event for the
// text between the marks, at most `max_paste_bytes` of it). Every other
// sequence (OSC, DCS, APC, PM, SOS, unknown CSI, replies to queries) is swallowed whole and
// never typed as characters; so are invalid bytes.
class KeyDecoder {
 public:
  static constexpr std::size_t max_paste_bytes = std::size_t(4) << 20;

  void feed(std::string_view bytes, std::vector<TermEvent>& out);
  void flush_pending(std::vector<TermEvent>& out);
  bool has_pending() const { return !pending_.empty() || in_paste_ || discarding_ != Discarding::None; }
  // Inside a paste whose end mark has not come yet. Its owner gives it longer than the escape
  // time-out before `flush_pending` ends it, since a terminal may send a long paste in pieces.
  bool in_paste() const { return in_paste_; }

  // Inside a sequence that gives no event (a string, or a control sequence past its length
  // limit), swallowing the rest of it up to its end.
  enum class Discarding : unsigned char { None, Csi, Osc, OtherString };

  // Conveniences for tests and simple callers.
  std::vector<TermEvent> feed(std::string_view bytes);
  std::vector<TermEvent> flush_pending();

 private:
  void decode_pending(std::vector<TermEvent>& out);
  bool continue_paste(std::vector<TermEvent>& out);
  void end_paste(std::vector<TermEvent>& out);
  bool continue_discarding();

  std::string pending_;
  std::size_t pos_ = 0;  // start of what is not decoded yet in pending_
  bool in_paste_ = false;
  std::string paste_;
  bool paste_cut_ = false;  // bytes past `max_paste_bytes` were dropped
  Discarding discarding_ = Discarding::None;
};

}  // namespace kestrel::term
