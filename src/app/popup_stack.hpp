#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrel::app {

struct App;

// Every popup and overlay that covers the main screen. What belongs to the composer is not
// here: the slash and mention popups open and close with its text and take only the keys the
// composer passes them, and the reply banner sits above it; the command line is a mode.
//
// The enumerators run bottom to top in the order that stands for a popup opened without going
// through the stack (only tests set a popup's state alone): the order keys used to reach them.
enum class Popup : std::uint8_t {
  Edit, Finder, Profile, UserPicker, Join, CreateChannel, Call, Forum, CloseQuestion, ClearQuestion,
  LeaveQuestion, JobsPanel, JobProgress, ImageViewer, Options, DeleteQuestion, Help, QuitQuestion,
};

// The yes-or-no questions: a global key that opens a popup closes them first, as a "no", so
// that no one answers a question out of sight.
bool is_question(Popup popup);

// The order in which the popups were opened, oldest first. A popup's state lives in its own
// field of `App`; this says only which is over which. Opening goes through `raise_popup`;
// closing is resetting the popup's state, and an entry whose popup closed is passed over (and
// dropped at the next raise).
class PopupStack {
 public:
  // `popup` on top: opened, or brought up from under the others.
  void raise(Popup popup);
  void drop(Popup popup);
  const std::vector<Popup>& entries() const { return entries_; }

 private:
  std::vector<Popup> entries_;
};

// Whether the popup's state is there (and, for the job progress popup, its job).
bool is_open(const App& app, Popup popup);
// The open popups, bottom to top: the stack's order, then any open without an entry, in the
// enumerators' order. Keys go to the last, drawing paints them in this order, and the status
// bar's hints are the last one's.
std::vector<Popup> open_popups(const App& app);
// The popup on top; none when none is open.
std::optional<Popup> top_popup(const App& app);
// Call once `popup`'s state has been set: it goes on top of whatever is open.
void raise_popup(App& app, Popup popup);
// Closes the popup without an answer: its state goes (a question as a "no").
void close_popup(App& app, Popup popup);

}  // namespace kestrel::app
