#include "ui/message_rows.hpp"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "app/held_line.hpp"
#include "platform/text/lines.hpp"
#include "platform/text/terminal_safe.hpp"
#include "platform/time/rfc3339.hpp"
#include "ui/channel_words.hpp"
#include "ui/glyphs.hpp"
#include "ui/mentions.hpp"
#include "ui/truncate.hpp"
#include "ui/palette.hpp"
#include "ui/wrap.hpp"
#include "ui/wrapped_body.hpp"

namespace kestrel::ui {
namespace {

constexpr std::uint64_t bytes_per_kb = 1024;

// `piece` made terminal-safe, kept in `safe` when that changed it, so that the widths measured
// are the widths drawn (a tab becomes one blank, a control character a visible replacement).
std::string_view drawable(std::string_view piece, std::string& safe) {
  if (text::is_terminal_safe(piece)) return piece;
  safe = text::terminal_safe(piece);
  return safe;
}

// Walks the messages once either to count their rows or to build those of them in [from, to);
// both go through the same steps, so a counted layout and the rows built from it always agree.
class RowBuilder {
 public:
  RowBuilder(const app::App& app, std::size_t wrap_width, bool build, std::size_t from = 0,
             std::size_t to = SIZE_MAX)
      : app_(app), wrap_width_(wrap_width), build_(build), from_(from), to_(to) {}

  // The author a header would follow before `message`: the message before it, unless none or a
  // system message.
  void follow(const types::Message* previous) {
    last_author_.reset();
    if (previous != nullptr && !previous->system_text()) last_author_ = previous->author.id;
  }

  MessageExtent add(const types::Message& message, bool selected, std::vector<ImageSlot>* images = nullptr) {
    selected_ = selected;
    const std::size_t first = count_;
    if (const auto system = message.system_text()) {
      add_system(message, *system);
    } else {
      if (!last_author_ || *last_author_ != message.author.id) add_header(message);
      add_body(message);
    }
    add_image_slots(message, images);
    return {first, count_};
  }

  std::vector<MessageRow>& rows() { return rows_; }

 private:
  // Whether the next row is one to build.
  bool wanted() const { return build_ && count_ >= from_ && count_ < to_; }
  void push(tui::Line line) {
    last_built_ = wanted();
    if (last_built_) rows_.push_back({std::move(line), selected_});
    ++count_;
  }
  void skip() {
    last_built_ = false;
    ++count_;
  }

  void add_system(const types::Message& message, const std::string& text) {
    last_author_.reset();
    if (!wanted()) return skip();
    const tui::Style muted = tui::fg(palette::muted);
    push(tui::Line{tui::Span(fmt::format("{} ", system_message_icon(message.type)), muted),
                   tui::Span(text, tui::Style(muted).italic()),
                   tui::Span(fmt::format("  {}", message_time(message.timestamp)), muted)});
  }

  void add_header(const types::Message& message) {
    last_author_ = message.author.id;
    if (!wanted()) return skip();
    push(tui::Line{tui::Span(message.author.display_name() + " ", tui::fg(palette::accent).bold()),
                   tui::Span(message_time(message.timestamp), tui::fg(palette::muted))});
  }

