#pragma once

#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <string_view>

namespace kestrel::tui {

// The grapheme cluster a cell shows. Nearly every cluster fits in the object itself (up to 22
// bytes: ASCII, CJK, emoji with a skin tone, flags, a family of three); a longer one, a long ZWJ
// chain or a pile of combining marks, is kept on the heap, whatever its length. The object has
// no alignment of its own, so a cell with its colours packs into 32 bytes; a screen holds two
// buffers of them, and the diff compares them all every frame.
//
// Which form holds a text follows from its length alone, so two symbols are equal exactly when
// their forms are and, inline, when their bytes are (the bytes past the text are kept zero).
class Symbol {
 public:
  static constexpr std::size_t inline_capacity = 22;

  Symbol() noexcept = default;
  explicit Symbol(std::string_view text) { assign(text); }
  Symbol(const Symbol& other) {
    if (other.on_heap()) assign(other.view());
    else copy_inline(other);
  }
  Symbol(Symbol&& other) noexcept { steal(other); }
  Symbol& operator=(const Symbol& other) {
    if (this == &other) return *this;
    if (other.on_heap()) {
      assign(other.view());
    } else {
      release();
      copy_inline(other);
    }
    return *this;
  }
  Symbol& operator=(Symbol&& other) noexcept {
    if (this != &other) {
      release();
      steal(other);
    }
    return *this;
  }
  Symbol& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  ~Symbol() { release(); }

  std::string_view view() const noexcept {
    return on_heap() ? std::string_view(heap_data(), heap_size()) : std::string_view(bytes_, size_);
  }
  operator std::string_view() const noexcept { return view(); }
  std::size_t size() const noexcept { return on_heap() ? heap_size() : size_; }
  bool empty() const noexcept { return size_ == 0; }
  char operator[](std::size_t i) const noexcept { return view()[i]; }
  bool on_heap() const noexcept { return size_ == heap_tag; }

  // Both may be given a view into this symbol's own text.
  void assign(std::string_view text) {
    if (text.size() > inline_capacity || on_heap()) {
      assign_with_heap(text);
      return;
    }
    if (!text.empty()) std::memmove(bytes_, text.data(), text.size());
    std::memset(bytes_ + text.size(), 0, inline_capacity - text.size());
    size_ = static_cast<unsigned char>(text.size());
  }
  void append(std::string_view text);
  void clear() noexcept {
    release();
    reset_inline();
  }

  friend bool operator==(const Symbol& a, const Symbol& b) noexcept {
    if (a.size_ != b.size_) return false;
    if (a.on_heap()) return a.view() == b.view();
    return std::memcmp(a.bytes_, b.bytes_, inline_capacity) == 0;
  }
  friend bool operator==(const Symbol& a, std::string_view b) noexcept { return a.view() == b; }

 private:
  // The length of an inline text, or this for one on the heap, whose address and length then
  // sit at the start of `bytes_`.
  static constexpr unsigned char heap_tag = 0xff;
  static_assert(inline_capacity < heap_tag && inline_capacity >= sizeof(char*) + sizeof(std::size_t));

  char* heap_data() const noexcept {
    char* p;
    std::memcpy(&p, bytes_, sizeof p);
    return p;
  }
  std::size_t heap_size() const noexcept {
    std::size_t n;
    std::memcpy(&n, bytes_ + sizeof(char*), sizeof n);
    return n;
  }
  void reset_inline() noexcept {
    size_ = 0;
    std::memset(bytes_, 0, inline_capacity);
  }
  void copy_inline(const Symbol& other) noexcept {
    size_ = other.size_;
    std::memcpy(bytes_, other.bytes_, inline_capacity);
  }
  // The heap form's address moves over as bytes like the rest.
  void steal(Symbol& other) noexcept {
    copy_inline(other);
    other.reset_inline();
  }
  void release() noexcept {
    if (on_heap()) free_heap();
  }
  void free_heap() noexcept;
  // Where the text is or was on the heap.
  void assign_with_heap(std::string_view text);
  // Takes ownership of `data`, which holds `size` bytes, more than fit inline; what this symbol
  // held before is already released.
  void adopt_heap(char* data, std::size_t size) noexcept;

  unsigned char size_ = 0;
  char bytes_[inline_capacity] = {};
};

// For test failure messages.
std::ostream& operator<<(std::ostream& out, const Symbol& symbol);

}  // namespace kestrel::tui
