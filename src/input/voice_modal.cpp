/*
 * Handles the call popup's keys, which have two focuses. In the participant list, keys move the
 * highlight, toggle mute or deafen, or hang up; in the chat line, keys type, send, or scroll the
 * chat. chat_focus picks the handler for each key; Tab switches focus both ways, and Esc leaves
 * the chat but hangs up from the list. Both handlers dereference voice_modal, while hang_up checks
 * it first.
 */
#include "input/voice_modal.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/text/utf8.hpp"
#include "platform/text/white_space.hpp"

namespace kestrel::input {
namespace {

std::size_t participant_count(const app::App& app) {
  // 0 when the channel has no participant entry, so Down never moves then.
  const auto found = app.voice_participants.find(app.voice_modal->channel_id);
  return found == app.voice_participants.end() ? 0 : found->second.size();
}

void scroll_back(app::VoiceModal& modal, int rows) {
  // Clamped to [0, 65535]: from 3, PageDown (-5) gives 0 rather than wrapping, and from 65534
  // PageUp stops at 65535.
  const int scrolled = std::clamp(modal.chat_scroll + rows, 0, int{std::numeric_limits<std::uint16_t>::max()});
  modal.chat_scroll = static_cast<std::uint16_t>(scrolled);
}

app::Action participants_key(app::App& app, const term::KeyEvent& key) {
  app::VoiceModal& modal = *app.voice_modal;
  using term::char_key, term::named_key, term::KeyCode;
  if (one_of(key, {named_key(KeyCode::Up), char_key(U'k')})) {
    if (modal.selected > 0) --modal.selected;
  } else if (one_of(key, {named_key(KeyCode::Down), char_key(U'j')})) {
    if (modal.selected + 1 < participant_count(app)) ++modal.selected;
  } else if (one_of(key, {named_key(KeyCode::Tab), char_key(U'a'), char_key(U'c'), char_key(U'i')})) {
    modal.chat_focus = true;
  } else if (same_key(key, char_key(U'm'))) {
    // The flag is flipped locally first, and the action carries the new value.
    modal.self_mute = !modal.self_mute;
    return app::Action::SetSelfMute{modal.channel_id, modal.guild_id, modal.self_mute};
  } else if (same_key(key, char_key(U'd'))) {
    modal.self_deaf = !modal.self_deaf;
    return app::Action::SetSelfDeaf{modal.channel_id, modal.guild_id, modal.self_deaf};
  } else if (one_of(key, {named_key(KeyCode::Esc), char_key(U'q')})) {
    return hang_up(app);
  }
  return {};
}

app::Action chat_key(app::VoiceModal& modal, const term::KeyEvent& key) {
  using term::KeyCode;
  switch (key.code) {
    case KeyCode::Char:
      if (!key.is(term::Modifiers::Control)) text::append_utf8(modal.chat_input, key.ch);
      return {};
    case KeyCode::Backspace: text::drop_last_scalar(modal.chat_input); return {};
    case KeyCode::Enter: {
      // Taken out and then cleared, so the input is empty afterwards; a blank line is dropped, and
      // any other line is sent untrimmed.
      std::string line = std::move(modal.chat_input);
      modal.chat_input.clear();
      if (text::trim(line).empty()) return {};
      return app::Action::SendMessage{modal.channel_id, std::move(line), std::nullopt};
    }
    case KeyCode::Up: scroll_back(modal, 1); return {};
    case KeyCode::PageUp: scroll_back(modal, 5); return {};
    case KeyCode::Down: scroll_back(modal, -1); return {};
    case KeyCode::PageDown: scroll_back(modal, -5); return {};
    case KeyCode::Tab:
    // Esc here only leaves the chat; the call goes on.
    case KeyCode::Esc: modal.chat_focus = false; return {};
    default: return {};
  }
}

}  // namespace

app::Action handle_voice_modal(app::App& app, const term::KeyEvent& key) {
  if (app.voice_modal->chat_focus) return chat_key(*app.voice_modal, key);
  return participants_key(app, key);
}

app::Action hang_up(app::App& app) {
  if (!app.voice_modal) return {};
  // Moved out before reset, so the channel and guild ids outlive the popup and go into LeaveVoice.
  app::VoiceModal modal = std::move(*app.voice_modal);
  app.voice_modal.reset();
  return app::Action::LeaveVoice{std::move(modal.channel_id), std::move(modal.guild_id)};
}

}  // namespace kestrel::input