  void add_body(const types::Message& message) {
    const tui::Style style =
        tui::fg(message.failed ? palette::red : message.pending ? palette::muted : palette::text);
    const auto decrypted = app_.decrypted.find(message.id);
    if (decrypted != app_.decrypted.end()) push(tui::Line(tui::Span("🔒 encrypted (decrypted locally)", style)));
    const bool is_decrypted = decrypted != app_.decrypted.end();
    const std::string_view source = is_decrypted ? std::string_view(decrypted->second) : message.content;
    if (source.size() >= remembered_text_bytes) {
      add_rows(wrapped_body(app_, message.id, source, is_decrypted, wrap_width_), style);
    } else {
      const std::string text = rewrite_mentions(source, app_.users);
      text::for_each_line(text, [&](std::string_view line) { add_wrapped(line, style); });
    }
    for (const types::Attachment& attachment : message.attachments) add_wrapped(attachment_label(attachment), style);
    if (last_built_ && message.pending) {
      rows_.back().line.spans.emplace_back(fmt::format("  {} {}", spinner(app_.tick), sending_state(message)),
                                           tui::fg(palette::muted));
    } else if (last_built_ && message.failed && message.unconfirmed) {
      rows_.back().line.spans.emplace_back("  ✗ unconfirmed", tui::fg(palette::red).bold());
    }
    add_failure_mark(message);
    add_refusal_mark("✗ delete refused", app_.delete_refusals, message.id);
    add_auto_delete_mark(message);
  }

  // A send holding its channel's line, or waiting in it, says so, lest the wait look like a hang.
  std::string_view sending_state(const types::Message& message) const {
    if (app::holds_line(app_, message)) return "no answer yet";
    if (app::waits_behind_held(app_, message)) return "waits for the send above";
    return "sending";
  }

  // A failed send or edit says why on a row of its own, where a long reason is not crowded out
  // by the text: its innermost cause, cut to the row; on the selected message the whole chain,
  // wrapped, so that nothing of it is out of reach.
  void add_failure_mark(const types::Message& message) {
    if (!message.failed || message.unconfirmed) return;
    if (!message.failure) return add_cut("✗ failed", tui::fg(palette::red).bold());
    add_error_mark("✗ failed", *message.failure, message.id);
  }

  // A request on the message the service refused (a delete without the permission) says why
  // on a row of its own, as a failed send does.
  void add_refusal_mark(std::string_view what, const app::TextMap<Error>& refusals, const std::string& id) {
    if (const auto refused = refusals.find(id); refused != refusals.end()) add_error_mark(what, refused->second, id);
  }

  // "{what}: {innermost cause}" cut to the row, or the whole chain wrapped on the selected
  // message. A reason may be tens of kilobytes: only the start a cut row shows is formatted, and
  // a long chain's rows are kept from frame to frame as a long text's are, under a key of the
  // mark's own beside its message's.
  void add_error_mark(std::string_view what, const Error& error, std::string_view message_id) {
    const tui::Style style = tui::fg(palette::red).bold();
    if (selected_) {
      const std::string whole = fmt::format("{}: {}", what, error.chain());
      if (whole.size() < remembered_text_bytes) return add_wrapped(whole, style);
      return add_rows(wrapped_body(app_, fmt::format("{}\x1f{}", message_id, what), whole, false, wrap_width_), style);
    }
    if (!wanted()) return skip();
    add_cut(fmt::format("{}: {}", what, leading_columns(error.innermost(), wrap_width_)), style);
  }

  // A timed auto-delete that failed shows on its message, on a row of its own (a refusal's
  // reason may be long), until the message is gone.
  void add_auto_delete_mark(const types::Message& message) {
    const auto failed = app_.failed_auto_deletes.find(message.id);
    if (failed == app_.failed_auto_deletes.end()) return;
    const auto& refused = failed->second.refused;
    add_wrapped(refused ? fmt::format("✗ auto-delete refused: {}", *refused) : "✗ auto-delete failed, retrying",
                tui::fg(palette::red).bold());
  }

  // Made terminal-safe before measuring (drawable).
  void add_wrapped(std::string_view piece, const tui::Style& style) {
    std::string safe;
    piece = drawable(piece, safe);
    for_each_line_keeping_blanks(piece, wrap_width_, [&](std::string_view line) {
      if (wanted()) push(tui::Line(tui::Span(line, style)));
      else skip();
    });
  }

  // One row, cut to the wrap width (whole clusters, ending in "…").
  void add_cut(std::string_view piece, const tui::Style& style) {
    if (!wanted()) return skip();
    std::string safe;
    push(tui::Line(tui::Span(truncate_columns(drawable(leading_columns(piece, wrap_width_), safe), wrap_width_), style)));
  }

