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

bool made_of(const app::App& app, const app::WrappedBody& body, std::string_view text, bool decrypted,
             std::size_t width) {
  if (body.width != width || body.decrypted != decrypted) return false;
  if ((body.source.empty() ? body.drawn : body.source) != text) return false;
  return std::all_of(body.mentions.begin(), body.mentions.end(),
                     [&](const auto& mention) { return name_now(app, mention.first) == mention.second; });
}

// The same steps as a short text's rows in message_rows.cpp: mentions written as names, each
// line made terminal-safe, then wrapped keeping blanks.
app::WrappedBody make_body(const app::App& app, std::string_view text, bool decrypted, std::size_t width) {
  app::WrappedBody body;
  body.width = width;
  body.decrypted = decrypted;
  const std::string written = rewrite_mentions(text, app.users, &body.mentions);
  std::sort(body.mentions.begin(), body.mentions.end());
  body.mentions.erase(std::unique(body.mentions.begin(), body.mentions.end()), body.mentions.end());
  body.drawn.reserve(written.size());
  bool first = true;
  text::for_each_line(written, [&](std::string_view line) {
    if (!first) body.drawn += '\n';
    first = false;
    std::string safe;
    if (!text::is_terminal_safe(line)) line = safe = text::terminal_safe(line);
    const std::size_t base = body.drawn.size();
    body.drawn += line;
    for_each_line_keeping_blanks(line, width, [&](std::string_view row) {
      const std::size_t begin = base + static_cast<std::size_t>(row.data() - line.data());
      body.rows.emplace_back(begin, begin + row.size());
    });
  });
  if (body.drawn != text) body.source = std::string(text);
  return body;
}

}  // namespace

const app::WrappedBody& wrapped_body(const app::App& app, std::string_view message_id, std::string_view text,
                                     bool decrypted, std::size_t width) {
  app::WrappedBodies& kept = app.wrapped_bodies;
  auto found = kept.by_message.find(message_id);
  if (found == kept.by_message.end()) {
    found = kept.by_message.emplace(std::string(message_id), make_body(app, text, decrypted, width)).first;
  } else if (!made_of(app, found->second, text, decrypted, width)) {
    found->second = make_body(app, text, decrypted, width);
  }
  found->second.used_in = kept.layouts;
  return found->second;
}

void begin_wrapped_layout(const app::App& app) { ++app.wrapped_bodies.layouts; }

void end_wrapped_layout(const app::App& app) {
  app::WrappedBodies& kept = app.wrapped_bodies;
  std::erase_if(kept.by_message, [&](const auto& entry) { return entry.second.used_in != kept.layouts; });
}

}  // namespace kestrel::ui
