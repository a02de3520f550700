#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kestrel::voice {

// A first-in first-out store of 16-bit samples with a fixed capacity, allocated once: the audio
// callbacks that fill and drain it never allocate.
class SampleFifo {
 public:
  explicit SampleFifo(std::size_t capacity) : buffer_(capacity) {}

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return buffer_.size(); }
  std::size_t room() const { return capacity() - size_; }
  bool empty() const { return size_ == 0; }

  // The i-th oldest sample; i < size().
  std::int16_t operator[](std::size_t i) const {
    assert(i < size_);
    return buffer_[wrap(head_ + i)];
  }

  // Appends one sample; there must be room.
  void push_back(std::int16_t sample) {
    assert(size_ < capacity());
    buffer_[wrap(head_ + size_)] = sample;
    ++size_;
  }

  // Appends as many of `samples` as there is room for, from the front; returns how many.
  std::size_t push_back(std::span<const std::int16_t> samples);

  // Removes the min(n, size()) oldest samples.
  void drop_front(std::size_t n);

  // Moves the min(out.size(), size()) oldest samples into `out`; returns how many.
  std::size_t pop_front(std::span<std::int16_t> out);

  // Every sample held, oldest first.
  std::vector<std::int16_t> to_vector() const;

 private:
  std::size_t wrap(std::size_t i) const { return i < capacity() ? i : i - capacity(); }

  std::vector<std::int16_t> buffer_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

}  // namespace kestrel::voice