  // Kept rows: only those in the window are looked at, so a long text costs its visible rows.
  void add_rows(const app::WrappedBody& body, const tui::Style& style) {
    const std::size_t total = body.rows;
    const std::size_t first = build_ ? std::min(total, from_ > count_ ? from_ - count_ : 0) : total;
    const std::size_t end = build_ ? std::min(total, to_ > count_ ? to_ - count_ : 0) : total;
    const std::size_t start = count_;
    for_each_wrapped_row(body, first, end, [&](std::size_t r, std::string_view row) {
      count_ = start + r;
      push(tui::Line(tui::Span(row, style)));
    });
    count_ = start + total;
    last_built_ = total > 0 && end == total && first < end;
  }

  void add_image_slots(const types::Message& message, std::vector<ImageSlot>* images) {
    if (!app_.settings.images_enabled) return;
    for (const types::Attachment& attachment : message.attachments) {
      if (!attachment.is_image()) continue;
      if (images != nullptr) images->push_back({count_, &attachment});
      for (std::size_t i = 0; i < image_rows; ++i) wanted() ? push(tui::Line()) : skip();
    }
  }

  const app::App& app_;
  std::size_t wrap_width_;
  bool build_;
  std::size_t from_, to_;
  std::vector<MessageRow> rows_;
  std::size_t count_ = 0;
  bool last_built_ = false;  // the last row counted was built
  std::optional<std::string> last_author_;
  bool selected_ = false;
};

}  // namespace

MessageLayout lay_out_messages(const app::App& app, const std::vector<const types::Message*>& messages,
                               std::size_t wrap_width, std::optional<std::size_t> selected) {
  MessageLayout layout;
  layout.extents.reserve(messages.size());
  RowBuilder counter(app, wrap_width, false);
  begin_wrapped_layout(app);
  for (std::size_t i = 0; i < messages.size(); ++i)
    layout.extents.push_back(counter.add(*messages[i], selected == i, &layout.images));
  end_wrapped_layout(app);
  layout.total = layout.extents.empty() ? 0 : layout.extents.back().end;
  return layout;
}

std::vector<MessageRow> build_message_rows(const app::App& app, const std::vector<const types::Message*>& messages,
                                           const MessageLayout& layout, std::size_t wrap_width,
                                           std::optional<std::size_t> selected, std::size_t from, std::size_t to) {
  // The first message that reaches into the window; its header depends on the one before.
  std::size_t i = 0;
  while (i < layout.extents.size() && layout.extents[i].end <= from) ++i;
  if (from >= to || i == layout.extents.size()) return {};
  // Counting starts at the first built message's first row, so the window is shifted to it.
  const std::size_t first_built = layout.extents[i].first;
  RowBuilder builder(app, wrap_width, true, from - first_built, to - first_built);
  builder.follow(i > 0 ? messages[i - 1] : nullptr);
  for (; i < messages.size() && layout.extents[i].first < to; ++i) builder.add(*messages[i], selected == i);
  return std::move(builder.rows());
}

std::string message_time(std::string_view timestamp) {
  const auto parsed = time::parse_rfc3339(timestamp);
  return parsed ? time::hour_minute(*parsed) : std::string();
}

std::string attachment_label(const types::Attachment& attachment) {
  // Pictographs in their default emoji presentation: two columns in every terminal (U+1F5BC,
  // one column by default, has no one-cell picture in some).
  const std::string_view icon = attachment.is_image() ? "📷" : "📎";
  const std::uint64_t kb = attachment.size.value_or(0) / bytes_per_kb;
  if (kb > 0) return fmt::format("{} {} ({} KB)", icon, attachment.filename, kb);
  return fmt::format("{} {}", icon, attachment.filename);
}

}  // namespace kestrel::ui
