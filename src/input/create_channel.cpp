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
  app::CreateChannelModal& form = *app.create_channel;
  if (form.submitting) return;
  paste_into_field(form.name, pasted);
  form.error.reset();
}

app::Action handle_create_channel(app::App& app, const term::KeyEvent& key) {
  app::CreateChannelModal& form = *app.create_channel;
  if (key.code == term::KeyCode::Esc) {
    app.create_channel.reset();
    return {};
  }
  if (form.submitting) return {};
  if (edit_text_field(form.name, key)) {
    form.error.reset();
  } else if (key.code == term::KeyCode::Tab) {
    form.kind = form.kind == text_kind ? voice_kind : text_kind;
  } else if (key.code == term::KeyCode::Enter) {
    const std::string_view name = text::trim(form.name);
    if (name.empty()) {
      form.error = "name can't be empty";
      return {};
    }
    form.submitting = true;
    form.error.reset();
    return app::Action::CreateChannel{form.guild_id, std::string(name), form.kind};
  }
  return {};
}

}  // namespace kestrel::input
