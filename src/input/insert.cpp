#include "input/modes.hpp"

#include <optional>
#include <string>
#include <utility>

#include "input/shared_keys.hpp"
#include "input/slash.hpp"
#include "input/text_field_keys.hpp"
#include "platform/text/utf8.hpp"
#include "platform/text/white_space.hpp"
#include "types/channel_types.hpp"

namespace kestrel::input {
namespace {

using app::Action;
using term::KeyCode;

void close_edit(app::App& app) {
  app.editing.reset();
  app.mode = app::Mode::Normal;
}

// While the edit is being saved only Esc is taken: it closes the popup and the edit goes on.
// Enter saves and keeps the popup until the service has answered, so that a refusal can show
// there with the text as typed; a blank text is not saved.
Action edit_key(app::App& app, const term::KeyEvent& key) {
  app::EditingMessage& editing = *app.editing;
  if (key.code == KeyCode::Esc) {
    close_edit(app);
    return {};
  }
  if (editing.form.busy) return {};
  switch (key.code) {
    case KeyCode::Backspace: text::drop_last_scalar(editing.text); break;
    case KeyCode::Char: text::append_utf8(editing.text, key.ch); break;
    case KeyCode::Enter:
      if (text::trim(editing.text).empty()) {
        close_edit(app);
        return {};
      }
      app::start_check(editing.form);
      return Action::EditMessage{editing.channel_id, editing.message_id, editing.text};
    default: return {};
  }
  app::form_edited(editing.form);
  return {};
}

// The keys the two completion popups share: Enter or Tab accepts the highlighted entry (none
// when the highlight is past the entries), the arrows or Ctrl-p and Ctrl-n move it, Esc closes.
// Other keys are not taken and go on to the composer.
template <class Accept, class Close>
std::optional<Action> completion_key(std::size_t& selected, std::size_t count, const term::KeyEvent& key,
                                     Accept accept, Close close) {
  if (key.code == KeyCode::Enter || key.code == KeyCode::Tab) return selected < count ? accept() : Action{};
  if (is_up_key(key) || is_down_key(key)) {
    if (is_up_key(key) && selected > 0) --selected;
    if (is_down_key(key) && selected + 1 < count) ++selected;
    return Action{};
  }
  if (key.code == KeyCode::Esc) {
    close();
    return Action{};
  }
  return std::nullopt;
}

std::optional<Action> slash_popup_key(app::App& app, const term::KeyEvent& key) {
  app::SlashPopup& popup = *app.slash_popup;
  return completion_key(
      popup.selected, popup.items.size(), key,
      [&] { return execute_slash(app, popup.items[popup.selected].id); }, [&] { app.slash_popup.reset(); });
}

// Replaces the "@" and the query behind it with the user's mention. The popup is recomputed on
// every change of the composer, so the range is its end; should it not hold the query any more,
// the text is left alone rather than cut at a guessed place.
Action accept_mention(app::App& app) {
  const app::Mention mention = std::move(*app.mention);
  app.mention.reset();
  const std::string typed = "@" + mention.query;
  if (mention.at >= app.composer.size() || app.composer.compare(mention.at, typed.size(), typed) != 0) return {};
  app.composer.replace(mention.at, typed.size(), "<@" + mention.users[mention.selected].id + "> ");
  return {};
}

std::optional<Action> mention_popup_key(app::App& app, const term::KeyEvent& key) {
  app::Mention& mention = *app.mention;
  return completion_key(
      mention.selected, mention.users.size(), key, [&] { return accept_mention(app); },
      [&] { app.mention.reset(); });
}

Action send_composer(app::App& app) {
  const std::string_view trimmed = text::trim(app.composer);
  if (trimmed.empty()) return {};
  // a line that starts with "/" is a command, known or not, and never goes out as a message
  if (trimmed.front() == '/') return execute_slash(app, slash_name_of_line(trimmed));
  const types::Channel* channel = app.current_channel();
  if (!channel || !types::is_text_capable(channel->type)) return {};
  std::optional<app::MessageRef> reply;
  if (app.reply_to) reply = app::MessageRef{app.reply_to->channel_id, app.reply_to->message_id};
  Action send = Action::SendMessage{channel->id, std::exchange(app.composer, {}), std::move(reply)};
  app.mention.reset();
  app.reply_to.reset();
  return send;
}

Action composer_key(app::App& app, const term::KeyEvent& key) {
  switch (key.code) {
    case KeyCode::Backspace: text::drop_last_scalar(app.composer); break;
    case KeyCode::Char: text::append_utf8(app.composer, key.ch); break;
    case KeyCode::Esc:
      app.mode = app::Mode::Normal;
      app.mention.reset();
      return {};
    case KeyCode::Enter: return send_composer(app);
    default: return {};
  }
  app.update_mention();
  app.update_slash();
  return {};
}

}  // namespace

void paste_into_insert(app::App& app, std::string_view pasted) {
  if (app.editing && app.editing->form.busy) return;
  if (app.editing) app::form_edited(app.editing->form);
  std::string& field = app.editing ? app.editing->text : app.composer;
  std::string typed = pasted_text(pasted, LineBreaks::Keep);
  if (field.empty()) field = std::move(typed);  // a long paste is not copied again
  else field += typed;
  if (app.editing) return;
  app.update_mention();
  app.update_slash();
}

Action handle_insert(app::App& app, const term::KeyEvent& key) {
  if (app.editing) return edit_key(app, key);
  if (app.slash_popup) {
    if (std::optional<Action> taken = slash_popup_key(app, key)) return std::move(*taken);
  }
  if (app.mention && !app.mention->users.empty()) {
    if (std::optional<Action> taken = mention_popup_key(app, key)) return std::move(*taken);
  }
  return composer_key(app, key);
}

}  // namespace kestrel::input
