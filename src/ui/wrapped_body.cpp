#include "ui/wrapped_body.hpp"

#include <algorithm>
#include <string>

#include "platform/text/lines.hpp"
#include "platform/text/terminal_safe.hpp"
#include "ui/mentions.hpp"
#include "ui/wrap.hpp"

namespace kestrel::ui {
namespace {

std::string_view name_now(const app::App& app, const std::string& id) {
  const auto user = app.users.find(id);
  return user == app.users.end() ? std::string_view(id) : std::string_view(user->second.display_name());
}

// Whether `body` was made of this text with the names its mentions have now; its width aside.
bool made_of(const app::App& app, const app::WrappedBody& body, std::string_view text, bool decrypted) {
  if (body.decrypted != decrypted) return false;
  if ((body.source.empty() ? body.drawn : body.source) != text) return false;
  return std::all_of(body.mentions.begin(), body.mentions.end(),
                     [&](const auto& mention) { return name_now(app, mention.first) == mention.second; });
}

// Calls `on_row(row)` for each row of `drawn` from the row that begins at `from` on, until it
// returns false. Each line-feed piece wraps on its own; from a row's start on, its piece wraps as
// the rest of the piece would (for_each_line_keeping_blanks).
template <class OnRow>
void rows_from(std::string_view drawn, std::size_t from, std::size_t width, OnRow&& on_row) {
  for (std::size_t at = from;;) {
    const std::size_t feed = drawn.find('\n', at);
    const std::string_view piece = drawn.substr(at, feed == std::string_view::npos ? std::string_view::npos : feed - at);
    bool going = true;
    for_each_line_keeping_blanks(piece, width, [&](std::string_view row) { return going = on_row(row); });
    if (!going || feed == std::string_view::npos) return;
    at = feed + 1;
  }
}

void index_rows(app::WrappedBody& body, std::size_t width) {
  body.width = width;
  body.rows = 0;
  body.marks.clear();
  const std::string_view drawn = body.drawn;
  rows_from(drawn, 0, width, [&](std::string_view row) {
    if (body.rows % app::rows_per_mark == 0) body.marks.push_back(static_cast<std::size_t>(row.data() - drawn.data()));
    ++body.rows;
    return true;
  });
  body.marks.shrink_to_fit();
}

// The text as its rows show it: mentions written as names, each line made terminal-safe (the
// same steps as a short text's rows in message_rows.cpp), lines joined by line feeds. Built
// anew only where a line needs mending, so a long text is not held twice on the way.
std::string drawn_text(std::string written) {
  bool mended = written.find("\r\n") != std::string::npos;  // a break's CR is left out of its line
  text::for_each_line(written, [&](std::string_view line) { mended = mended || !text::is_terminal_safe(line); });
  if (!mended) return written;
  std::string drawn;
  drawn.reserve(written.size());
  bool first = true;
  text::for_each_line(written, [&](std::string_view line) {
    if (!first) drawn += '\n';
    first = false;
    if (text::is_terminal_safe(line)) drawn += line;
    else drawn += text::terminal_safe(line);
  });
  return drawn;
}

app::WrappedBody make_body(const app::App& app, std::string_view text, bool decrypted, std::size_t width) {
  app::WrappedBody body;
  body.decrypted = decrypted;
  std::string written = rewrite_mentions(text, app.users, &body.mentions);
  std::sort(body.mentions.begin(), body.mentions.end());
  body.mentions.erase(std::unique(body.mentions.begin(), body.mentions.end()), body.mentions.end());
  body.drawn = drawn_text(std::move(written));
  if (body.drawn != text) body.source = std::string(text);
  index_rows(body, width);
  return body;
}

}  // namespace

const app::WrappedBody& wrapped_body(const app::App& app, std::string_view message_id, std::string_view text,
                                     bool decrypted, std::size_t width) {
  app::WrappedBodies& kept = app.wrapped_bodies;
  auto found = kept.by_message.find(message_id);
  if (found == kept.by_message.end()) {
    found = kept.by_message.emplace(std::string(message_id), make_body(app, text, decrypted, width)).first;
  } else if (!made_of(app, found->second, text, decrypted)) {
    found->second = make_body(app, text, decrypted, width);
  } else if (found->second.width != width) {
    index_rows(found->second, width);  // the same text: only its rows move
  }
  found->second.used_in = kept.layouts;
  return found->second;
}

void for_each_wrapped_row(const app::WrappedBody& body, std::size_t first, std::size_t end,
                          const std::function<void(std::size_t, std::string_view)>& on_row) {
  end = std::min(end, body.rows);
  if (first >= end) return;
  std::size_t row = first / app::rows_per_mark * app::rows_per_mark;
  rows_from(body.drawn, body.marks[first / app::rows_per_mark], body.width, [&](std::string_view text) {
    if (row >= first) on_row(row, text);
    return ++row < end;
  });
}

void begin_wrapped_layout(const app::App& app) { ++app.wrapped_bodies.layouts; }

void end_wrapped_layout(const app::App& app) {
  app::WrappedBodies& kept = app.wrapped_bodies;
  std::erase_if(kept.by_message, [&](const auto& entry) { return entry.second.used_in != kept.layouts; });
}

}  // namespace kestrel::ui
