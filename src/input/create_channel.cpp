/*
 * Keys of the new-channel popup: the shared one-field handler takes typing, editing and closing
 * first, and only the keys it leaves free reach Tab, which switches the kind, and Enter, which
 * creates.
 */
#include "input/create_channel.hpp"

#include <string>

#include "input/text_field_keys.hpp"
#include "platform/text/white_space.hpp"

namespace kestrel::input {
namespace {

constexpr std::uint8_t text_kind = 0;
constexpr std::uint8_t voice_kind = 2;

}  // namespace

void paste_into_create_channel(app::App& app, std::string_view pasted) {
  app::CreateChannelModal& popup = *app.create_channel;
  paste_into_one_field(popup.name, popup.form, pasted);
}

app::Action handle_create_channel(app::App& app, const term::KeyEvent& key) {
  app::CreateChannelModal& popup = *app.create_channel;
  switch (one_field_key(popup.name, popup.form, key)) {
    case OneFieldKey::Close: app.create_channel.reset(); return {};
    case OneFieldKey::Taken: return {};
    case OneFieldKey::Free: break;
  }
  if (key.code == term::KeyCode::Tab) {
    // Tab switches between the two kinds; any kind other than text_kind becomes text_kind.
    popup.kind = popup.kind == text_kind ? voice_kind : text_kind;
  } else if (key.code == term::KeyCode::Enter) {
    const std::string_view name = text::trim(popup.name);
    if (name.empty()) {
      app::fail_form(popup.form, "name can't be empty");
      return {};
    }
    // The trimmed name is sent, and the popup stays open while the request runs.
    app::start_check(popup.form);
    return app::Action::CreateChannel{popup.guild_id, std::string(name), popup.kind};
  }
  return {};
}

}  // namespace kestrel::input
