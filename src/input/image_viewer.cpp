/*
 * Pages the image viewer through its urls, clamped at the first and last, and closes it; every key
 * returns an empty action.
 */
#include "input/image_viewer.hpp"

namespace kestrel::input {

app::Action handle_image_viewer(app::App& app, const term::KeyEvent& key) {
  using term::char_key, term::named_key, term::KeyCode;
  app::ImageViewer& viewer = *app.image_viewer;
  if (one_of(key, {named_key(KeyCode::Left), char_key(U'h'), char_key(U'p')})) {
    if (viewer.index > 0) --viewer.index;
  } else if (one_of(key, {named_key(KeyCode::Right), char_key(U'l'), char_key(U'n')})) {
    // With one image, neither direction moves.
    if (viewer.index + 1 < viewer.urls.size()) ++viewer.index;
  } else if (one_of(key, {named_key(KeyCode::Esc), char_key(U'q')})) {
    app.image_viewer.reset();
  }
  return {};
}

}  // namespace kestrel::input
