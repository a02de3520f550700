/*
 * Builds the status bar's key hints as styled spans. hints_for picks one source: the top popup's
 * own list if a popup is open, and otherwise the mode's list. In normal mode that list puts the
 * focused pane's keys between the movement keys and the global ones. Every pair goes through hint,
 * so all keys and labels are styled alike.
 */
#include "ui/hints.hpp"

#include <initializer_list>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "app/popup_stack.hpp"

#include "ui/palette.hpp"

namespace kestrel::ui {
namespace {

using Pairs = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// Flattens each key/label pair into its two spans, in the order given.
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
      // The create key is offered only while `selected_guild` is nonzero.
      if (app.selected_guild != 0) add(out, {{"+", "new"}});
      return;
    case app::Pane::Messages:
      add(out, {{"i", "compose"}});
      // Message actions appear only when a message record is selected.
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

namespace {

void add_mode_hints(std::vector<tui::Span>& out, const app::App& app) {
  // An open mention list with at least one user replaces the insert-mode keys; an empty list falls
  // through to the plain insert hints.
  if (app.mode == app::Mode::Insert && app.mention && !app.mention->users.empty()) {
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
}

}  // namespace

// The hints are those of the popup on top, which takes the keys; a popup that draws its keys
// itself is named only by how it closes, for the mode's keys beneath reach nothing.
std::vector<tui::Span> hints_for(const app::App& app) {
  std::vector<tui::Span> out;
  const std::optional<app::Popup> top = app::top_popup(app);
  if (!top) {
    add_mode_hints(out, app);
    return out;
  }
  switch (*top) {
    case app::Popup::Edit:
      // While the edit form is busy, only closing is offered. This case and the Profile and Call
      // cases read their popup's state without a check, so they expect it to be set whenever that
      // popup is on top.
      if (app.editing->form.busy) add(out, {{"Esc", "close"}});
      else add(out, {{"Enter", "save edit"}, {"Esc", "cancel"}});
      break;
    case app::Popup::DeleteQuestion: add(out, {{"y", "delete"}, {"n/Esc", "cancel"}}); break;
    case app::Popup::ClearQuestion: add(out, {{"y", "delete all"}, {"any", "cancel"}}); break;
    case app::Popup::Profile:
      if (app.profile->editing_note) add(out, {{"Enter", "save note"}, {"Esc", "cancel"}});
      else add(out, {{"h/l", "action"}, {"d", "DM"}, {"b", "block"}, {"n", "note"}, {"Esc", "close"}});
      break;
    case app::Popup::Finder: add(out, {{"Enter", "jump"}, {"⌥1-9", "quick"}, {"Esc", "close"}}); break;
    case app::Popup::Help: add(out, {{"any", "dismiss"}}); break;
    case app::Popup::QuitQuestion: add(out, {{"y/C-c", "quit"}, {"any", "cancel"}}); break;
    // Both questions take the same keys: y to confirm, anything else to cancel.
    case app::Popup::LeaveQuestion: case app::Popup::CloseQuestion: add(out, {{"y", "yes"}, {"any", "cancel"}}); break;
    case app::Popup::Call:
      if (app.voice_modal->chat_focus) add(out, {{"Enter", "send"}, {"Esc", "back"}});
      else add(out, {{"m", "mute"}, {"d", "deafen"}, {"Esc", "hang up"}});
      break;
    case app::Popup::JobProgress: add(out, {{"C-j", "to background"}, {"Esc", "dismiss"}}); break;
    case app::Popup::UserPicker: case app::Popup::Join: case app::Popup::CreateChannel: case app::Popup::Forum:
    case app::Popup::JobsPanel: case app::Popup::ImageViewer: case app::Popup::Options:
      add(out, {{"Esc", "close"}});
      break;
  }
  return out;
}

}  // namespace kestrel::ui
