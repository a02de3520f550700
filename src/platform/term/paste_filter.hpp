#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/term/events.hpp"

namespace kestrel::term {

// The text of a paste, from the bytes between its marks as they come. The control sequences a
// terminal would act on (CSI, OSC, DCS and the other strings, SS2 and SS3, two-byte escapes) are
// dropped whole, however the reads split them; a lone ESC goes alone; the rest is kept, up to
// `max_bytes`. No byte ends a paste here: a Ctrl-c byte copied from a log is text like any other
// (the fields drop control characters), and so is the key report of Ctrl-c.
class PasteFilter {
 public:
  explicit PasteFilter(std::size_t max_bytes) : max_bytes_(max_bytes) {}
  ~PasteFilter();
  PasteFilter(const PasteFilter&) = delete;
  PasteFilter& operator=(const PasteFilter&) = delete;

  // Takes bytes of the paste, all of them.
  void take(std::string_view bytes);

  // Whether the text has a beginning that no later byte can change.
  bool has_settled_text() const;

  // The next event of the paste. A part that leaves the paste open (`PasteEvent::open`) holds the
  // settled text, and for `Part::More` none comes when there is none; it keeps back an unfinished
  // character and a final CR, whose LF may be next. Any other part holds all the text (an
  // unfinished sequence dropped) and leaves the filter ready for the next paste.
  std::optional<PasteEvent> release(PasteEvent::Part part);

 private:
  enum class State : unsigned char { Text, Escape, EscapeIntermediate, SingleShift, Csi, String, StringEscape };

  void keep(std::string_view text);
  bool step(char c);
  bool escape_tail(char c);
  void wipe();

  std::size_t max_bytes_;
  std::size_t kept_ = 0;  // bytes of text kept in this paste, released ones included
  bool cut_ = false;
  State state_ = State::Text;
  bool osc_ = false;     // the string is an OSC, which BEL also ends
  std::string text_;     // what is not released yet; may be a secret, so wiped when it goes
};

}  // namespace kestrel::term
