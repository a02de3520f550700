/*
 * Draws the voice-call overlay: a framed box holding a participants column, a one-column divider
 * and a chat column, with footer rows beneath for the keys, any failure and the focus marker.
 * draw_call_popup builds the footer first, so its row count can be taken from the inside height
 * before the columns are split. Every helper dereferences app.voice_modal, so it must be set for
 * any of them to run. The connection state goes through state_look once per use, which gives the
 * label in the title and the colour and detail on the key line. modal.chat_focus decides which
 * column's header is bright and whether the participant list shows its selection.
 */
#include "ui/call_popup.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "platform/tui/block.hpp"
#include "platform/tui/layout.hpp"
#include "app/action.hpp"
#include "app/display_order.hpp"
#include "ui/glyphs.hpp"
#include "ui/list_window.hpp"
#include "ui/palette.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/popup_parts.hpp"
#include "ui/wrap.hpp"

namespace kestrel::ui {
namespace {

// Upper and lower bounds on the box's width and height, handed in pairs to popup_area by
// call_popup_area.
constexpr int max_width = 110, min_width = 60;
constexpr int max_height = 28, min_height = 16;
// Caps the participants column; below that cap it takes half the box's inner width.
constexpr int max_participants_width = 38;
// Floor on the chat wrap width, so a very narrow column still wraps at 8 characters rather than at
// zero or a negative width.
constexpr int min_chat_width = 8;

// One connection state as the popup shows it: the label goes into the title, the colour into the
// key line's microphone status, and a non-empty detail is appended after it.
struct StateLook {
  std::string_view label;
  tui::Color colour;
  std::string detail;  // the error, in the form the hint line shows it
};

// Needs one lambda for each alternative of the state's variant; std::visit does not compile while
// any alternative has none.
StateLook state_look(const app::VoiceConnState& state) {
  return std::visit(app::Overloaded{
                        [](const app::VoiceConnState::Connecting&) {
                          return StateLook{"connecting…", palette::amber, {}};
                        },
                        [](const app::VoiceConnState::Connected&) {
                          return StateLook{"connected", palette::green, {}};
                        },
                        [](const app::VoiceConnState::AudioFailed& s) {
                          return StateLook{"ws ok · audio failed", palette::amber, fmt::format("  audio: {}", s.error)};
                        },
                        [](const app::VoiceConnState::Failed&) {
                          // The failure has rows of its own below the keys (footer_lines).
                          return StateLook{"failed", palette::red, {}};
                        },
                    },
                    state.kind);
}

// When the call's channel has no entry yet, returns a static empty vector, so callers can hold the
// returned reference either way.
const std::vector<app::VoiceParticipant>& participants_of(const app::App& app) {
  static const std::vector<app::VoiceParticipant> none;
  const auto found = app.voice_participants.find(app.voice_modal->channel_id);
  return found == app.voice_participants.end() ? none : found->second;
}

tui::Style header_style(bool focused) {
  return focused ? tui::fg(palette::white).bold() : tui::fg(palette::muted);
}

// One column in from each side of a column.
tui::Rect indented(tui::Rect r) { return {r.x + 1, r.y, std::max(r.width - 2, 0), r.height}; }

// The icon is chosen by priority: deafened, then muted, then speaking (the user is in
// modal.speaking), then idle. The name falls back to the raw user id when the user is not in
// app.users.
tui::Line participant_row(const app::App& app, const app::VoiceParticipant& p, bool highlighted) {
  const app::VoiceModal& modal = *app.voice_modal;
  const bool speaking = modal.speaking.contains(p.user_id);
  // U+1F3A4 rather than U+1F399: default emoji presentation, two columns in every terminal.
  const char* icon = p.self_deaf ? "🔇" : p.self_mute ? "🎤✗" : speaking ? "🔊" : "🎤";
  const tui::Color icon_colour = p.self_mute ? palette::muted : speaking ? palette::green : palette::text;
  const auto user = app.users.find(p.user_id);
  std::string name = user == app.users.end() ? p.user_id : user->second.display_name();
  tui::Line line{tui::Span(fmt::format(" {} ", icon), tui::fg(icon_colour)),
                 tui::Span(std::move(name), highlighted ? palette::selected_row : tui::fg(palette::text))};
  // Video and live-stream marks are appended only when set, so a plain participant's row ends at
  // the name.
  std::string extras = std::string(p.self_video ? " 📹" : "") + (p.self_stream ? " 🔴 live" : "");
  if (!extras.empty()) line.spans.emplace_back(std::move(extras), tui::fg(palette::muted));
  return line;
}

// Writes a header row, then the list on the rows below it; a column with fewer than two usable
// rows shows only the header.
void draw_participants(const app::App& app, tui::Rect column, tui::Buffer& buf) {
  const app::VoiceModal& modal = *app.voice_modal;
  const tui::Rect area = indented(column);
  if (area.empty()) return;
  buf.set_string(area.x, area.y, modal.dm_call ? "in this call" : "in this voice channel",
                 header_style(!modal.chat_focus), area.width);
  const tui::Rect list{area.x, area.y + 1, area.width, area.height - 1};
  if (list.height < 1) return;
  const auto& people = participants_of(app);
  if (people.empty()) {
    // With no one listed, a spinner shows while the link is still connecting; any other state
    // shows the placeholder text.
    const bool connecting = std::holds_alternative<app::VoiceConnState::Connecting>(modal.state.kind);
    const std::string text =
        connecting ? fmt::format("{} negotiating voice link…", spinner(app.tick)) : "(no one connected yet)";
    buf.set_string(list.x, list.y, text, tui::fg(palette::muted), list.width);
    return;
  }
  std::vector<tui::Line> rows;
  rows.reserve(people.size());
  for (std::size_t i = 0; i < people.size(); ++i) {
    // The highlight appears only while the participants side has focus, but modal.selected still
    // goes to draw_window either way.
    rows.push_back(participant_row(app, people[i], !modal.chat_focus && i == modal.selected));
  }
  draw_window(rows, modal.selected, list, buf);
}

// Each message gives a bold header (time and author), then either one italic system line or its
// content wrapped and indented two columns. The time is characters 11 to 15 of the timestamp,
// which is taken only when the timestamp is at least 16 long; otherwise it is empty.
std::vector<tui::Line> chat_lines(const types::MessageList& messages, int width) {
  const std::vector<const types::Message*> sorted = app::in_display_order(messages);
  // Four columns less than the column: for example, a 40-wide column wraps at 36. A 10-wide column
  // would give 6, which is raised to min_chat_width, so it wraps at 8.
  const auto wrap_width = static_cast<std::size_t>(std::max(width - 4, min_chat_width));
  std::vector<tui::Line> lines;
  for (const types::Message* m : sorted) {
    const std::string time = m->timestamp.size() >= 16 ? m->timestamp.substr(11, 5) : std::string();
    lines.emplace_back(tui::Span(fmt::format("{}  {}", time, m->author.display_name()), tui::fg(palette::accent).bold()));
    if (const auto system = m->system_text()) {
      lines.emplace_back(tui::Span(fmt::format("  {}", *system), tui::fg(palette::muted).italic()));
      continue;
    }
    for (const std::string& line : wrap_collapsing_blanks(m->content, wrap_width)) {
      lines.emplace_back(tui::Span(fmt::format("  {}", line), tui::fg(palette::text)));
    }
  }
  return lines;
}

// Unfocused shows the Tab prompt, focused and empty shows the send hint, and otherwise the typed
// text is shown.
tui::Line chat_input_line(const app::VoiceModal& modal, int width) {
  if (!modal.chat_focus) return tui::Line(tui::Span("Tab to chat…", tui::fg(palette::muted).italic()));
  if (modal.chat_input.empty()) {
    return tui::Line(tui::Span("type a message, Enter to send", tui::fg(palette::muted).italic()));
  }
  return typed_line(modal.chat_input, width, palette::accent);
}

void draw_chat(const app::App& app, tui::Rect column, tui::Buffer& buf) {
  const app::VoiceModal& modal = *app.voice_modal;
  const tui::Rect area = indented(column);
  if (area.empty()) return;
  buf.set_string(area.x, area.y, "chat", header_style(modal.chat_focus), area.width);
  // The header takes one row and the input box three, so a column of 4 rows or fewer has no room
  // for messages and stops after the header.
  if (column.height <= 4) return;
  const tui::Rect messages{area.x, area.y + 1, area.width, column.height - 4};
  const auto stored = app.messages_by_channel.find(modal.channel_id);
  if (stored == app.messages_by_channel.end()) {
    buf.set_string(messages.x, messages.y, fmt::format("{} loading messages…", spinner(app.tick)),
                   tui::fg(palette::muted), messages.width);
  } else {
    const std::vector<tui::Line> lines = chat_lines(stored->second, column.width);
    const long total = static_cast<long>(lines.size());
    // chat_scroll counts lines back from the newest. With 50 lines and 10 rows: scroll 0 gives
    // first 40, which shows the last 10; scroll 5 gives first 35; any scroll past 40 clamps to 0.
    const long first = std::max(0L, total - static_cast<long>(modal.chat_scroll) - messages.height);
    draw_lines({lines.begin() + first, lines.end()}, messages, buf);
  }
  const tui::Rect input{area.x, messages.bottom(), area.width, 3};
  tui::Block box = tui::Block::bordered().border_style(tui::fg(modal.chat_focus ? palette::accent : palette::button_bg));
  box.render(input, buf);
  const tui::Rect line = box.inner(input);
  if (!line.empty()) buf.set_line(line.x, line.y, chat_input_line(modal, line.width), line.width);
}

// The key hints come first, then the microphone status in the state's colour, then the state's
// detail (only AudioFailed has one).
tui::Line keys_line(const app::VoiceModal& modal) {
  const StateLook look = state_look(modal.state);
  tui::Line line = hint_pieces({"Tab ", "focus  ", "m ", "mute  ", "d ", "deaf  ", "Esc ", "hang up  "});
  // A failed call carries nothing: its microphone is not live whatever the toggles say.
  if (std::holds_alternative<app::VoiceConnState::Failed>(modal.state.kind)) return line;
  const char* mic = modal.self_deaf ? "🔈✗ deafened" : modal.self_mute ? "🎤✗ muted" : "🎤 live";
  line.spans.emplace_back(mic, tui::fg(look.colour).bold());
  if (!look.detail.empty()) line.spans.emplace_back(look.detail, tui::fg(palette::muted));
  return line;
}

// A filled dot and the accent colour mark the side that has focus; the other side gets a hollow
// dot in muted colour.
tui::Line focus_line(const app::VoiceModal& modal) {
  const auto side = [](bool on, std::string_view name) {
    return on ? tui::Span(fmt::format("● {}", name), tui::fg(palette::accent))
              : tui::Span(fmt::format("○ {}", name), tui::fg(palette::muted));
  };
  return tui::Line{side(modal.chat_focus, "chat"), tui::Span("   "), side(!modal.chat_focus, "participants")};
}

// The rows under the columns: the keys, a failure wrapped whole on rows of its own, the focus.
std::vector<tui::Line> footer_lines(const app::VoiceModal& modal, int width) {
  // Order is keys, then the failure's wrapped rows (only in the Failed state), then the focus line
  // last.
  std::vector<tui::Line> lines{keys_line(modal)};
  if (const auto* failed = std::get_if<app::VoiceConnState::Failed>(&modal.state.kind)) {
    auto rows = wrapped_lines(failed->error, tui::fg(palette::red), width, tui::Span("✗ call failed: ", tui::fg(palette::red).bold()));
    lines.insert(lines.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  }
  lines.push_back(focus_line(modal));
  return lines;
}

// Direct-message calls leave out the participant count; voice channels show how many
// participants_of lists.
std::string title_of(const app::App& app) {
  const app::VoiceModal& modal = *app.voice_modal;
  const std::string_view label = state_look(modal.state).label;
  if (modal.dm_call) return fmt::format(" call · {} · {} ", modal.title, label);
  return fmt::format(" voice · {} · {} ({}) ", modal.title, label, participants_of(app).size());
}

}  // namespace

// Passes the width and height bounds to popup_area, which places the box within the screen.
tui::Rect call_popup_area(tui::Rect screen) {
  return popup_area(screen, {max_width, min_width}, {max_height, min_height});
}

// Order matters: the frame is drawn first, then the footer is sized, then the body gets the rows
// left over, then the columns and footer are painted inside the frame.
void draw_call_popup(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  const app::VoiceModal& modal = *app.voice_modal;
  const tui::Rect box = call_popup_area(screen);
  if (box.empty()) return;
  draw_popup_frame(box, title_of(app), {palette::accent}, buf);
  const tui::Rect inside = box.shrunk(1, 1);
  const std::vector<tui::Line> footer = footer_lines(modal, indented(inside).width);
  // The footer rows are capped at the inside height, so the body's height is never negative on a
  // very short box.
  const int footer_rows = std::min(static_cast<int>(footer.size()), inside.height);
  const tui::Rect body{inside.x, inside.y, inside.width, std::max(inside.height - footer_rows, 0)};
  using tui::Constraint;
  // box.width - 2 is the inner width. A 110-wide box gives 54, capped to 38; a 60-wide box gives
  // 29. The chat column takes the rest, at least 20.
  const int participants_width = std::min((box.width - 2) / 2, max_participants_width);
  const auto columns = tui::Layout::horizontal({Constraint::length(participants_width), Constraint::length(1),
                                                Constraint::min(20)})
                           .split(body);
  // Paints the vertical divider down the one-column gap between the participants and the chat.
  for (int y = columns[1].y; y < columns[1].bottom(); ++y) {
    buf.set_symbol(columns[1].x, y, "│", tui::fg(palette::button_bg));
  }
  draw_participants(app, columns[0], buf);
  draw_chat(app, columns[2], buf);
  // The footer goes in the rows below the body, indented one column on each side like the columns
  // above it.
  const tui::Rect hints = indented({inside.x, body.bottom(), inside.width, inside.height - body.height});
  draw_lines(footer, hints, buf);
}

}  // namespace kestrel::ui
