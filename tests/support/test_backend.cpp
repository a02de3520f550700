/*
 * Keeps each write and feeds it to the screen model unless a write failure is set.
 */
#include "support/test_backend.hpp"

namespace kestrel::test {

Status TestBackend::write(std::string_view bytes) {
  if (fail_writes) return Error(*fail_writes);
  writes_.emplace_back(bytes);
  model_.feed(bytes);
  return {};
}

Status TestBackend::hide_cursor() {
  cursor_visible_ = false;
  return {};
}

Status TestBackend::show_cursor() {
  if (fail_cursor_shows) return Error(*fail_cursor_shows);
  cursor_visible_ = true;
  return {};
}

void TestBackend::resize(int width, int height) {
  size_ = {width, height};
  // The new model uses Ours widths and drops earlier APC records and unknown notes.
  model_ = ScreenModel(width, height);
}

}  // namespace kestrel::test
