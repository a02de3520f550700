#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/error/result.hpp"
#include "platform/tui/buffer.hpp"
#include "platform/tui/diff.hpp"
#include "platform/tui/picture.hpp"
#include "platform/tui/rect.hpp"

namespace kestrel::tui {

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// Where frames go: the real terminal, or an in-memory one in tests.
class Backend {
 public:
  virtual ~Backend() = default;
  // Called once per frame with the whole update.
  virtual Status write(std::string_view bytes) = 0;
  virtual Result<Size> size() = 0;
  virtual Status hide_cursor() = 0;
  virtual Status show_cursor() = 0;
  // Before the first frame that places a picture with this `clear_all` (and again when another
  // comes): the terminal will need it written at the end.
  virtual void clear_pictures_at_end(std::string_view /*clear_all*/) {}
};

// What a redraw paints into: the buffer of the whole screen and the pictures over it.
class Frame {
 public:
  Frame(Buffer& buffer, std::vector<Picture>& pictures) : buffer_(&buffer), pictures_(&pictures) {}

  Rect area() const { return buffer_->area(); }
  Buffer& buffer() { return *buffer_; }
  template <class Widget>
  void render(const Widget& widget, Rect area) {
    widget.render(area, *buffer_);
  }
  // What is drawn later lies over what came before: the picture's cells are blanked, and a
  // picture anything is drawn over after it was added is left out of the frame, its cells
  // keeping what was drawn (the terminal keeps its data for when it shows again). Only whole
  // pictures are kept or dropped; none is clipped.
  void add_picture(Picture p) {
    buffer_->hold_for_picture(p.area);
    pictures_->push_back(std::move(p));
  }

 private:
  Buffer* buffer_;
  std::vector<Picture>* pictures_;
};

// The full-screen drawing surface: two buffers, the one last shown and the one being drawn,
// and differential output through the backend. It keeps its own cursor-hidden mark; when it is
// released with the mark still set, it tries once more to show the cursor and, failing that,
// says so on standard error.
class Surface {
 public:
  // Sized to the terminal, with empty buffers; the first frame repaints the whole screen.
  static Result<std::unique_ptr<Surface>> create(Backend& backend);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // Draws one frame: `paint(Frame&)` rebuilds the whole screen, then only what changed is
  // written, in one write. A change of the terminal's size repaints everything.
  template <class Paint>
  Status draw(Paint&& paint) {
    auto frame = begin_frame();
    if (!frame) return std::move(frame).error();
    paint(*frame);
    return present();
  }

  Status hide_cursor();
  Status show_cursor();
  bool cursor_hidden() const { return cursor_hidden_; }
  // The terminal has gone away (hung up): there is no cursor left to show, so the release does
  // not try again and has nothing to say.
  void forget_terminal() { cursor_hidden_ = false; }

  // The terminal's focus, as it reports it. When focus goes, the pictures shown only while
  // focused leave the terminal, data and all (a repaint), and frames leave them out, their cells
  // blank, until it comes back; then, and whenever focus is told while such pictures show, the
  // next frame repaints, so a terminal that never got their data (another one attached to the
  // multiplexer meanwhile) gets it. True when a frame is due.
  bool focus_changed(bool focused);

  // The frame last written, as the terminal now shows it.
  const Buffer& shown() const { return shown_; }
  const std::vector<Picture>& shown_pictures() const { return shown_pictures_; }

 private:
  explicit Surface(Backend& backend, Size size);
  Result<Frame> begin_frame();
  void drop_overdrawn_pictures();
  void drop_pictures_while_unfocused();
  Status present();

  Backend* backend_;
  Buffer shown_;
  Buffer next_;
  std::vector<Picture> shown_pictures_;
  std::vector<Picture> next_pictures_;
  std::vector<Picture> covered_pictures_;  // drawn by the frame, then drawn over
  HeldPictures held_pictures_;             // the pictures' data the terminal keeps
  std::string clear_at_end_;               // the last one given to the backend
  bool repaint_ = true;
  bool cursor_hidden_ = false;
  bool focused_ = true;
  bool pictures_left_out_ = false;  // since focus went, a frame left out pictures it drew
};

}  // namespace kestrel::tui
