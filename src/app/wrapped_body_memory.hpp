#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/text_maps.hpp"

namespace kestrel::app {

// A long message's text as the message list wraps it, kept from frame to frame by the drawing
// code (ui/message_rows.cpp), which alone reads and writes it: without it every frame would
// wrap the whole text again, so a key press would cost more the longer the messages shown.
// An entry holds what it was made from and is made again when any of that differs.
// Only a mark every `rows_per_mark` rows is kept, not the rows: a frame takes the wrap up again
// at the mark before the first row it shows, so a text of any length costs its window's rows.
struct WrappedBody {
  std::size_t width = 0;
  bool decrypted = false;  // made from the locally decrypted text rather than the content
  std::string source;      // that text; empty when `drawn` is that text unchanged
  std::vector<std::pair<std::string, std::string>> mentions;  // each user id mentioned, and the name written
  std::string drawn;  // the text's lines as drawn, joined by line feeds
  std::size_t rows = 0;  // the rows `drawn` wraps to at `width`
  std::vector<std::size_t> marks;  // where rows 0, rows_per_mark, 2 × rows_per_mark … begin in `drawn`
  std::uint64_t used_in = 0;  // the layout that last used it
};

inline constexpr std::size_t rows_per_mark = 64;

// By message id, for the messages of the channel last laid out.
struct WrappedBodies {
  TextMap<WrappedBody> by_message;
  std::uint64_t layouts = 0;
};

}  // namespace kestrel::app
