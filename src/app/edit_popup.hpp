#pragma once

#include <string_view>

#include "app/app.hpp"

namespace kestrel::app {

// The edit popup, when it is open on that message; null otherwise.
inline EditingMessage* edit_popup_on(App& app, std::string_view channel_id, std::string_view message_id) {
  EditingMessage* popup = app.editing ? &*app.editing : nullptr;
  return popup && popup->channel_id == channel_id && popup->message_id == message_id ? popup : nullptr;
}

}  // namespace kestrel::app
