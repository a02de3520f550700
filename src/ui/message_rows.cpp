#include "ui/message_rows.hpp"

#include <fmt/format.h>

#include "platform/text/terminal_safe.hpp"
#include "platform/time/rfc3339.hpp"
#include "ui/channel_words.hpp"
#include "ui/glyphs.hpp"
#include "ui/mentions.hpp"
#include "ui/palette.hpp"
#include "ui/wrap.hpp"

namespace kestrel::ui {
namespace {

constexpr std::uint64_t bytes_per_kb = 1024;

class RowBuilder {
 public:
  RowBuilder(const app::App& app, std::size_t wrap_width) : app_(app), wrap_width_(wrap_width) {}

  void add(const types::Message& message, bool selected) {
    selected_ = selected;
    const std::size_t first = out_.rows.size();
    if (const auto system = message.system_text()) {
      add_system(message, *system);
    } else {
      if (!last_author_ || *last_author_ != message.author.id) add_header(message);
      add_body(message);
    }
    add_image_slots(message);
    out_.extents.push_back({first, out_.rows.size()});
  }

  MessageRows finish() && { return std::move(out_); }

 private:
  void push(tui::Line line) { out_.rows.push_back({std::move(line), selected_}); }

  void add_system(const types::Message& message, const std::string& text) {
    const tui::Style muted = tui::fg(palette::muted);
    push(tui::Line{tui::Span(fmt::format("{} ", system_message_icon(message.type)), muted),
                   tui::Span(text, tui::Style(muted).italic()),
                   tui::Span(fmt::format("  {}", message_time(message.timestamp)), muted)});
    last_author_.reset();
  }

  void add_header(const types::Message& message) {
    push(tui::Line{tui::Span(message.author.display_name() + " ", tui::fg(palette::accent).bold()),
                   tui::Span(message_time(message.timestamp), tui::fg(palette::muted))});
    last_author_ = message.author.id;
  }

  void add_body(const types::Message& message) {
    const tui::Style style =
        tui::fg(message.failed ? palette::red : message.pending ? palette::muted : palette::text);
    const auto decrypted = app_.decrypted.find(message.id);
    if (decrypted != app_.decrypted.end()) push(tui::Line(tui::Span("🔒 encrypted (decrypted locally)", style)));
    const std::string text =
        rewrite_mentions(decrypted != app_.decrypted.end() ? decrypted->second : message.content, app_.users);
    std::string_view rest = text;
    for (;;) {
      const std::size_t nl = rest.find('\n');
      add_wrapped(rest.substr(0, nl), style);
      if (nl == std::string_view::npos) break;
      rest.remove_prefix(nl + 1);
    }
    for (const types::Attachment& attachment : message.attachments) add_wrapped(attachment_label(attachment), style);
    if (message.pending) {
      out_.rows.back().line.spans.emplace_back(fmt::format("  {} sending", spinner(app_.tick)),
                                               tui::fg(palette::muted));
    } else if (message.failed) {
      out_.rows.back().line.spans.emplace_back("  ✗ failed", tui::fg(palette::red).bold());
    }
  }

  // Made terminal-safe before measuring, so the widths wrapped are the widths drawn (a tab
  // becomes one blank, a control character a visible replacement).
  void add_wrapped(std::string_view piece, const tui::Style& style) {
    std::string safe;
    if (!text::is_terminal_safe(piece)) piece = safe = text::terminal_safe(piece);
    for (std::string& line : wrap_str(piece, wrap_width_)) push(tui::Line(tui::Span(std::move(line), style)));
  }

  void add_image_slots(const types::Message& message) {
    if (!app_.settings.images_enabled) return;
    for (const types::Attachment& attachment : message.attachments) {
      if (!attachment.is_image()) continue;
      out_.images.push_back({out_.rows.size(), &attachment});
      for (std::size_t i = 0; i < image_rows; ++i) push(tui::Line());
    }
  }

  const app::App& app_;
  std::size_t wrap_width_;
  MessageRows out_;
  std::optional<std::string> last_author_;
  bool selected_ = false;
};

}  // namespace

MessageRows message_rows(const app::App& app, const std::vector<const types::Message*>& messages,
                         std::size_t wrap_width, std::optional<std::size_t> selected) {
  RowBuilder builder(app, wrap_width);
  for (std::size_t i = 0; i < messages.size(); ++i) builder.add(*messages[i], selected == i);
  return std::move(builder).finish();
}

std::string message_time(std::string_view timestamp) {
  const auto parsed = time::parse_rfc3339(timestamp);
  return parsed ? time::hour_minute(*parsed) : std::string();
}

std::string attachment_label(const types::Attachment& attachment) {
  const std::string_view icon = attachment.is_image() ? "🖼" : "📎";
  const std::uint64_t kb = attachment.size.value_or(0) / bytes_per_kb;
  if (kb > 0) return fmt::format("{} {} ({} KB)", icon, attachment.filename, kb);
  return fmt::format("{} {}", icon, attachment.filename);
}

}  // namespace kestrel::ui
