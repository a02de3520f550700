#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/tui/buffer.hpp"

namespace kestrel::test {

// A small model of a terminal screen that understands what the diff writer sends (cursor
// moves, cursor save and restore, clear screen, SGR colours and attributes, text with wide clusters) and records raw
// APC sequences (pictures) as they arrive. Feeding it the output of frames and comparing it
// with the last buffer checks the writer end to end. Anything else it does not understand
// fails the `understood()` check instead of being guessed at.
class ScreenModel {
 public:
  // How wide the terminal draws a grapheme cluster.
  enum class Widths {
    Ours,  // as the program measures them
    // As tmux 3.3 does for the clusters the program counts wide by their emoji presentation:
    // a cluster of several scalars (VS16 as in "❤️", skin tones, ZWJ families, flags) takes
    // one cell, so a writer that trusts its own widths drifts.
    NarrowSequences,
    // As tmux 3.3 does for a skin-toned emoji such as "👍🏽": each scalar drawn on its own at its
    // own width, so the cluster spills over the cells after the ones reserved for it.
    ScalarsApart,
    // As tmux 3.3a counts, measured: every scalar at its own width (VS16 widens nothing, a skin
    // tone stands apart from its emoji), with zero-width scalars and a scalar after a ZWJ joined
    // to the cell before.
    Tmux,
    // As kitty 0.26 counts and draws, measured with Debian 12's fonts: VS16 widens a scalar to
    // two columns and a skin tone joins its emoji, but each scalar of a ZWJ sequence takes its
    // own cells; and a one-column pictograph of text presentation past U+1F000, which only the
    // colour emoji font has, has no one-cell form: it is drawn over two cells, and whatever is
    // written into the second cuts it, leaving a sliver.
    Kitty,
  };

  ScreenModel(int width, int height, Widths widths = Widths::Ours);

  void feed(std::string_view bytes);

  // The cells the terminal covers when it draws `cluster` alone.
  int columns(std::string_view cluster) const;

  const tui::Buffer& screen() const { return screen_; }
  const std::vector<std::string>& raw_sequences() const { return raw_; }
  bool understood() const { return unknown_.empty(); }
  const std::string& unknown() const { return unknown_; }

 private:
  void csi(std::string_view params, char final);
  void sgr(std::string_view params);
  void put(std::string_view cluster);
  void put_one(std::string_view cluster);

  // How the terminal splits a cluster into cells of their own, each written by put_one.
  std::vector<std::string_view> pieces(std::string_view cluster) const;
  // How far the cursor moves after a piece, and how many cells its glyph covers.
  int width_of(std::string_view piece) const;
  int drawn_width(std::string_view piece) const;

  tui::Buffer screen_;
  Widths widths_;
  tui::Cell pen_;
  int x_ = 0, y_ = 0;
  int saved_x_ = 0, saved_y_ = 0;
  std::vector<std::string> raw_;
  std::string unknown_;
};

}  // namespace kestrel::test
