#pragma once

#include "app/action.hpp"
#include "app/app.hpp"
#include "platform/term/events.hpp"

namespace kestrel::input {

// The keys of the image viewer: h and l (or the arrows, p and n) page through the images, Esc or q closes.
app::Action handle_image_viewer(app::App& app, const term::KeyEvent& key);

}  // namespace kestrel::input
