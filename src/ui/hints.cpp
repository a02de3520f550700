#include "ui/hints.hpp"

#include <initializer_list>
#include <utility>

#include <fmt/format.h>

#include "ui/palette.hpp"

namespace kestrel::ui {
namespace {

using Pairs = std::initializer_list<std::pair<std::string_view, std::string_view>>;

void add(std::vector<tui::Span>& out, Pairs pairs) {
  for (const auto& [key, label] : pairs) {
    for (tui::Span& span : hint(key, label)) out.push_back(std::move(span));
  }
}

void add_pane_hints(std::vector<tui::Span>& out, const app::App& app) {
  switch (app.focus) {
    case app::Pane::Servers: add(out, {{"Enter", "open"}, {"J", "join"}, {"D", "leave"}}); return;
    case app::Pane::Channels:
      add(out, {{"Enter", "open"}});
      if (app.selected_guild != 0) add(out, {{"+", "new"}});
      return;
    case app::Pane::Messages:
      add(out, {{"i", "compose"}});
      if (app.selected_message_record()) add(out, {{"r", "reply"}, {"e", "edit"}, {"d", "delete"}, {"v", "image"}});
      return;
    case app::Pane::Members: add(out, {{"Enter", "profile"}}); return;
  }
}

}  // namespace

std::array<tui::Span, 2> hint(std::string_view key, std::string_view label) {
  return {tui::Span(key, tui::fg(palette::white).bold()),
          tui::Span(fmt::format(" {}  ", label), tui::fg(palette::muted))};
}

std::vector<tui::Span> hints_for(const app::App& app) {
  std::vector<tui::Span> out;
  if (app.quit_confirm) {
    add(out, {{"y/C-c", "quit"}, {"any", "cancel"}});
  } else if (app.editing && app.editing->form.busy) {
    add(out, {{"Esc", "close"}});
  } else if (app.editing) {
    add(out, {{"Enter", "save edit"}, {"Esc", "cancel"}});
  } else if (app.pending_delete) {
    add(out, {{"y", "delete"}, {"n/Esc", "cancel"}});
  } else if (app.clear_confirm) {
    add(out, {{"y", "delete all"}, {"any", "cancel"}});
  } else if (app.profile && app.profile->editing_note) {
    add(out, {{"Enter", "save note"}, {"Esc", "cancel"}});
  } else if (app.profile) {
    add(out, {{"h/l", "action"}, {"d", "DM"}, {"b", "block"}, {"n", "note"}, {"Esc", "close"}});
  } else if (app.finder) {
    add(out, {{"Enter", "jump"}, {"⌥1-9", "quick"}, {"Esc", "close"}});
  } else if (app.help_open) {
    add(out, {{"any", "dismiss"}});
  } else if (app.mode == app::Mode::Insert && app.mention && !app.mention->users.empty()) {
    add(out, {{"Tab", "accept"}, {"C-n/p", "next/prev"}, {"Esc", "close"}});
  } else if (app.mode == app::Mode::Insert) {
    add(out, {{"Enter", "send"}, {"@", "mention"}, {"Esc", "normal"}});
  } else if (app.mode == app::Mode::Command) {
    add(out, {{":q", "quit"}, {":r", "reload"}, {":sw", "switch"}, {":help", "help"}});
  } else {
    add(out, {{"j/k", "move"}, {"h/l", "pane"}});
    add_pane_hints(out, app);
    add(out, {{"/", "find"}, {"C-s", "switch"}, {"?", "help"}});
  }
  return out;
}

}  // namespace kestrel::ui
