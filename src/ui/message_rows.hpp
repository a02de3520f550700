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

// Every row of the current channel's messages, oldest first: headers when the author changes,
// system lines, wrapped text, attachment lines, send marks and reserved image rows.
struct MessageRows {
  std::vector<MessageRow> rows;
  std::vector<MessageExtent> extents;  // one per message, in display order
  std::vector<ImageSlot> images;
};

// Lays out `messages` (in display order) for text `wrap_width` columns wide; the message at
// `selected` has its rows marked.
MessageRows message_rows(const app::App& app, const std::vector<const types::Message*>& messages,
                         std::size_t wrap_width, std::optional<std::size_t> selected);

// "HH:MM" in the timestamp's own offset; empty when it cannot be read.
std::string message_time(std::string_view timestamp);

// "{icon} {name}", with " ({n} KB)" once the size reaches a whole kilobyte.
std::string attachment_label(const types::Attachment& attachment);

}  // namespace kestrel::ui
