#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "platform/tui/styled_text.hpp"
#include "types/attachment.hpp"
#include "types/message.hpp"

namespace kestrel::ui {

// Rows an inline image reserves under its message.
inline constexpr std::size_t image_rows = 8;

// One row of the message view, without the two-column mark that starts every row.
struct MessageRow {
  tui::Line line;
  bool selected = false;
};

// The rows of one message: [first, end).
struct MessageExtent {
  std::size_t first = 0;
  std::size_t end = 0;
};

// The reserved rows of one image attachment: [first, first + image_rows).
struct ImageSlot {
  std::size_t first = 0;
  const types::Attachment* attachment = nullptr;
};

// Where every message's rows lie, oldest first: headers when the author changes, system
// lines, wrapped text, attachment lines, send marks and reserved image rows. Measuring wraps
// every text but builds no row, so a frame builds only the rows it shows. The selected message
// may take more rows than it would otherwise (a failure's whole chain).
struct MessageLayout {
  std::vector<MessageExtent> extents;  // one per message, in display order
  std::vector<ImageSlot> images;
  std::size_t total = 0;  // rows of all messages
};

// Measures `messages` (in display order) for text `wrap_width` columns wide, the one at
// `selected` selected.
MessageLayout lay_out_messages(const app::App& app, const std::vector<const types::Message*>& messages,
                               std::size_t wrap_width, std::optional<std::size_t> selected);

// Rows [from, to) of that layout, with the same selection; the rows of the selected message are
// marked.
std::vector<MessageRow> build_message_rows(const app::App& app, const std::vector<const types::Message*>& messages,
                                           const MessageLayout& layout, std::size_t wrap_width,
                                           std::optional<std::size_t> selected, std::size_t from, std::size_t to);

// "HH:MM" in the timestamp's own offset; empty when it cannot be read.
std::string message_time(std::string_view timestamp);

// "{icon} {name}", with " ({n} KB)" once the size reaches a whole kilobyte.
std::string attachment_label(const types::Attachment& attachment);

}  // namespace kestrel::ui
