#include "input/image_viewer.hpp"

namespace kestrel::input {

app::Action handle_image_viewer(app::App& app, const term::KeyEvent& key) {
  app::ImageViewer& viewer = *app.image_viewer;
  const bool is_char = key.code == term::KeyCode::Char;
  if (key.code == term::KeyCode::Left || (is_char && (key.ch == U'h' || key.ch == U'p'))) {
    if (viewer.index > 0) --viewer.index;
  } else if (key.code == term::KeyCode::Right || (is_char && (key.ch == U'l' || key.ch == U'n'))) {
    if (viewer.index + 1 < viewer.urls.size()) ++viewer.index;
  } else if (key.code == term::KeyCode::Esc || (is_char && key.ch == U'q')) {
    app.image_viewer.reset();
  }
  return {};
}

}  // namespace kestrel::input
