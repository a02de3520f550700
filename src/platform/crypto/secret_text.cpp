/*
 * Keeps typed secret text in a std::string whose buffers are zeroed before they are dropped.
 * Appends grow through reserve_for, which copies into a larger buffer and wipes the old one, so
 * the string never reallocates and leaves stale bytes behind. Moves hand over or swap buffers and
 * then wipe the source.
 */
#include "platform/crypto/secret_text.hpp"

#include <sodium.h>

#include <algorithm>
#include <utility>

#include "platform/text/utf8.hpp"

namespace kestrel::crypto {
namespace {

// Room for a long pasted token before the first move.
constexpr std::size_t initial_capacity = 128;

}  // namespace

SecretText::SecretText() { bytes_.reserve(initial_capacity); }

SecretText::SecretText(std::string_view text) {
  bytes_.reserve(std::max(initial_capacity, text.size()));
  bytes_.assign(text);
}

SecretText::SecretText(SecretText&& other) noexcept : bytes_(std::move(other.bytes_)) { other.wipe(); }

SecretText& SecretText::operator=(const SecretText& other) {
  // Copy, then move-assign: the move wipes this object's old buffer before taking the copy's.
  if (this != &other) *this = SecretText(other);
  return *this;
}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  if (this != &other) {
    wipe();
    bytes_.swap(other.bytes_);
    other.wipe();
  }
  return *this;
}

SecretText::~SecretText() { wipe(); }

void SecretText::append(char32_t scalar) {
  std::string piece = text::to_utf8(scalar);
  reserve_for(piece.size());
  bytes_ += piece;
  // The temporary from to_utf8 holds the character too, so it is zeroed before it goes.
  sodium_memzero(piece.data(), piece.size());
}

void SecretText::append(std::string_view text) {
  reserve_for(text.size());
  bytes_ += text;
}

void SecretText::drop_last() {
  const std::size_t before = bytes_.size();
  text::drop_last_scalar(bytes_);
  // Shrinking keeps the buffer, so the bytes past the new end still hold the removed character
  // until zeroed here.
  sodium_memzero(bytes_.data() + bytes_.size(), before - bytes_.size());
}

void SecretText::clear() {
  sodium_memzero(bytes_.data(), bytes_.size());
  bytes_.clear();
}

// The whole buffer, not only the text: a moved-from short string keeps its old bytes inline.
void SecretText::wipe() {
  bytes_.resize(bytes_.capacity());
  sodium_memzero(bytes_.data(), bytes_.size());
  bytes_.clear();
}

void SecretText::reserve_for(std::size_t more) {
  if (bytes_.size() + more <= bytes_.capacity()) return;
  std::string larger;
  // Doubling keeps repeated appends cheap: 128 bytes full plus 5 more gives 256.
  larger.reserve(std::max(bytes_.capacity() * 2, bytes_.size() + more));
  larger.assign(bytes_);
  wipe();
  bytes_.swap(larger);
}

}  // namespace kestrel::crypto
