#include "platform/tui/symbol.hpp"

#include <ostream>

namespace kestrel::tui {

void Symbol::free_heap() noexcept {
  delete[] heap_data();
  reset_inline();
}

void Symbol::adopt_heap(char* data, std::size_t size) noexcept {
  std::memset(bytes_, 0, inline_capacity);
  std::memcpy(bytes_, &data, sizeof data);
  std::memcpy(bytes_ + sizeof data, &size, sizeof size);
  size_ = heap_tag;
}

void Symbol::assign_with_heap(std::string_view text) {
  if (text.size() <= inline_capacity) {
    // Copied out first: `text` may lie in the heap storage about to be released.
    char copy[inline_capacity] = {};
    if (!text.empty()) std::memcpy(copy, text.data(), text.size());
    release();
    std::memcpy(bytes_, copy, inline_capacity);
    size_ = static_cast<unsigned char>(text.size());
    return;
  }
  char* data = new char[text.size()];
  std::memcpy(data, text.data(), text.size());
  release();
  adopt_heap(data, text.size());
}

void Symbol::append(std::string_view text) {
  if (text.empty()) return;
  const std::size_t old_size = size();
  const std::size_t new_size = old_size + text.size();
  if (new_size <= inline_capacity) {
    // Inline, any part of our own text that `text` views lies before where it is written.
    std::memcpy(bytes_ + old_size, text.data(), text.size());
    size_ = static_cast<unsigned char>(new_size);
    return;
  }
  char* data = new char[new_size];
  const std::string_view old = view();
  std::memcpy(data, old.data(), old.size());
  std::memcpy(data + old_size, text.data(), text.size());
  release();
  adopt_heap(data, new_size);
}

std::ostream& operator<<(std::ostream& out, const Symbol& symbol) { return out << symbol.view(); }

}  // namespace kestrel::tui
